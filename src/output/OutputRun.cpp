#include "output/OutputRun.h"

#include "core/album/AlbumCovers.h"
#include "core/i18n/Texts.h"
#include "core/io/AtomicFile.h"
#include "core/io/RegularFile.h"
#include "core/io/RemovableMedium.h"
#include "core/io/TemporaryLock.h"
#include "core/io/Trash.h"
#include "core/output/InPlaceOrder.h"
#include "core/output/OutputTree.h"
#include "core/output/PlaylistText.h"
#include "core/text/Utf8Path.h"
#include "output/OutputWorkers.h"
#include "output/Playlists.h"
#include "output/TitlePage.h"
#include "page/PageModel.h"
#include "video/PageVideo.h"

#include <QDir>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace output {
namespace {

using Clock = std::chrono::steady_clock;

// A file or folder that already has the target name stays as it is: a run over its own
// output moves every title onto the name it already has.
bool MoveWithoutReplacing(const std::string& from, const std::string& to) {
    std::error_code error;
    const fs::path source = text::PathFromUtf8(from);
    const fs::path target = text::PathFromUtf8(to);
    if (source == target || fs::equivalent(source, target, error)) {
        return true;
    }
    if (fs::exists(fs::symlink_status(target, error))) {
        return false;
    }
    fs::rename(source, target, error);
    return !error;
}

bool MoveToTrash(const std::string& path, std::string& trashFolder) {
    return io::MoveToTrash(path, &trashFolder);
}

// Removes the folder and then each folder above it that is left empty, up to the root; a
// folder that holds anything stays.
void RemoveEmptyFolders(std::string folder, const std::string& root) {
    const std::string base = WithoutSlash(root) + "/";
    folder = WithoutSlash(folder);
    while (folder.size() > base.size() && folder.starts_with(base)) {
        std::error_code error;
        if (!fs::remove(text::PathFromUtf8(folder), error) || error) {
            return;
        }
        folder = folder.substr(0, folder.rfind('/'));
    }
}

// A name that is the same for every path of a file: links and "." and ".." followed as far as
// the file or its folders exist.
std::string SameFileName(const std::string& path) {
    std::error_code error;
    const fs::path canonical = fs::weakly_canonical(text::PathFromUtf8(path), error);
    return error ? path : text::Utf8FromPath(canonical);
}

void Fail(OutputEvents& events, const std::string& message) {
    events.Report(event::Failed{message});
}

} // namespace

std::string CollectionRoot(const AlbumList& albums) {
    if (albums.IsEmpty() || albums.Tracks.front().empty()) {
        return {};
    }
    const std::string& dir = albums.AlbumDirs.front();
    const std::string subDir = AlbumSubDir(albums, 0);
    return dir.substr(0, dir.size() - std::min(dir.size(), subDir.size()));
}

OutputRun::OutputRun(AlbumList& albums, PageView& view, PageContent& content,
                     page::PageModel& model, std::function<void()> refreshPage)
    : Move(MoveWithoutReplacing)
    , Trash(MoveToTrash)
    , FreeSpace(FreeSpaceAt)
    , OnRemovableMedium(io::OnRemovableMedium)
    , albums_(albums)
    , view_(view)
    , content_(content)
    , model_(model)
    , refreshPage_(std::move(refreshPage)) {}

OutputRun::~OutputRun() = default;

// What the run holds while its titles are in the workers' hands.
struct OutputRun::InHand {
    // Simple players play a folder in the order of its entries, and FAT and exFAT keep the
    // order in which names were made there (a rename over a file may move it to any free
    // place). The workers finish titles in any order, so they write each title's files into
    // a hidden folder of the output's medium, and the files take their names in the album's
    // folder in title order, as the titles are told done. The folder holds a locked file for
    // as long as the run lasts, so a later run removes it only when it was left by a run that
    // was killed.
    struct Stage {
        explicit Stage(const std::string& outputRoot) {
            std::error_code error;
            const std::string folder = io::TemporaryNameBeside(WithoutSlash(outputRoot) + "/stage");
            if (!fs::create_directory(text::PathFromUtf8(folder), error) || error) {
                reason = error.message();
                return;
            }
            path = folder;
            std::string lockPath;
            lock = io::CreateLockedTemporary(folder + "/lock", O_WRONLY, 0600, lockPath);
        }
        ~Stage() {
            if (lock >= 0) {
                ::close(lock);
            }
            std::error_code ignored;
            if (!path.empty()) {
                fs::remove_all(text::PathFromUtf8(path), ignored);
            }
        }
        Stage(const Stage&) = delete;
        Stage& operator=(const Stage&) = delete;
        std::string path; // empty when it could not be made
        std::string reason;
        int lock = -1;
    };

