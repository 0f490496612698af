#include "output/WorkFolder.h"

#include "core/output/OutputNaming.h"
#include "core/text/Utf8Path.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <filesystem>

namespace fs = std::filesystem;

namespace output {
namespace {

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

// A private folder inside parent; empty when none can be made.
std::string MakeWorkDir(const std::string& parent) {
    QTemporaryDir dir(QString::fromStdString(WithoutSlash(parent)) + QLatin1Char('/') +
                      kWorkDirPrefix + QStringLiteral("XXXXXX"));
    if (!dir.isValid()) {
        return {};
    }
    dir.setAutoRemove(false); // the object removes it, whichever way the run ends
    return dir.path().toStdString() + "/";
}

// Reserves the working name "LUM<hex>" in the folder with an exclusive create.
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

} // namespace

WorkFolder::WorkFolder(std::string path)
    : path_(std::move(path))
    , lock_(QString::fromStdString(path_) + kRunLockName) {
    lock_.setStaleLockTime(0);
    lock_.tryLock(0);
}

WorkFolder::~WorkFolder() {
    lock_.unlock();
    std::error_code error;
    fs::remove_all(text::PathFromUtf8(path_), error);
}

std::unique_ptr<WorkFolder> WorkFolder::Make(const std::string& parent, int workers) {
    RemoveStaleWorkDirs(QString::fromStdString(parent));
    std::string path = MakeWorkDir(parent);
    if (path.empty()) {
        return nullptr;
    }
    std::unique_ptr<WorkFolder> folder(new WorkFolder(std::move(path)));
    for (int n = 1; n <= workers; ++n) {
        const std::string own = folder->path_ + std::to_string(n) + "/";
        std::error_code error;
        if (!fs::create_directory(text::PathFromUtf8(own), error)) {
            return nullptr;
        }
        std::string name = ReserveWorkName(own);
        if (name.empty()) {
            return nullptr;
        }
        folder->workerNames_.push_back(std::move(name));
    }
    return folder;
}

} // namespace output
