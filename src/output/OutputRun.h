#pragma once

#include "core/album/AlbumList.h"
#include "core/album/PageContent.h"
#include "core/album/PageView.h"
#include "core/i18n/LanguageFile.h"
#include "output/OutputEvents.h"
#include "output/OutputPlan.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace page {
class PageModel;
}

namespace output {

// Seconds spent in each step of a run, summed over its titles (and so over the workers that
// write titles at the same time).
struct OutputStepTimes {
    double render = 0;
    double bmp = 0;
    double tools = 0;
    double jpeg = 0;
    double mp3 = 0;
    double video = 0; // the titles' videos, or the albums' video files
    double flush = 0; // the output flushed to its device at the end
};

// Seconds since a moment of the steady clock, for the step times.
inline double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct TitleResult;
class OutputWorkers;

// The output run: for every title of every album it renders the page with the title
// selected, has the two tools turn the picture into the player's ".bin", keeps BMP and JPEG as
// wanted and puts the MP3 file beside them, in numbered album folders.
//
// First a plan is made (MakePlan): nothing is written before the front end has it in hand
// and said yes. Then the run takes an unchanging snapshot of the collection and its page, and
// a pool of workers fills, renders and writes the titles, several at the same time on every
// core, each with the tools running in a folder of its own inside the plan's working folder.
// The calling thread only hands the titles on in their order and tells them done in that
// order; in place it also moves the album folders and MP3 files, in order. Cancel and a
// failed move stop the run once the titles in hand are complete. Into a separate output
// folder, what an earlier output left there and this run does not write goes to the trash
// first, so the player never mixes two collections.
class OutputRun {
public:
    enum class Result { NotStarted, Done, Cancelled, Failed };

    OutputRun(AlbumList& albums, PageView& view, PageContent& content, page::PageModel& model,
              std::function<void()> refreshPage);
    ~OutputRun();

    // The plan of a run of the collection on screen with these options, or why it cannot
    // start.
    PlanResult Plan(const OutputOptions& options);
    // Carries out a plan made for the collection as it is now.
    Result Run(OutputPlan& plan, OutputEvents& events);
    // The whole of it, as both front ends drive it: the plan (with another working folder
    // when the temporary folder cannot hold one), its refusal told as an event, the question,
    // and the run.
    Result Run(OutputOptions options, OutputQuestions& questions, OutputEvents& events);

    const OutputStepTimes& StepTimes() const { return times_; }

    // Moves a file or folder, never over an existing one; replaceable so tests can fail it.
    std::function<bool(const std::string& from, const std::string& to)> Move;
    // Moves a file or folder to the desktop's trash and tells the trash folder it went to;
    // replaceable so tests can fail it.
    std::function<bool(const std::string& path, std::string& trashFolder)> Trash;
    // The free space where the output goes; replaceable so tests can fill a medium.
    std::function<std::optional<std::uint64_t>(const std::string& path)> FreeSpace;
    // Whether the output lies on a removable medium; replaceable so tests can have one.
    std::function<bool(const std::string& path)> OnRemovableMedium;

private:
    struct InHand;

    // The message of a key with its %1, %2, ... filled in.
    std::string Message(const std::string& key, const std::vector<std::string>& names) const;
    bool Flushed(const std::string& outputRoot, OutputEvents& events);
    bool Writable(const std::string& outputRoot, OutputEvents& events);
    // Shows the first page of the album whose tracks are held at `tracks`.
    void ShowAlbumAgain(const TrackRecord* tracks);
    bool PrepareOutputFolder(const std::string& outputRoot, const std::vector<std::string>& stale,
                             bool deleteStale, OutputEvents& events);
    // Writes the titles of one album; false when the run must stop (failed or cancelled, as
    // `result` then says).
    bool RunAlbum(int album, const std::vector<std::string>& albumDirs, InHand& hand,
                  Result& result);
    // Hands a title on once the workers have room for it; false when the run must stop.
    bool HandOn(int album, int title, const std::string& albumDir, InHand& hand, Result& result);
    // Takes the titles the workers finished and tells those done whose turn it is.
    void Collect(InHand& hand);
    // Gives the files of the title at index the names they take in its album's folder.
    void PlaceStagedFiles(InHand& hand, int index, std::vector<std::string>& failures);
    void Drain(InHand& hand);
    // The end of a run that was cancelled once the titles in hand were complete.
    Result EndCancelled(InHand& hand);
    bool MoveAlbumFolder(int album, const std::string& outputRoot,
                         const std::vector<std::string>& targets, int depth, OutputEvents& events);
    // Hands the albums' videos on whose titles are complete; a title whose files failed is
    // left out, and a video that fails is named at the end.
    void SubmitVideos(InHand& hand);
    // Where an album's video is written before it takes its name (see InHand::Stage).
    static std::string StagedVideo(const InHand& hand, int album);
    void PlaceVideos(InHand& hand);
    bool MoveTitleFile(std::vector<TrackRecord>& tracks, std::size_t title,
                       const std::string& albumDir, output::Naming naming, int depth,
                       OutputEvents& events);
    // Moves a title's own picture to its new name, without replacing a file there, and has
    // every record that showed it name it there; false, named, when the move failed.
    bool MoveTitlePicture(const std::string& picture, const std::string& target,
                          OutputEvents& events);
    // The file name a title had when the run began, also when it was moved ahead of its turn.
    const std::string& NameBeforeRun(const TrackRecord& record) const;

    AlbumList& albums_;
    PageView& view_;
    PageContent& content_;
    page::PageModel& model_;
    std::function<void()> refreshPage_;
    OutputStepTimes times_;
    std::vector<std::string> copyFailures_;
    // Titles moved to their new names ahead of their turn, with the names they had.
    std::map<const TrackRecord*, std::string> movedAhead_;
    i18n::Translator texts_;
};

// The folder the collection was read from, ending in "/".
std::string CollectionRoot(const AlbumList& albums);

} // namespace output