    InHand(OutputPlan& runPlan, OutputEvents& runEvents,
           std::shared_ptr<const PageSnapshot> snapshot)
        : plan(runPlan)
        , events(runEvents)
        , stage(runPlan.options.outputRoot)
        , pool(runPlan.workFolder->WorkerNames(), runPlan.writing, std::move(snapshot))
        // One worker has one title in hand at a time, as the run always had; several take
        // titles from a short queue, which keeps them busy and the memory small. A title is
        // in hand from its handing on until it is told done.
        , limit(pool.Count() == 1 ? 1 : 2 * pool.Count())
        , playlists(runPlan.options.playlists, runPlan.options.outputRoot, runPlan.options.texts) {}

    OutputPlan& plan;
    OutputEvents& events;
    Stage stage; // goes after the workers, which write into it
    OutputWorkers pool;
    const int limit;
    int handedOn = 0; // titles handed on, which is the index of the next
    int nextDone = 0; // titles told done, in title order
    int failedTitles = 0;
    // Titles finish in any order and are told done in title order.
    std::map<int, TitleResult> finished;
    // Into the folder the collection was read from, a title's MP3 file may be written where a
    // title after it is read from: a title whose file is read or written by a title in hand
    // waits for it, so each file is read and written in title order. Index: source, target.
    std::map<int, std::pair<std::string, std::string>> copying;
    // By index, the base a title's files take once it is told done.
    std::map<int, std::string> finalBases;
    // The albums' videos handed on, in album order, with the path each takes once it and the
    // videos before it are written; and the albums whose video the workers finished.
    std::deque<std::pair<int, std::string>> videoTargets;
    std::set<int> videosWritten;
    // The album's titles for its video: their files' base, and by index the texts their
    // pages show.
    std::vector<std::string> bases;
    std::map<int, std::string> titles;
    // Albums whose video is handed on once every title before `end` is told done.
    struct PendingVideo {
        int first = 0; // the index of the album's first title
        int end = 0;
        AlbumVideoJob job;
    };
    std::deque<PendingVideo> videos;
    Playlists playlists;
    // Named before the run: in place, an album's folder takes its number as the run goes.
    std::vector<std::string> playlistPaths;
    bool titlesFromTag = true; // the page shows the tags' titles, else the file names
    bool cancelled = false;
    // The album on screen before the run is shown again after it; its tracks are found by
    // where they are held, which stays the same when the run moves the albums in the list.
    const TrackRecord* shownBefore = nullptr;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastDone = start;
};

PlanResult OutputRun::Plan(const OutputOptions& options) {
    PlanResult plan = MakePlan(albums_, options, FreeSpace);
    if (plan) {
        plan->removable = !options.inPlace && OnRemovableMedium(options.outputRoot);
    }
    return plan;
}

OutputRun::Result OutputRun::Run(OutputOptions options, OutputQuestions& questions,
                                 OutputEvents& events) {
    for (;;) {
        PlanResult planned = Plan(options);
        if (planned) {
            return questions.Confirm(*planned) ? Run(*planned, events) : Result::NotStarted;
        }
        const OutputRefusal& refusal = planned.Error();
        switch (refusal.kind) {
        case OutputRefusal::Kind::NoTitles:
            return Result::NotStarted;
        case OutputRefusal::Kind::NoWorkFolder: {
            // Another folder is asked for once; one that cannot hold it either ends it.
            if (!options.workParent.empty()) {
                return Result::NotStarted;
            }
            const std::optional<std::string> chosen = questions.ChooseWorkFolder();
            if (!chosen || chosen->empty()) {
                return Result::NotStarted;
            }
            options.workParent = *chosen;
            continue;
        }
        case OutputRefusal::Kind::ToolsMissing:
            events.Report(event::Refused{refusal});
            return Result::NotStarted;
        case OutputRefusal::Kind::Clash:
        case OutputRefusal::Kind::NoSpace:
            events.Report(event::Refused{refusal});
            return Result::Failed;
        }
    }
}

