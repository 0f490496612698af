#include "output/OutputRun.h"

#include "core/album/AlbumCovers.h"
#include "core/io/AtomicFile.h"
#include "core/io/RegularFile.h"
#include "core/io/Trash.h"
#include "core/output/InPlaceOrder.h"
#include "core/output/OutputTree.h"
#include "core/output/StaleOutput.h"
#include "core/text/Utf8Path.h"
#include "output/OutputWorkers.h"
#include "page/PageModel.h"
#include "page/PageRenderer.h"
#include "picturetools/PictureTools.h"
#include "video/PageVideo.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>

#ifndef _WIN32
#include <sys/stat.h>
#endif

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

std::string WithoutSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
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

// Working folders are named so that those of runs that were killed can be found again, and
// each holds a lock for as long as its run lives.
const QString kWorkDirPrefix = QStringLiteral("lumora-output-");
const QString kRunLockName = QStringLiteral("run.lock");
// A folder without a lock is left alone this long: its run may be about to take it.
constexpr std::chrono::minutes kUnlockedGrace{1};

// Removes the working folders that runs killed before their end left in parent: those whose
// lock belongs to no running process any more.
void RemoveStaleWorkDirs(const QString& parent) {
    const QFileInfoList folders =
        QDir(parent).entryInfoList({kWorkDirPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden);
    for (const QFileInfo& folder : folders) {
        const QString lockPath = folder.absoluteFilePath() + QLatin1Char('/') + kRunLockName;
        if (!QFileInfo::exists(lockPath)) {
            const auto age = std::chrono::milliseconds(
                folder.lastModified().msecsTo(QDateTime::currentDateTime()));
            if (age < kUnlockedGrace) {
                continue;
            }
        } else {
            // The lock of a process that has ended counts as stale and is taken over.
            QLockFile lock(lockPath);
            lock.setStaleLockTime(0);
            if (!lock.tryLock(0)) {
                continue;
            }
            lock.unlock();
        }
        std::error_code error;
        fs::remove_all(text::PathFromUtf8(folder.absoluteFilePath().toStdString()), error);
    }
}

// A private folder for the tools' files inside parent; empty when none can be made.
std::string MakeWorkDir(const std::string& parent) {
    QTemporaryDir dir(QString::fromStdString(WithoutSlash(parent)) + QLatin1Char('/') +
                      kWorkDirPrefix + QStringLiteral("XXXXXX"));
    if (!dir.isValid()) {
        return {};
    }
    dir.setAutoRemove(false); // the run removes it, whichever way it ends
    return dir.path().toStdString() + "/";
}

// Reserves the working name "LUM<hex>" in the private folder with an exclusive create.
std::string ReserveWorkName(const std::string& workDir) {
    for (int n = 0; n <= 0xFFFF; ++n) {
        const QString name = QString::fromStdString(workDir) + QStringLiteral("LUM") +
                             QString::number(n, 16).toUpper();
        QFile file(name + QStringLiteral(".tmp"));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            return name.toStdString();
        }
    }
    return {};
}

// A folder of its own and a working name in it for each of `count` workers; empty when one
// cannot be made.
std::vector<std::string> MakeWorkerNames(const std::string& workDir, int count) {
    std::vector<std::string> names;
    for (int n = 1; n <= count; ++n) {
        const std::string folder = workDir + std::to_string(n) + "/";
        std::error_code error;
        if (!fs::create_directory(text::PathFromUtf8(folder), error)) {
            return {};
        }
        std::string name = ReserveWorkName(folder);
        if (name.empty()) {
            return {};
        }
        names.push_back(std::move(name));
    }
    return names;
}

// Whether the program at path is the tool of this build, by what it says to "--version";
// a program that does not answer within a few seconds is not.
bool IsOwnTool(const char* tool, const std::string& path) {
    if (path.empty()) {
        return false;
    }
    QProcess program;
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.start(QString::fromStdString(path), {QStringLiteral("--version")}, QIODevice::ReadOnly);
    if (!program.waitForFinished(5000)) {
        program.kill();
        program.waitForFinished(1000);
        return false;
    }
    const QByteArray printed = program.readAllStandardOutput();
    return program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0 &&
           picturetools::IsOwnTool(
               tool,
               std::string_view(printed.constData(), static_cast<std::size_t>(printed.size())));
}

