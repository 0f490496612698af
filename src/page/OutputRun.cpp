#include "page/OutputRun.h"

#include "core/output/OutputTree.h"
#include "core/output/StaleOutput.h"
#include "core/text/Utf8Path.h"
#include "page/JpegFile.h"
#include "page/PageModel.h"
#include "page/PageRenderer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace page {
namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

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

// A file copied onto itself (a collection read from its own output) is already in place;
// `copied` tells whether a file was written. The copy is written beside the target and renamed
// over it when complete, so a failed copy (a full disk) leaves no part of a file behind.
bool CopyOver(const std::string& from, const std::string& to, bool& copied) {
    std::error_code error;
    const fs::path source = text::PathFromUtf8(from);
    const fs::path target = text::PathFromUtf8(to);
    copied = false;
    if (fs::equivalent(source, target, error)) {
        return true;
    }
    fs::path part = target;
    part += ".part";
    fs::copy_file(source, part, fs::copy_options::overwrite_existing, error);
    if (!error) {
        fs::rename(part, target, error);
    }
    if (error) {
        fs::remove(part, error);
        return false;
    }
    copied = true;
    return true;
}

std::string WithoutSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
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

void RunTool(const std::string& program, const QStringList& arguments, const std::string& dir) {
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(dir));
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(QString::fromStdString(program), arguments);
    if (process.waitForStarted(-1)) {
        process.waitForFinished(-1);
    }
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

    // The working folder: private, in the system's temporary folder or one the user names.
    RemoveStaleWorkDirs(QDir::tempPath());
    workDir_ = MakeWorkDir(QDir::tempPath().toStdString());
    if (workDir_.empty()) {
        const std::optional<std::string> chosen = ui.ChooseWorkFolder();
        if (!chosen || (workDir_ = MakeWorkDir(*chosen)).empty()) {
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
    } cleanup{workDir_, QString::fromStdString(workDir_) + kRunLockName};
    cleanup.lock.setStaleLockTime(0);
    cleanup.lock.tryLock(0);

    workName_ = ReserveWorkName(workDir_);
    mklogo_ = output::FindTool("mklogo", options.programDir, options.searchPath);
    c2bin_ = output::FindTool("c2bin", options.programDir, options.searchPath);
    if (workName_.empty() || mklogo_.empty() || c2bin_.empty()) {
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

    int remaining = 0;
    for (const std::vector<TrackRecord>& tracks : albums_.Tracks) {
        remaining += static_cast<int>(tracks.size());
    }
    ui.Started(remaining);
    content_.SelectedRow = 1;
    albums_.CurrentAlbum = 0;
    view_.ShowFirstPage();
    refreshPage_();
    const Clock::time_point start = Clock::now();

    const std::vector<std::string> albumDirs =
        output::AlbumOutputDirs(albums_, options.outputRoot, options.naming);
    for (int album = 0; album < albums_.AlbumCount(); ++album) {
        albums_.CurrentAlbum = album;
        const std::string& albumDir = albumDirs[static_cast<std::size_t>(album)];
        ui.AlbumStarted(album, albums_.AlbumCount(), albumDir);
        if (options.inPlace) {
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
        for (int title = 0; title < titles; ++title) {
            const Clock::time_point titleStart = Clock::now();
            if (ui.CancelRequested()) {
                ui.Cancelled();
                return Result::Cancelled;
            }
            const TrackRecord& record =
                albums_.Current()[static_cast<std::size_t>(std::max(0, view_.SelectedTrack()))];
            const std::string base = output::TitleBasePath(albumDir, record.RunningNumber,
                                                           record.FileName, options.naming);
            if (!WriteTitle(options, base, ui)) {
                return Result::Failed;
            }
            view_.NextTitle();
            refreshPage_();
            --remaining;
            ui.TitleDone(remaining, Since(start), Since(titleStart));
        }
    }
    if (!copyFailures_.empty()) {
        ui.CopyFailures(copyFailures_);
    }
    ui.Finished(Since(start));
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

bool OutputRun::WriteTitle(const OutputOptions& options, const std::string& base, OutputUi& ui) {
    Clock::time_point step = Clock::now();
    const QImage page = RenderPage(model_);
    times_.render += Since(step);

    step = Clock::now();
    const std::string bmp = workName_ + ".bmp";
    const std::string bin = workName_ + ".bin";
    const bool captured = page.save(QString::fromStdString(bmp), "BMP");
    times_.bmp += Since(step);

    step = Clock::now();
    const auto nameOf = [](const std::string& path) {
        return QString::fromStdString(text::Utf8FromPath(text::PathFromUtf8(path).filename()));
    };
    std::error_code ignored;
    fs::remove(text::PathFromUtf8(bin), ignored); // a stale logo must never pass for a new one
    RunTool(mklogo_, {nameOf(bmp)}, workDir_);
    RunTool(c2bin_, {QStringLiteral("e2Logo.c"), nameOf(bin)}, workDir_);
    times_.tools += Since(step);

    // Every file of the title is checked. A title with a file that failed (a full disk, say)
    // keeps none of the files it wrote, so no half-written title reaches the player.
    std::vector<std::string> written;
    bool failed = false;
    const auto check = [&](bool ok, bool wrote, const std::string& file) {
        if (wrote) {
            written.push_back(file);
        }
        if (!ok) {
            failed = true;
            copyFailures_.push_back(file);
        }
    };
    const auto copy = [&](bool source, const std::string& from, const std::string& to) {
        bool copied = false;
        const bool ok = source && CopyOver(from, to, copied);
        check(ok, copied, to);
    };
    step = Clock::now();
    copy(captured, bin, base + ".bin");
    if (options.wantBmp) {
        copy(captured, bmp, base + ".bmp");
    }
    times_.bmp += Since(step);

    if (options.wantJpg) {
        step = Clock::now();
        std::string error;
        const std::string jpg = base + ".jpg";
        const bool ok = WriteJpeg(page, jpg, std::clamp(options.jpgQuality, 1, 100), error);
        check(ok, ok, jpg);
        times_.jpeg += Since(step);
    }

    step = Clock::now();
    TrackRecord& record = albums_.Current()[static_cast<std::size_t>(view_.SelectedTrack())];
    const std::string mp3 = base + ".mp3";
    if (options.inPlace) {
        if (!Move(record.AlbumDir + record.FileName, mp3)) {
            ui.Failed("The file " + record.AlbumDir + record.FileName + " could not be moved to " +
                      mp3 + "; the output stopped there.");
            return false;
        }
        record.FileName = text::Utf8FromPath(text::PathFromUtf8(mp3).filename());
    } else {
        copy(true, record.AlbumDir + record.FileName, mp3);
    }
    times_.mp3 += Since(step);
    if (failed) {
        for (const std::string& file : written) {
            std::error_code error;
            fs::remove(text::PathFromUtf8(file), error);
        }
    }
    return true;
}

} // namespace page