OutputRun::Result OutputRun::Run(OutputPlan& plan, OutputEvents& events) {
    times_ = {};
    texts_ = plan.options.texts;
    copyFailures_.clear();
    movedAhead_.clear();
    const OutputOptions& options = plan.options;
    if (albums_.IsEmpty() || plan.workFolder == nullptr) {
        return Result::NotStarted;
    }
    if (options.inPlace ? !Writable(options.outputRoot, events)
                        : !PrepareOutputFolder(options.outputRoot, plan.stale.entries,
                                               plan.removable, events)) {
        return Result::Failed;
    }
    if (options.inPlace) {
        // A run that was interrupted left numbered names that sort elsewhere: the order is
        // the one the interrupted run had, so the run goes on where it stopped.
        output::OrderForInPlace(albums_, options.outputRoot, options.naming);
        // Covers embedded in the files are decoded when first drawn, from the file they lie
        // in: in place, the files move before their pages are drawn.
        album::DecodePicturesNow(albums_);
    }
    const int titles = plan.titles;

    // The workers draw every page from what the collection and its page are now; moving the
    // files in place changes nothing that a page shows.
    const TrackRecord* const shownBefore = albums_.Current().data();
    InHand hand(plan, events, TakeSnapshot(albums_, model_, content_, view_.ViewOptions()));
    hand.shownBefore = shownBefore;
    hand.titlesFromTag = view_.ViewOptions().titlesFromTag();
    if (hand.stage.path.empty()) {
        Fail(events, Message("D410", {WithoutSlash(options.outputRoot), hand.stage.reason}));
        return Result::Failed;
    }
    events.Report(event::Started{titles});

    const std::vector<std::string> albumDirs =
        options.inPlace ? output::InPlaceAlbumDirs(albums_, options.outputRoot, options.naming)
                        : output::AlbumOutputDirs(albums_, options.outputRoot, options.naming);
    if (options.playlists) {
        for (int album = 0; album < albums_.AlbumCount(); ++album) {
            hand.playlistPaths.push_back(output::AlbumPlaylistPath(
                albums_, album, albumDirs[static_cast<std::size_t>(album)]));
        }
    }
    Result result = Result::Done;
    for (int album = 0; album < albums_.AlbumCount(); ++album) {
        if (!RunAlbum(album, albumDirs, hand, result)) {
            return result;
        }
    }
    Drain(hand);
    hand.playlists.WriteWhole(copyFailures_);
    if (!Flushed(options.outputRoot, events)) {
        return Result::Failed;
    }
    ShowAlbumAgain(shownBefore);
    events.Report(event::Finished{SecondsSince(hand.start), titles - hand.failedTitles, titles,
                                  copyFailures_, OnRemovableMedium(options.outputRoot)});
    return Result::Done;
}

bool OutputRun::RunAlbum(int album, const std::vector<std::string>& albumDirs, InHand& hand,
                         Result& result) {
    const OutputOptions& options = hand.plan.options;
    OutputEvents& events = hand.events;
    const std::string& albumDir = albumDirs[static_cast<std::size_t>(album)];
    // The window shows the album in hand, not every title: the workers draw the pages.
    albums_.CurrentAlbum = album;
    content_.SelectedRow = 1;
    view_.ShowFirstPage();
    refreshPage_();
    events.Report(event::AlbumStarted{album, albums_.AlbumCount(), albumDir});
    // The disc folders of the album, which its titles leave for the album's folder in place.
    std::set<std::string> discFolders;
    if (options.inPlace) {
        // A folder is renamed only when every title before it is complete.
        Drain(hand);
        if (!MoveAlbumFolder(album, options.outputRoot, albumDirs, 0, events)) {
            result = Result::Failed;
            return false;
        }
        for (const TrackRecord& record : albums_.Current()) {
            if (WithoutSlash(record.AlbumDir) != WithoutSlash(albumDir)) {
                discFolders.insert(record.AlbumDir);
            }
        }
    } else {
        // Made through the same conversion as the files written into it: a name that is
        // not UTF-8 (a folder from a system with another encoding) keeps its bytes.
        std::error_code ignored; // a folder that cannot be made fails its files' copies
        fs::create_directory(text::PathFromUtf8(WithoutSlash(albumDir)), ignored);
    }

    const int first = hand.handedOn;
    const int albumTitles = albums_.TrackCount(album);
    for (int title = 0; title < albumTitles; ++title) {
        if (!HandOn(album, title, albumDir, hand, result)) {
            return false;
        }
    }
    for (const std::string& folder : discFolders) {
        RemoveEmptyFolders(folder, albumDir);
    }
    if (options.playlists) {
        hand.playlists.AlbumHandedOn(first, hand.handedOn,
                                     hand.playlistPaths[static_cast<std::size_t>(album)]);
    }
    hand.playlists.WriteComplete(hand.nextDone, copyFailures_);
    if (options.video == output::VideoFiles::Albums) {
        // The workers write the video once the album's titles are complete; the run goes on
        // with the next album meanwhile.
        InHand::PendingVideo pending;
        pending.first = first;
        pending.end = hand.handedOn;
        pending.job.album = album;
        pending.job.target = output::AlbumVideoPath(albums_, album, options.outputRoot, albumDir);
        std::tie(pending.job.artist, pending.job.name) = output::AlbumVideoTexts(albums_, album);
        for (int title = 0; title < albumTitles; ++title) {
            pending.job.titles.push_back({title, hand.bases[static_cast<std::size_t>(title)], {}});
        }
        hand.videos.push_back(std::move(pending));
        SubmitVideos(hand);
    }
    hand.bases.clear();
    return true;
}