// What an earlier output left in a separate output folder and this run will not replace; a
// run in place replaces nothing.
output::StaleOutput StaleEntries(const AlbumList& albums, const OutputOptions& options) {
    if (options.inPlace) {
        return {};
    }
    return output::FindStaleOutput(albums, options.outputRoot, options.naming, options.wantBmp,
                                   options.wantJpg, options.video, options.keepLogoSource);
}

// What makes two paths the same file: on this platform its device and inode, so that links
// and a file system that ignores case (a USB stick) are seen through. Empty when the file
// does not exist.
std::string FileIdentity(const std::string& path) {
#ifdef _WIN32
    std::error_code error;
    const fs::path canonical = fs::canonical(text::PathFromUtf8(path), error);
    return error ? std::string() : text::Utf8FromPath(canonical);
#else
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return {};
    }
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
#endif
}

// Into a separate output folder, titles are read and written in their order: a title whose
// MP3 file would be written over the file that a title after it is read from would lose that
// title's song. These are the sources that would be overwritten so, in title order.
std::vector<std::string> SourcesOverwrittenBeforeRead(const AlbumList& albums,
                                                      const OutputOptions& options) {
    if (options.inPlace) {
        return {};
    }
    std::map<std::string, int> sources; // identity, title index
    int index = 0;
    for (const std::vector<TrackRecord>& tracks : albums.Tracks) {
        for (const TrackRecord& record : tracks) {
            const std::string identity = FileIdentity(record.AlbumDir + record.FileName);
            if (!identity.empty()) {
                sources.emplace(identity, index);
            }
            ++index;
        }
    }
    const std::vector<std::string> dirs =
        output::AlbumOutputDirs(albums, options.outputRoot, options.naming);
    std::set<int> overwritten;
    index = 0;
    for (std::size_t album = 0; album < dirs.size(); ++album) {
        for (const TrackRecord& record : albums.Tracks[album]) {
            const std::string identity =
                FileIdentity(output::TitleBasePath(dirs[album], record.RunningNumber,
                                                   record.FileName, options.naming) +
                             ".mp3");
            const auto source = identity.empty() ? sources.end() : sources.find(identity);
            if (source != sources.end() && source->second > index) {
                overwritten.insert(source->second);
            }
            ++index;
        }
    }
    std::vector<std::string> paths;
    index = 0;
    for (const std::vector<TrackRecord>& tracks : albums.Tracks) {
        for (const TrackRecord& record : tracks) {
            if (overwritten.count(index++) != 0) {
                paths.push_back(record.AlbumDir + record.FileName);
            }
        }
    }
    return paths;
}

