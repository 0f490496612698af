#pragma once

#include "core/album/AlbumList.h"
#include "core/album/PageContent.h"
#include "core/album/PageView.h"
#include "core/i18n/LanguageFile.h"
#include "core/output/OutputNaming.h"
#include "core/output/StaleOutput.h"

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace page {
class PageModel;
}

namespace output {

struct OutputOptions {
    std::string outputRoot; // the separate output folder; in place the collection's own root
    bool inPlace = false;
    bool wantBmp = true;
    bool wantJpg = true;
    int jpgQuality = 75; // clamped to 1 ... 100
    output::Naming naming = output::Naming::Number;
    std::string programDir; // searched first for the two tools
    std::string searchPath; // then these folders (the PATH)
    int jobs = 0;           // titles written at the same time; 0 for one per core
    // Video files (H.264 with the title's audio in MP4): none, one per title, one per album.
    output::VideoFiles video = output::VideoFiles::None;
    bool videoAac = false; // the audio converted to AAC instead of the MP3 frames copied
    // Each title's logo also as the C source the tool writes, kept beside it as "<base>.c".
    bool keepLogoSource = false;
    // The program's own tools convert in the workers; off, they run as programs.
    bool toolsInProcess = true;
    // The texts of the run's messages by their keys in the language file; without it a
    // message is its key and the names it holds.
    i18n::Translator texts;
};

// What a run tells and asks the one who started it: the window answers with its dialogs,
// the batch mode on the console.
class OutputUi {
public:
    virtual ~OutputUi() = default;
    // The system's temporary folder cannot hold a working folder: another folder, or none.
    virtual std::optional<std::string> ChooseWorkFolder() = 0;
    virtual void ToolsMissing() = 0;
    // Asks whether to run; the entries of an earlier output in a separate output folder go to
    // the trash on yes. Its strangers are files in the earlier output's album folders that are
    // not the output's own: they stay where they are.
    virtual bool Confirm(const OutputOptions& options, const output::StaleOutput& stale) = 0;
    // The earlier output's entries went to the trash folder named (a medium's own trash when
    // the output folder is on another file system, which frees no space there).
    virtual void Trashed(int entries, const std::string& trashFolder) = 0;
    virtual void Started(int titles) = 0;
    virtual void AlbumStarted(int album, int albums, const std::string& outputDir) = 0;
    // Serves pending events (the cancel button among them) and says whether to stop.
    virtual bool CancelRequested() = 0;
    // A title's files are complete; titles are done in their order. lastTitleSeconds is the
    // time since the title before was done.
    virtual void TitleDone(int remaining, double elapsedSeconds, double lastTitleSeconds) = 0;
    // The run was cancelled once written titles were complete; they are in outputRoot.
    virtual void Cancelled(int written, const std::string& outputRoot) = 0;
    // The run stopped because a file or folder could not be made, moved or put in the trash;
    // the message names it.
    virtual void Failed(const std::string& message) = 0;
    // Files that could not be written; the run went on, and removed the other files of their
    // titles.
    virtual void CopyFailures(const std::vector<std::string>& files) = 0;
    // The run came to its end: written of titles are complete, the others failed.
    virtual void Finished(double seconds, int written, int titles) = 0;
};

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

// The output run: for every title of every album it selects the title, renders its page,
// has the two tools turn the picture into the player's ".bin", keeps BMP and JPEG as wanted
// and puts the MP3 file beside them, in numbered album folders. Pages are rendered in title
// order on the calling thread; a pool of workers writes the files of several titles at the
// same time, each with the tools running in a folder of its own inside a private working
// folder that is removed at the end, also on cancel. Cancel and a failed move stop the run
// once the titles already rendered are complete. In place, album folders and MP3 files are
// moved on the calling thread, in order. Into a separate output folder, what an earlier output
// left there and this run does not write goes to the trash first, so the player never mixes
// two collections.
class OutputRun {
public:
    enum class Result { NotStarted, Done, Cancelled, Failed };

    OutputRun(AlbumList& albums, PageView& view, PageContent& content, page::PageModel& model,
              std::function<void()> refreshPage);

    Result Run(const OutputOptions& options, OutputUi& ui);
    const OutputStepTimes& StepTimes() const { return times_; }

    // Moves a file or folder, never over an existing one; replaceable so tests can fail it.
    std::function<bool(const std::string& from, const std::string& to)> Move;
    // Moves a file or folder to the desktop's trash and tells the trash folder it went to;
    // replaceable so tests can fail it.
    std::function<bool(const std::string& path, std::string& trashFolder)> Trash;

private:
    // The message of a key with its %1, %2, ... filled in.
    std::string Message(const std::string& key, const std::vector<std::string>& names) const;
    bool Flushed(const std::string& outputRoot, OutputUi& ui);
    bool Writable(const std::string& outputRoot, OutputUi& ui);
    // Shows the first page of the album whose tracks are held at `tracks`.
    void ShowAlbumAgain(const TrackRecord* tracks);
    bool PrepareOutputFolder(const std::string& outputRoot, const std::vector<std::string>& stale,
                             OutputUi& ui);
    bool MoveAlbumFolder(int album, const std::string& outputRoot,
                         const std::vector<std::string>& targets, int depth, OutputUi& ui);
    // Writes an album's video from its titles' pages and MP3 files, once they are complete;
    // a title whose files failed is left out, and a video that fails is named at the end.
    void WriteAlbumVideo(const std::string& albumDir,
                         const std::vector<std::pair<std::string, std::string>>& titles,
                         const OutputOptions& options, OutputUi& ui);
    bool MoveTitleFile(std::vector<TrackRecord>& tracks, std::size_t title,
                       const std::string& albumDir, output::Naming naming, int depth, OutputUi& ui);
    // Moves a title's own picture to its new name, without replacing a file there, and has
    // every record that showed it name it there; false, named, when the move failed.
    bool MoveTitlePicture(const std::string& picture, const std::string& target, OutputUi& ui);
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