bool OutputRun::HandOn(int album, int title, const std::string& albumDir, InHand& hand,
                       Result& result) {
    const OutputOptions& options = hand.plan.options;
    OutputEvents& events = hand.events;
    bool cancelled = false;
    while (!cancelled && hand.handedOn - hand.nextDone >= hand.limit) {
        Collect(hand);
        cancelled = events.CancelRequested();
    }
    if (cancelled || events.CancelRequested()) {
        result = EndCancelled(hand);
        return false;
    }
    TitleJob job;
    job.index = hand.handedOn;
    job.album = album;
    job.title = title;
    std::vector<TrackRecord>& tracks = albums_.Tracks[static_cast<std::size_t>(album)];
    TrackRecord& record = tracks[static_cast<std::size_t>(title)];
    const auto titleBase = options.inPlace ? output::InPlaceTitleBase : output::TitleBasePath;
    job.base = titleBase(albumDir, record.RunningNumber, NameBeforeRun(record), options.naming);
    // A title of another format becomes the player's MP3 file, with its texts as the tags.
    job.format = record.Format;
    // Also the tags of the title's video.
    job.tags.title = record.Title;
    job.tags.artist = record.Artist;
    job.tags.album = record.Album;
    if (job.Converts()) {
        job.tags.albumArtist = record.AlbumArtist;
        job.tags.track = record.TrackNumber;
        job.tags.disc = record.DiscNumber;
    }
    if (options.inPlace) {
        const Clock::time_point move = Clock::now();
        if (!MoveTitleFile(tracks, static_cast<std::size_t>(title), albumDir, options.naming, 0,
                           events)) {
            Drain(hand);
            result = Result::Failed;
            return false;
        }
        times_.mp3 += SecondsSince(move);
        // The file now has its number and keeps its own extension; the MP3 made from it
        // goes beside it.
        if (job.Converts()) {
            job.mp3Source = record.AlbumDir + record.FileName;
        }
    } else {
        job.mp3Source = record.AlbumDir + record.FileName;
        const std::string source = SameFileName(job.mp3Source);
        const std::string target = SameFileName(job.base + ".mp3");
        const auto clashes = [&] {
            return std::any_of(hand.copying.begin(), hand.copying.end(), [&](const auto& other) {
                return other.second.first == target || other.second.second == source;
            });
        };
        while (clashes()) {
            Collect(hand);
        }
        hand.copying.emplace(job.index, std::make_pair(source, target));
    }
    // Where the title's cover lies now: in place its own picture moved with it.
    if (job.Converts()) {
        job.coverPath = record.CoverPath;
    }
    if (options.video == output::VideoFiles::Albums) {
        hand.bases.push_back(job.base);
    }
    hand.playlists.HandedOn(job.index, {output::PlaylistSeconds(record.TimeText), record.Artist,
                                        hand.titlesFromTag ? record.Title : record.BaseName,
                                        job.base + ".mp3"});
    hand.finalBases.emplace(job.index, job.base);
    job.base = hand.stage.path + "/" + text::Utf8FromPath(text::PathFromUtf8(job.base).filename());
    hand.pool.Submit(std::move(job));
    ++hand.handedOn;
    return true;
}