// In place, the run moves folders and files: the first path of the collection that does not
// lie below the root its question names (a ".." step, a folder elsewhere, a "/" in a file
// name); empty when every one does.
std::string PathOutsideRoot(const AlbumList& albums, const std::string& root) {
    const std::string base = root.empty() || root.back() == '/' ? root : root + "/";
    const auto below = [&](const std::string& path) {
        if (!text::PathFromUtf8(base).is_absolute() || !path.starts_with(base)) {
            return false;
        }
        const fs::path relative = text::PathFromUtf8(path.substr(base.size()));
        for (const fs::path& part : relative) {
            if (part == ".." || part == ".") {
                return false;
            }
        }
        return true;
    };
    for (std::size_t album = 0; album < albums.AlbumDirs.size(); ++album) {
        if (!below(albums.AlbumDirs[album])) {
            return albums.AlbumDirs[album];
        }
        for (const TrackRecord& record : albums.Tracks[album]) {
            // A title lies in its album's folder or in a disc folder directly below it.
            const bool inAlbum =
                WithoutSlash(record.AlbumDir) == WithoutSlash(albums.AlbumDirs[album]) ||
                !DiscFolderOf(record, albums.AlbumDirs[album]).empty();
            if (!below(record.AlbumDir) || !inAlbum || record.FileName.empty() ||
                record.FileName.find('/') != std::string::npos || record.FileName == "." ||
                record.FileName == "..") {
                return record.AlbumDir + record.FileName;
            }
        }
    }
    return {};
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

OutputRun::OutputRun(AlbumList& albums, PageView& view, PageContent& content, page::PageModel& model,
                     std::function<void()> refreshPage)
    : Move(MoveWithoutReplacing)
    , Trash(MoveToTrash)
    , albums_(albums)
    , view_(view)
    , content_(content)
    , model_(model)
    , refreshPage_(std::move(refreshPage)) {}

OutputRun::Result OutputRun::Run(const OutputOptions& options, OutputUi& ui) {
    times_ = {};
    texts_ = options.texts;
    copyFailures_.clear();
    movedAhead_.clear();
    if (albums_.IsEmpty()) {
        return Result::NotStarted;
    }
    int remaining = 0;
    for (const std::vector<TrackRecord>& tracks : albums_.Tracks) {
        remaining += static_cast<int>(tracks.size());
    }

    // The working folder: private, in the system's temporary folder or one the user names.
    RemoveStaleWorkDirs(QDir::tempPath());
    std::string workDir = MakeWorkDir(QDir::tempPath().toStdString());
    if (workDir.empty()) {
        const std::optional<std::string> chosen = ui.ChooseWorkFolder();
        if (!chosen || (workDir = MakeWorkDir(*chosen)).empty()) {
            return Result::NotStarted;
        }
    }
    // Whatever way the run ends, the working folder goes with it; while it runs, its lock
    // tells later runs that the folder is in use.
    struct Cleanup {
        std::string dir;
        QLockFile lock;
        ~Cleanup() {
            lock.unlock();
            std::error_code error;
            fs::remove_all(text::PathFromUtf8(dir), error);
        }
    } cleanup{workDir, QString::fromStdString(workDir) + kRunLockName};
    cleanup.lock.setStaleLockTime(0);
    cleanup.lock.tryLock(0);

    const int workers = std::clamp(options.jobs > 0 ? options.jobs : QThread::idealThreadCount(), 1,
                                   std::max(1, remaining));
    const std::vector<std::string> workNames = MakeWorkerNames(workDir, workers);
    TitleWriting writing;
    writing.mklogo = output::FindTool("mklogo", options.programDir, options.searchPath);
    writing.c2bin = output::FindTool("c2bin", options.programDir, options.searchPath);
    writing.wantBmp = options.wantBmp;
    writing.wantJpg = options.wantJpg;
    writing.jpgQuality = options.jpgQuality;
    // The program's own tools convert in the workers; tools put in their place by the user
    // run as programs, as they always did.
    writing.toolsInProcess = options.toolsInProcess && IsOwnTool("mklogo", writing.mklogo) &&
                             IsOwnTool("c2bin", writing.c2bin);
    writing.keepLogoSource = options.keepLogoSource;
    writing.videoTitles = options.video == output::VideoFiles::Titles;
    writing.videoAac = options.videoAac;
    if (workNames.empty() || writing.mklogo.empty() || writing.c2bin.empty()) {
        ui.ToolsMissing();
        return Result::NotStarted;
    }
    if (options.inPlace) {
        const std::string outside = PathOutsideRoot(albums_, options.outputRoot);
        if (!outside.empty()) {
            ui.Failed(Message("D48", {outside, options.outputRoot}));
            return Result::Failed;
        }
    }
    const std::vector<std::string> overwritten = SourcesOverwrittenBeforeRead(albums_, options);
    if (!overwritten.empty()) {
        ui.Failed(Message("D49", {std::to_string(overwritten.size()), overwritten.front()}));
        return Result::Failed;
    }
    // Temporary files that killed writes left in the output go first; the question names them.
    std::vector<std::string> leftovers =
        output::RemoveOutputLeftovers(albums_, options.outputRoot, options.inPlace, options.naming);
    output::StaleOutput stale = StaleEntries(albums_, options);
    stale.leftovers = std::move(leftovers);
    if (!ui.Confirm(options, stale)) {
        return Result::NotStarted;
    }
    if (options.inPlace ? !Writable(options.outputRoot, ui)
                        : !PrepareOutputFolder(options.outputRoot, stale.entries, ui)) {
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
    const int titles = remaining;
    int failedTitles = 0;

    // The album on screen before the run is shown again after it; its tracks are found by
    // where they are held, which stays the same when the run moves the albums in the list.
    const TrackRecord* const shownBefore = albums_.Current().data();
    ui.Started(remaining);
    content_.SelectedRow = 1;
    albums_.CurrentAlbum = 0;
    view_.ShowFirstPage();
    refreshPage_();
    const Clock::time_point start = Clock::now();
    Clock::time_point lastDone = start;

    // One worker has one title in hand at a time, as the run always had; several take pages
    // rendered ahead from a short queue, which keeps them busy and the memory small. A title is
    // in hand from its rendering until it is told done.
    OutputWorkers pool(workNames, std::move(writing));
    const int inHand = workers == 1 ? 1 : 2 * workers;
    // Titles finish in any order and are told done in title order.
    std::map<int, TitleResult> finished;
    int nextDone = 0;
    // Into the folder the collection was read from, a title's MP3 file may be written where a
    // title after it is read from: a title whose file is read or written by a title in hand
    // waits for it, so each file is read and written in title order. Index: source, target.
    std::map<int, std::pair<std::string, std::string>> copying;
    // Pictures of written titles, painted again for the titles after them.
    std::vector<QImage> sparePages;
    const auto collect = [&] {
        std::optional<TitleResult> result = pool.Take(std::chrono::milliseconds(50));
        if (!result) {
            return;
        }
        sparePages.push_back(std::move(result->page));
        const int index = result->index;
        copying.erase(index);
        finished.emplace(index, std::move(*result));
        for (auto next = finished.find(nextDone); next != finished.end();
             next = finished.find(nextDone)) {
            const TitleResult& done = next->second;
            copyFailures_.insert(copyFailures_.end(), done.failures.begin(), done.failures.end());
            failedTitles += done.failures.empty() ? 0 : 1;
            times_.bmp += done.times.bmp;
            times_.tools += done.times.tools;
            times_.jpeg += done.times.jpeg;
            times_.mp3 += done.times.mp3;
            times_.video += done.times.video;
            finished.erase(next);
            ++nextDone;
            --remaining;
            const double sinceLast = SecondsSince(lastDone);
            lastDone = Clock::now();
            ui.TitleDone(remaining, SecondsSince(start), sinceLast);
        }
    };
    // Every title handed on is completed before the run returns, however it ends.
    const auto drain = [&] {
        while (pool.InFlight() > 0) {
            collect();
        }
    };

    const std::vector<std::string> albumDirs =
        options.inPlace ? output::InPlaceAlbumDirs(albums_, options.outputRoot, options.naming)
                        : output::AlbumOutputDirs(albums_, options.outputRoot, options.naming);
    const auto titleBase = options.inPlace ? output::InPlaceTitleBase : output::TitleBasePath;
    int index = 0;
    for (int album = 0; album < albums_.AlbumCount(); ++album) {
        albums_.CurrentAlbum = album;
        const std::string& albumDir = albumDirs[static_cast<std::size_t>(album)];
        ui.AlbumStarted(album, albums_.AlbumCount(), albumDir);
        // The disc folders of the album, which its titles leave for the album's folder in place.
        std::set<std::string> discFolders;
        if (options.inPlace) {
            // A folder is renamed only when every title before it is complete.
            drain();
            if (!MoveAlbumFolder(album, options.outputRoot, albumDirs, 0, ui)) {
                return Result::Failed;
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

        const int albumTitles = albums_.TrackCount(album);
        // The album's titles for its video: the files' base and the title the page shows.
        std::vector<std::pair<std::string, std::string>> videoTitles;
        for (int title = 0; title < albumTitles; ++title, ++index) {
            bool cancelled = false;
            while (!cancelled && index - nextDone >= inHand) {
                collect();
                cancelled = ui.CancelRequested();
            }
            if (cancelled || ui.CancelRequested()) {
                drain();
                if (!Flushed(options.outputRoot, ui)) {
                    return Result::Failed;
                }
                ShowAlbumAgain(shownBefore);
                ui.Cancelled(nextDone, options.outputRoot);
                return Result::Cancelled;
            }
            TitleJob job;
            job.index = index;
            const Clock::time_point step = Clock::now();
            if (!sparePages.empty()) {
                job.page = std::move(sparePages.back());
                sparePages.pop_back();
            }
            page::RenderPage(model_, job.page);
            times_.render += SecondsSince(step);

            const auto selected = static_cast<std::size_t>(std::max(0, view_.SelectedTrack()));
            TrackRecord& record = albums_.Current()[selected];
            job.base =
                titleBase(albumDir, record.RunningNumber, NameBeforeRun(record), options.naming);
            const std::string mp3 = job.base + ".mp3";
            job.title = content_.Rows[static_cast<std::size_t>(content_.SelectedRow - 1)].Title;
            videoTitles.emplace_back(job.base, job.title);
            if (options.inPlace) {
                // Moved before the next page is rendered, which shows the title's new name.
                const Clock::time_point move = Clock::now();
                if (!MoveTitleFile(albums_.Current(), selected, albumDir, options.naming, 0, ui)) {
                    drain();
                    return Result::Failed;
                }
                times_.mp3 += SecondsSince(move);
            } else {
                job.mp3Source = record.AlbumDir + record.FileName;
                const std::string source = SameFileName(job.mp3Source);
                const std::string target = SameFileName(mp3);
                const auto clashes = [&] {
                    return std::any_of(copying.begin(), copying.end(), [&](const auto& other) {
                        return other.second.first == target || other.second.second == source;
                    });
                };
                while (clashes()) {
                    collect();
                }
                copying.emplace(index, std::make_pair(source, target));
            }
            pool.Submit(std::move(job));
            view_.NextTitle();
            refreshPage_();
        }
        for (const std::string& folder : discFolders) {
            RemoveEmptyFolders(folder, albumDir);
        }
        if (options.video == output::VideoFiles::Albums) {
            drain();
            WriteAlbumVideo(albumDir, videoTitles, options, ui);
        }
    }
    drain();
    if (!Flushed(options.outputRoot, ui)) {
        return Result::Failed;
    }
    ShowAlbumAgain(shownBefore);
    if (!copyFailures_.empty()) {
        ui.CopyFailures(copyFailures_);
    }
    ui.Finished(SecondsSince(start), titles - failedTitles, titles);
    return Result::Done;
}

void OutputRun::WriteAlbumVideo(const std::string& albumDir,
                                const std::vector<std::pair<std::string, std::string>>& titles,
                                const OutputOptions& options, OutputUi& ui) {
    const Clock::time_point start = Clock::now();
    std::vector<video::VideoPart> parts;
    for (const auto& [base, title] : titles) {
        std::error_code missing;
        std::string unread;
        // A title whose files failed has none left: the album's video goes on without it.
        std::optional<std::string> page = io::ReadRegularFile(
            base + ".bin", static_cast<std::int64_t>(video::kPageBytes), unread);
        if (!page || !fs::exists(text::PathFromUtf8(base + ".mp3"), missing)) {
            continue;
        }
        parts.push_back({std::move(*page), base + ".mp3", title});
    }
    if (parts.empty()) {
        return;
    }
    const std::string target = output::AlbumVideoPath(albumDir);
    video::VideoOptions videoOptions;
    videoOptions.audio = options.videoAac ? video::AudioMode::Aac : video::AudioMode::CopyMp3;
    videoOptions.cancelled = [&ui] { return ui.CancelRequested(); };
    videoOptions.flush = io::AtomicFile::Flush::Later; // the run flushes the output at its end
    std::string error;
    if (!video::WriteVideo(target, parts, videoOptions, error)) {
        copyFailures_.push_back(target + ": " + error);
    }
    times_.video += SecondsSince(start);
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
    std::string text = texts_ ? texts_(key) : key;
    if (!texts_) {
        for (const std::string& name : names) {
            text += " " + name;
        }
        return text;
    }
    // From the last place holder down, so that %1 is never taken for the start of %10.
    for (std::size_t n = names.size(); n >= 1; --n) {
        const std::string holder = "%" + std::to_string(n);
        for (std::size_t at = text.find(holder); at != std::string::npos;
             at = text.find(holder, at + names[n - 1].size())) {
            text.replace(at, holder.size(), names[n - 1]);
        }
    }
    return text;
}

// The titles' files are flushed to the device together, with one wait for it, once they are
// all written: a device that failed to take them makes the run fail, never pass for done.
bool OutputRun::Flushed(const std::string& outputRoot, OutputUi& ui) {
    std::string error;
    const Clock::time_point start = Clock::now();
    const bool flushed = io::SyncFileSystem(outputRoot, error);
    times_.flush += SecondsSince(start);
    if (flushed) {
        return true;
    }
    ui.Failed(Message("D411", {WithoutSlash(outputRoot), error}));
    return false;
}

// A folder the run cannot write into is found before the first title, with one message,
// instead of through a failure for every file: a small file is made there and removed.
bool OutputRun::Writable(const std::string& outputRoot, OutputUi& ui) {
    io::AtomicFile probe(WithoutSlash(outputRoot) + "/probe", io::AtomicFile::Flush::Later);
    if (probe.Open()) {
        probe.Cancel();
        return true;
    }
    ui.Failed(Message("D410", {WithoutSlash(outputRoot), probe.Error()}));
    return false;
}

// A separate output folder is made with all its missing parents, and what an earlier output
// left there goes to the trash, from where nothing of it is lost.
bool OutputRun::PrepareOutputFolder(const std::string& outputRoot,
                                    const std::vector<std::string>& stale, OutputUi& ui) {
    if (!QDir().mkpath(QString::fromStdString(outputRoot))) {
        ui.Failed(Message("D46", {WithoutSlash(outputRoot)}));
        return false;
    }
    if (!Writable(outputRoot, ui)) {
        return false;
    }
    std::set<std::string> trashFolders;
    for (const std::string& entry : stale) {
        std::string trashFolder;
        if (!Trash(entry, trashFolder)) {
            ui.Failed(Message("D47", {entry}));
            return false;
        }
        trashFolders.insert(trashFolder);
    }
    for (const std::string& folder : trashFolders) {
        ui.Trashed(static_cast<int>(stale.size()), folder);
    }
    return true;
}

// In place, an album's folder takes its numbered name before its titles are written; the
// collection follows at once, so it names where the files are also when a later step fails.
//
// A later album whose folder has the name this one takes (a run over an earlier output of a
// collection that grew at its front) takes its own new name first, and so on down the chain.
bool OutputRun::MoveAlbumFolder(int album, const std::string& outputRoot,
                                const std::vector<std::string>& targets, int depth, OutputUi& ui) {
    std::vector<TrackRecord>& tracks = albums_.Tracks[static_cast<std::size_t>(album)];
    const std::string source = albums_.AlbumDirs[static_cast<std::size_t>(album)];
    const std::string& target = targets[static_cast<std::size_t>(album)];
    if (WithoutSlash(source) != WithoutSlash(target) && depth < albums_.AlbumCount()) {
        for (int later = album + 1; later < albums_.AlbumCount(); ++later) {
            if (WithoutSlash(albums_.AlbumDirs[static_cast<std::size_t>(later)]) ==
                WithoutSlash(target)) {
                if (!MoveAlbumFolder(later, outputRoot, targets, depth + 1, ui)) {
                    return false;
                }
                break;
            }
        }
    }
    if (WithoutSlash(source) != WithoutSlash(target) &&
        !Move(WithoutSlash(source), WithoutSlash(target))) {
        ui.Failed(Message("D45", {WithoutSlash(source), WithoutSlash(target)}));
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
                                 OutputUi& ui) {
    if (!Move(picture, target)) {
        ui.Failed(Message("D44", {picture, target}));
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
                              OutputUi& ui) {
    TrackRecord& record = tracks[title];
    const std::string source = record.AlbumDir + record.FileName;
    const std::string target =
        output::InPlaceTitleBase(albumDir, record.RunningNumber, NameBeforeRun(record), naming) +
        ".mp3";
    if (source == target) {
        return true;
    }
    if (depth < static_cast<int>(tracks.size())) {
        for (std::size_t other = 0; other < tracks.size(); ++other) {
            if (other != title && tracks[other].AlbumDir + tracks[other].FileName == target) {
                if (!MoveTitleFile(tracks, other, albumDir, naming, depth + 1, ui)) {
                    return false;
                }
                break;
            }
        }
    }
    if (!Move(source, target)) {
        ui.Failed(Message("D44", {source, target}));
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
    const std::string base = target.substr(slash, target.size() - slash - 4);
    const auto extensionOf = [](const std::string& path) { return path.substr(path.rfind('.')); };
    const std::string background = record.BackgroundPath;
    if (album::IsTitleBackground(background, source) &&
        !MoveTitlePicture(background, folder + "!" + base + extensionOf(background), ui)) {
        return false;
    }
    const std::string cover = record.CoverPath;
    if (album::IsTitleCover(cover, source) &&
        !MoveTitlePicture(cover, folder + base + ".cover" + extensionOf(cover), ui)) {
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
