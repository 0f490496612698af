#include "page/OutputRun.h"

#include "core/output/OutputTree.h"
#include "core/output/StaleOutput.h"
#include "core/text/Utf8Path.h"
#include "page/OutputWorkers.h"
#include "page/PageModel.h"
#include "page/PageRenderer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLockFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace page {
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

// Qt takes a missing data folder for a trash in the current folder and says it succeeded;
// with the data folder made first, the desktop's own trash holds what is moved there.
bool MoveToTrash(const std::string& path) {
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    QString inTrash;
    return QFile::moveToTrash(QString::fromStdString(path), &inTrash) &&
           (inTrash.isEmpty() || QDir::isAbsolutePath(inTrash));
}

std::string WithoutSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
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

// What an earlier output left in a separate output folder and this run will not replace.
// The collection's own MP3 files and folders are kept, also when it was read from there.
std::vector<std::string> StaleEntries(const AlbumList& albums, const OutputOptions& options) {
    if (options.inPlace) {
        return {};
    }
    std::set<std::string> kept = output::OutputPaths(albums, options.outputRoot, options.naming,
                                                     options.wantBmp, options.wantJpg);
    for (std::size_t album = 0; album < albums.AlbumDirs.size(); ++album) {
        kept.insert(WithoutSlash(albums.AlbumDirs[album]));
        for (const TrackRecord& record : albums.Tracks[album]) {
            kept.insert(record.AlbumDir + record.FileName);
        }
    }
    return output::FindStaleOutput(options.outputRoot, kept);
}

} // namespace

std::string CollectionRoot(const AlbumList& albums) {
    if (albums.IsEmpty() || albums.Tracks.front().empty()) {
        return {};
    }
    const std::string& dir = albums.AlbumDirs.front();
    const std::string& subDir = albums.Tracks.front().front().SubDir;
    return dir.substr(0, dir.size() - std::min(dir.size(), subDir.size()));
}

OutputRun::OutputRun(AlbumList& albums, PageView& view, PageContent& content, PageModel& model,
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
    copyFailures_.clear();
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
    if (workNames.empty() || writing.mklogo.empty() || writing.c2bin.empty()) {
        ui.ToolsMissing();
        return Result::NotStarted;
    }
    const std::vector<std::string> stale = StaleEntries(albums_, options);
    if (!ui.Confirm(options, static_cast<int>(stale.size()))) {
        return Result::NotStarted;
    }
    if (!options.inPlace && !PrepareOutputFolder(options.outputRoot, stale, ui)) {
        return Result::Failed;
    }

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
            times_.bmp += done.times.bmp;
            times_.tools += done.times.tools;
            times_.jpeg += done.times.jpeg;
            times_.mp3 += done.times.mp3;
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
        output::AlbumOutputDirs(albums_, options.outputRoot, options.naming);
    int index = 0;
    for (int album = 0; album < albums_.AlbumCount(); ++album) {
        albums_.CurrentAlbum = album;
        const std::string& albumDir = albumDirs[static_cast<std::size_t>(album)];
        ui.AlbumStarted(album, albums_.AlbumCount(), albumDir);
        if (options.inPlace) {
            // A folder is renamed only when every title before it is complete.
            drain();
            if (!MoveAlbumFolder(album, options.outputRoot, albumDir, ui)) {
                return Result::Failed;
            }
        } else {
            // Made through the same conversion as the files written into it: a name that is
            // not UTF-8 (a folder from a system with another encoding) keeps its bytes.
            std::error_code ignored; // a folder that cannot be made fails its files' copies
            fs::create_directory(text::PathFromUtf8(WithoutSlash(albumDir)), ignored);
        }

        const int titles = albums_.TrackCount(album);
        for (int title = 0; title < titles; ++title, ++index) {
            bool cancelled = false;
            while (!cancelled && index - nextDone >= inHand) {
                collect();
                cancelled = ui.CancelRequested();
            }
            if (cancelled || ui.CancelRequested()) {
                drain();
                ui.Cancelled();
                return Result::Cancelled;
            }
            TitleJob job;
            job.index = index;
            const Clock::time_point step = Clock::now();
            if (!sparePages.empty()) {
                job.page = std::move(sparePages.back());
                sparePages.pop_back();
            }
            RenderPage(model_, job.page);
            times_.render += SecondsSince(step);

            TrackRecord& record =
                albums_.Current()[static_cast<std::size_t>(std::max(0, view_.SelectedTrack()))];
            job.base = output::TitleBasePath(albumDir, record.RunningNumber, record.FileName,
                                             options.naming);
            const std::string mp3 = job.base + ".mp3";
            if (options.inPlace) {
                // Moved before the next page is rendered, which shows the title's new name.
                const Clock::time_point move = Clock::now();
                if (!Move(record.AlbumDir + record.FileName, mp3)) {
                    drain();
                    ui.Failed("The file " + record.AlbumDir + record.FileName +
                              " could not be moved to " + mp3 + "; the output stopped there.");
                    return Result::Failed;
                }
                record.FileName = text::Utf8FromPath(text::PathFromUtf8(mp3).filename());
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
    }
    drain();
    if (!copyFailures_.empty()) {
        ui.CopyFailures(copyFailures_);
    }
    ui.Finished(SecondsSince(start));
    return Result::Done;
}

// A separate output folder is made with all its missing parents, and what an earlier output
// left there goes to the trash, from where nothing of it is lost.
bool OutputRun::PrepareOutputFolder(const std::string& outputRoot,
                                    const std::vector<std::string>& stale, OutputUi& ui) {
    if (!QDir().mkpath(QString::fromStdString(outputRoot))) {
        ui.Failed("The output folder " + WithoutSlash(outputRoot) +
                  " could not be created; nothing was written.");
        return false;
    }
    for (const std::string& entry : stale) {
        if (!Trash(entry)) {
            ui.Failed("The earlier output's " + entry +
                      " could not be moved to the trash; nothing was written.");
            return false;
        }
    }
    return true;
}

// In place, an album's folder takes its numbered name before its titles are written; the
// collection follows at once, so it names where the files are also when a later step fails.
bool OutputRun::MoveAlbumFolder(int album, const std::string& outputRoot, const std::string& target,
                                OutputUi& ui) {
    std::vector<TrackRecord>& tracks = albums_.Tracks[static_cast<std::size_t>(album)];
    const std::string source = albums_.AlbumDirs[static_cast<std::size_t>(album)];
    if (WithoutSlash(source) != WithoutSlash(target) &&
        !Move(WithoutSlash(source), WithoutSlash(target))) {
        ui.Failed("The folder " + WithoutSlash(source) + " could not be renamed to " +
                  WithoutSlash(target) + "; the output stopped there.");
        return false;
    }
    const std::string root = outputRoot.back() == '/' ? outputRoot : outputRoot + "/";
    const std::string subDir = target.size() > root.size() ? target.substr(root.size()) : "";
    albums_.AlbumDirs[static_cast<std::size_t>(album)] = target;
    for (TrackRecord& record : tracks) {
        record.AlbumDir = target;
        record.SubDir = subDir;
    }
    return true;
}

} // namespace page