// An album's video is handed on once its titles are told done, with the texts their pages
// showed; after a cancel it is not written.
void OutputRun::SubmitVideos(InHand& hand) {
    while (!hand.videos.empty() && hand.nextDone >= hand.videos.front().end) {
        const int first = hand.videos.front().first;
        AlbumVideoJob job = std::move(hand.videos.front().job);
        hand.videos.pop_front();
        for (AlbumVideoJob::Title& title : job.titles) {
            title.text = std::move(hand.titles[first + title.title]);
            hand.titles.erase(first + title.title);
        }
        if (hand.cancelled) {
            continue;
        }
        hand.videoTargets.emplace_back(job.album, job.target);
        job.target = StagedVideo(hand, job.album);
        hand.pool.Submit(std::move(job));
    }
}

std::string OutputRun::StagedVideo(const InHand& hand, int album) {
    return hand.stage.path + "/video-" + std::to_string(album) + ".mp4";
}

// The albums' videos take their names in album order, as the titles' files do.
void OutputRun::PlaceVideos(InHand& hand) {
    while (!hand.videoTargets.empty() &&
           hand.videosWritten.count(hand.videoTargets.front().first) != 0) {
        const auto [album, target] = hand.videoTargets.front();
        hand.videoTargets.pop_front();
        hand.videosWritten.erase(album);
        const fs::path from = text::PathFromUtf8(StagedVideo(hand, album));
        std::error_code error;
        if (!fs::exists(fs::symlink_status(from, error))) {
            continue;
        }
        const fs::path to = text::PathFromUtf8(target);
        fs::create_directories(to.parent_path(), error);
        fs::rename(from, to, error);
        if (error) {
            copyFailures_.push_back(target + ": " + error.message());
            fs::remove(from, error);
        }
    }
}

void OutputRun::Collect(InHand& hand) {
    std::optional<OutputWorkers::Result> taken = hand.pool.Take(std::chrono::milliseconds(50));
    if (!taken) {
        return;
    }
    if (const auto* video = std::get_if<AlbumVideoResult>(&*taken)) {
        if (!video->failure.empty()) {
            std::string failure = video->failure;
            const std::string staged = StagedVideo(hand, video->album);
            for (const auto& [album, target] : hand.videoTargets) {
                if (album == video->album && failure.starts_with(staged)) {
                    failure.replace(0, staged.size(), target);
                }
            }
            copyFailures_.push_back(failure);
            std::error_code ignored;
            fs::remove(text::PathFromUtf8(staged), ignored);
        }
        times_.video += video->seconds;
        hand.videosWritten.insert(video->album);
        PlaceVideos(hand);
        return;
    }
    TitleResult& result = std::get<TitleResult>(*taken);
    const int index = result.index;
    hand.finished.emplace(index, std::move(result));
    for (auto next = hand.finished.find(hand.nextDone); next != hand.finished.end();
         next = hand.finished.find(hand.nextDone)) {
        TitleResult& done = next->second;
        PlaceStagedFiles(hand, next->first, done.failures);
        hand.copying.erase(next->first);
        copyFailures_.insert(copyFailures_.end(), done.failures.begin(), done.failures.end());
        hand.failedTitles += done.failures.empty() ? 0 : 1;
        hand.playlists.Done(next->first, done.failures.empty());
        times_.render += done.times.render;
        times_.bmp += done.times.bmp;
        times_.tools += done.times.tools;
        times_.jpeg += done.times.jpeg;
        times_.mp3 += done.times.mp3;
        times_.video += done.times.video;
        event::TitleDone told;
        told.done = ++hand.nextDone;
        told.titles = hand.plan.titles;
        told.album = done.album;
        told.title = done.title;
        told.elapsedSeconds = SecondsSince(hand.start);
        told.lastTitleSeconds = SecondsSince(hand.lastDone);
        hand.lastDone = Clock::now();
        if (hand.plan.options.video == output::VideoFiles::Albums) {
            hand.titles.emplace(next->first, std::move(done.title));
        }
        hand.finished.erase(next);
        hand.events.Report(told);
    }
    hand.playlists.WriteComplete(hand.nextDone, copyFailures_);
    SubmitVideos(hand);
}

// A title's files take their names in its album's folder, in title order (see Stage); a
// failure names the file by the name it was to have. A title with a file that failed keeps
// none of its files, as when the file failed in the worker.
void OutputRun::PlaceStagedFiles(InHand& hand, int index, std::vector<std::string>& failures) {
    const auto found = hand.finalBases.find(index);
    if (found == hand.finalBases.end()) {
        return;
    }
    const std::string target = found->second;
    hand.finalBases.erase(found);
    const std::string staged =
        hand.stage.path + "/" + text::Utf8FromPath(text::PathFromUtf8(target).filename());
    for (std::string& failure : failures) {
        for (std::size_t at = failure.find(staged); at != std::string::npos;
             at = failure.find(staged, at + target.size())) {
            failure.replace(at, staged.size(), target);
        }
    }
    std::vector<fs::path> placed;
    for (const char* extension : {".mp3", ".bin", ".bmp", ".jpg", ".mp4", ".c"}) {
        std::error_code error;
        const fs::path from = text::PathFromUtf8(staged + extension);
        if (!fs::exists(fs::symlink_status(from, error))) {
            continue;
        }
        if (!failures.empty()) {
            fs::remove(from, error);
            continue;
        }
        // A file there keeps its mode, and a link stays one, as a file written over it would.
        fs::path to = text::PathFromUtf8(target + extension);
        if (fs::is_symlink(fs::symlink_status(to, error))) {
            to = fs::weakly_canonical(to, error);
        }
        const fs::file_status there = fs::status(to, error);
        if (fs::is_regular_file(there)) {
            fs::permissions(from, there.permissions(), error);
        }
        error.clear();
        fs::rename(from, to, error);
        if (error) {
            failures.push_back(target + extension + ": " + error.message());
            fs::remove(from, error);
        } else {
            placed.push_back(to);
        }
    }
    if (!failures.empty()) {
        for (const fs::path& file : placed) {
            std::error_code ignored;
            fs::remove(file, ignored);
        }
    }
}

// Every title handed on is completed before the run returns, however it ends.
void OutputRun::Drain(InHand& hand) {
    for (;;) {
        SubmitVideos(hand);
        if (hand.pool.InFlight() == 0 && hand.videos.empty()) {
            return;
        }
        Collect(hand);
    }
}

OutputRun::Result OutputRun::EndCancelled(InHand& hand) {
    hand.cancelled = true;
    hand.pool.Cancel();
    Drain(hand);
    // What the player finds complete is listed: the albums whose titles were all told done.
    hand.playlists.WriteWhole(copyFailures_);
    if (!Flushed(hand.plan.options.outputRoot, hand.events)) {
        return Result::Failed;
    }
    ShowAlbumAgain(hand.shownBefore);
    hand.events.Report(event::Cancelled{hand.nextDone, hand.plan.options.outputRoot});
    return Result::Cancelled;
}

void OutputRun::ShowAlbumAgain(const TrackRecord* tracks) {
    for (int album = 0; album < albums_.AlbumCount(); ++album) {
        if (albums_.Tracks[static_cast<std::size_t>(album)].data() == tracks) {
            albums_.CurrentAlbum = album;
            content_.SelectedRow = 1;
            view_.ShowFirstPage();
            refreshPage_();
            return;
        }
    }
}

std::string OutputRun::Message(const std::string& key,
                               const std::vector<std::string>& names) const {
    return MessageText(texts_, key, names);
}

// The titles' files are flushed to the device together, with one wait for it, once they are
// all written: a device that failed to take them makes the run fail, never pass for done.
bool OutputRun::Flushed(const std::string& outputRoot, OutputEvents& events) {
    std::string error;
    const Clock::time_point start = Clock::now();
    const bool flushed = io::SyncFileSystem(outputRoot, error);
    times_.flush += SecondsSince(start);
    if (flushed) {
        return true;
    }
    Fail(events, Message("D411", {WithoutSlash(outputRoot), error}));
    return false;
}

// A folder the run cannot write into is found before the first title, with one message,
// instead of through a failure for every file: a small file is made there and removed.
bool OutputRun::Writable(const std::string& outputRoot, OutputEvents& events) {
    io::AtomicFile probe(WithoutSlash(outputRoot) + "/probe", io::AtomicFile::Flush::Later);
    if (probe.Open()) {
        probe.Cancel();
        return true;
    }
    Fail(events, Message("D410", {WithoutSlash(outputRoot), probe.Error()}));
    return false;
}

// A separate output folder is made with all its missing parents, and what an earlier output
// left there goes to the trash, from where nothing of it is lost; on a removable medium it is
// deleted, as the question said, since that medium's trash would keep its space taken.
bool OutputRun::PrepareOutputFolder(const std::string& outputRoot,
                                    const std::vector<std::string>& stale, bool deleteStale,
                                    OutputEvents& events) {
    if (!QDir().mkpath(QString::fromStdString(outputRoot))) {
        Fail(events, Message("D46", {WithoutSlash(outputRoot)}));
        return false;
    }
    if (!Writable(outputRoot, events)) {
        return false;
    }
    std::set<std::string> trashFolders;
    for (const std::string& entry : stale) {
        if (deleteStale) {
            std::error_code error;
            fs::remove_all(text::PathFromUtf8(entry), error);
            if (error) {
                Fail(events, Message("E2824", {entry, error.message()}));
                return false;
            }
            continue;
        }
        std::string trashFolder;
        if (!Trash(entry, trashFolder)) {
            Fail(events, Message("D47", {entry}));
            return false;
        }
        trashFolders.insert(trashFolder);
    }
    for (const std::string& folder : trashFolders) {
        events.Report(event::Trashed{static_cast<int>(stale.size()), folder});
    }
    return true;
}

// In place, an album's folder takes its numbered name before its titles are written; the
// collection follows at once, so it names where the files are also when a later step fails.
//
// A later album whose folder has the name this one takes (a run over an earlier output of a
// collection that grew at its front) takes its own new name first, and so on down the chain.
bool OutputRun::MoveAlbumFolder(int album, const std::string& outputRoot,
                                const std::vector<std::string>& targets, int depth,
                                OutputEvents& events) {
    std::vector<TrackRecord>& tracks = albums_.Tracks[static_cast<std::size_t>(album)];
    const std::string source = albums_.AlbumDirs[static_cast<std::size_t>(album)];
    const std::string& target = targets[static_cast<std::size_t>(album)];
    if (WithoutSlash(source) != WithoutSlash(target) && depth < albums_.AlbumCount()) {
        for (int later = album + 1; later < albums_.AlbumCount(); ++later) {
            if (WithoutSlash(albums_.AlbumDirs[static_cast<std::size_t>(later)]) ==
                WithoutSlash(target)) {
                if (!MoveAlbumFolder(later, outputRoot, targets, depth + 1, events)) {
                    return false;
                }
                break;
            }
        }
    }
    if (WithoutSlash(source) != WithoutSlash(target) &&
        !Move(WithoutSlash(source), WithoutSlash(target))) {
        Fail(events, Message("D45", {WithoutSlash(source), WithoutSlash(target)}));
        return false;
    }
    const std::string root = outputRoot.back() == '/' ? outputRoot : outputRoot + "/";
    const std::string subDir = target.size() > root.size() ? target.substr(root.size()) : "";
    albums_.AlbumDirs[static_cast<std::size_t>(album)] = target;
    for (TrackRecord& record : tracks) {
        const std::string disc = DiscFolderOf(record, source);
        record.AlbumDir = target + disc;
        record.SubDir = subDir + disc;
    }
    if (WithoutSlash(source) != WithoutSlash(target)) {
        // Albums in folders below this one moved with it.
        const std::string from = WithoutSlash(source) + "/";
        for (int later = album + 1; later < albums_.AlbumCount(); ++later) {
            std::string& dir = albums_.AlbumDirs[static_cast<std::size_t>(later)];
            if (!dir.starts_with(from)) {
                continue;
            }
            dir = target + dir.substr(from.size());
            for (TrackRecord& record : albums_.Tracks[static_cast<std::size_t>(later)]) {
                const std::string below = record.AlbumDir.substr(from.size());
                record.AlbumDir = target + below;
                record.SubDir = subDir + below;
            }
        }
        // Pictures in the folder moved with it.
        for (std::vector<TrackRecord>& album : albums_.Tracks) {
            for (TrackRecord& record : album) {
                for (std::string* path : {&record.CoverPath, &record.BackgroundPath}) {
                    if (path->starts_with(from)) {
                        *path = target + path->substr(from.size());
                    }
                }
            }
        }
        // The folders an album lay in below the root ("Artist/") go when it leaves them empty.
        RemoveEmptyFolders(source.substr(0, WithoutSlash(source).rfind('/')), root);
    }
    return true;
}

} // namespace output

namespace output {

// In place, a title's MP3 file takes its numbered name. A title of the album whose file has
// that name now (a run over an earlier output of an album that grew at its front) takes its
// own new name first, and so on down the chain, so no move ever has to replace a file.
bool OutputRun::MoveTitlePicture(const std::string& picture, const std::string& target,
                                 OutputEvents& events) {
    if (!Move(picture, target)) {
        Fail(events, Message("D44", {picture, target}));
        return false;
    }
    for (std::vector<TrackRecord>& album : albums_.Tracks) {
        for (TrackRecord& other : album) {
            for (std::string* path : {&other.CoverPath, &other.BackgroundPath}) {
                if (*path == picture) {
                    *path = target;
                }
            }
        }
    }
    return true;
}

bool OutputRun::MoveTitleFile(std::vector<TrackRecord>& tracks, std::size_t title,
                              const std::string& albumDir, output::Naming naming, int depth,
                              OutputEvents& events) {
    TrackRecord& record = tracks[title];
    const std::string source = record.AlbumDir + record.FileName;
    // The file keeps its own extension: an MP3 file is the player's, another title's file
    // stays beside the MP3 file made from it.
    const std::string target =
        output::InPlaceTitleBase(albumDir, record.RunningNumber, NameBeforeRun(record), naming) +
        output::FileExtension(record.FileName);
    if (source == target) {
        return true;
    }
    if (depth < static_cast<int>(tracks.size())) {
        for (std::size_t other = 0; other < tracks.size(); ++other) {
            if (other != title && tracks[other].AlbumDir + tracks[other].FileName == target) {
                if (!MoveTitleFile(tracks, other, albumDir, naming, depth + 1, events)) {
                    return false;
                }
                break;
            }
        }
    }
    if (!Move(source, target)) {
        Fail(events, Message("D44", {source, target}));
        return false;
    }
    if (depth > 0) {
        movedAhead_.emplace(&record, record.FileName);
    }
    record.FileName = text::Utf8FromPath(text::PathFromUtf8(target).filename());
    // The title's own pictures, found beside the file by the file's name, take the new name
    // with it, or the next load (a resume, the window) would draw the page without them. The
    // background "!<name>" becomes "!<number>"; the cover "<name>" becomes "<number>.cover",
    // since "<number>.jpg" is the page's own picture, which the run writes and a load never
    // takes for a cover. Each keeps its own extension.
    const std::size_t slash = target.rfind('/') + 1;
    const std::string folder = target.substr(0, slash);
    const std::string base = text::Utf8FromPath(text::PathFromUtf8(target).stem());
    const auto extensionOf = [](const std::string& path) { return path.substr(path.rfind('.')); };
    const std::string background = record.BackgroundPath;
    if (album::IsTitleBackground(background, source) &&
        !MoveTitlePicture(background, folder + "!" + base + extensionOf(background), events)) {
        return false;
    }
    const std::string cover = record.CoverPath;
    if (album::IsTitleCover(cover, source) &&
        !MoveTitlePicture(cover, folder + base + ".cover" + extensionOf(cover), events)) {
        return false;
    }
    // A picture embedded in the file is now in the file of the new name.
    for (TrackRecord& moved : tracks) {
        for (std::string* path : {&moved.CoverPath, &moved.BackgroundPath}) {
            if (*path == source) {
                *path = target;
            }
        }
    }
    // A disc's title now lies in the album's folder.
    const std::string dir = WithoutSlash(albumDir) + "/";
    if (record.AlbumDir != dir) {
        const std::size_t disc =
            record.AlbumDir.size() - std::min(record.AlbumDir.size(), dir.size());
        record.SubDir =
            record.SubDir.substr(0, record.SubDir.size() - std::min(disc, record.SubDir.size()));
        record.AlbumDir = dir;
    }
    return true;
}

const std::string& OutputRun::NameBeforeRun(const TrackRecord& record) const {
    const auto ahead = movedAhead_.find(&record);
    return ahead != movedAhead_.end() ? ahead->second : record.FileName;
}

} // namespace output
