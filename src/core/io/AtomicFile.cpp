#include "core/io/AtomicFile.h"

#include "core/i18n/Texts.h"
#include "core/io/FileCalls.h"
#include "core/io/TemporaryLock.h"
#include "core/text/Utf8Path.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace io {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
long WriteSome(int fd, const void* data, std::size_t size) {
    return ::_write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1 << 30)));
}
void StartWriteBack(int, long long, long long) {}
std::optional<int> ModeOf(const std::string&) {
    return std::nullopt;
}
#else
long WriteSome(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size);
}
// Starts writing bytes of a file to the device without waiting for them (length 0: to the
// file's end). The flush that comes later finds most of them written while the program went
// on making the rest of the file, or the next files.
void StartWriteBack(int fd, long long offset, long long length) {
#ifdef __linux__
    ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
#else
    static_cast<void>(fd);
    static_cast<void>(offset);
    static_cast<void>(length);
#endif
}
// The permissions of the file being replaced; none for a new file, which gets the usual
// ones (narrowed by the umask).
std::optional<int> ModeOf(const std::string& target) {
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        return static_cast<int>(info.st_mode & 07777);
    }
    return std::nullopt;
}
#endif

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A symbolic link named as the target (a settings file kept with the user's other settings,
// say) stays a link: the file it points to is the one replaced.
std::string ResolvedTarget(const std::string& target) {
    std::error_code error;
    const fs::path path = text::PathFromUtf8(target);
    if (!fs::is_symlink(fs::symlink_status(path, error))) {
        return target;
    }
    const fs::path real = fs::canonical(path, error);
    return error ? target : text::Utf8FromPath(real);
}

} // namespace

std::string RandomNamePart() {
    static std::atomic<unsigned> counter{0};
    static const unsigned seed = std::random_device{}();
    std::minstd_rand random(
        seed ^ (counter.fetch_add(1) * 2654435761u) ^
        static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::string part(6, 'a');
    for (char& c : part) {
        c = kTemporaryNameChars[random() % kTemporaryNameChars.size()];
    }
    return part;
}

std::string TemporaryNameBeside(const std::string& target) {
    const std::string folder = FolderOf(target);
    for (;;) {
        std::string name = folder + ".lum" + RandomNamePart() + ".part";
        std::error_code error;
        if (!fs::exists(fs::symlink_status(text::PathFromUtf8(name), error))) {
            return name;
        }
    }
}

bool SyncFileSystem(const std::string& folder, std::string& error) {
#ifdef _WIN32
    (void)folder;
    (void)error;
    return true; // each file's close hands it to the system, which has no call for the rest
#else
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    const bool synced = ::syncfs(fd) == 0;
    if (!synced) {
        error = std::strerror(errno != 0 ? errno : EIO);
    }
    ::close(fd);
    return synced;
#endif
}

bool SyncAndClose(int fd) {
    const int synced = SyncFile(fd);
    const int syncError = errno;
    const int closed = CloseFile(fd);
    if (synced != 0) {
        errno = syncError;
        return false;
    }
    return closed == 0;
}

AtomicFile::AtomicFile(std::string target, Flush flush)
    : target_(std::move(target))
    , flush_(flush) {}

AtomicFile::~AtomicFile() {
    Cancel();
}

bool AtomicFile::Fail(const std::string& step) {
    if (!failed_) {
        error_ = step + ": " + std::strerror(errno != 0 ? errno : EIO);
    }
    failed_ = true;
    return false;
}

bool AtomicFile::Open() {
    Cancel();
    failed_ = false;
    error_.clear();
    destination_ = ResolvedTarget(target_);
    const std::optional<int> mode = ModeOf(destination_);
    errno = 0;
    fd_ = CreateLockedTemporary(destination_, O_WRONLY, mode.value_or(kNewFileMode), temporary_);
#ifndef _WIN32
    if (fd_ >= 0 && (lockFd_ = DuplicateFile(fd_)) < 0) {
        const int error = errno;
        Cancel();
        errno = error;
    }
    if (fd_ >= 0 && mode) { // the umask does not narrow a replacement
        ::fchmod(fd_, static_cast<mode_t>(*mode));
    }
#endif
    if (fd_ >= 0) {
        return true;
    }
    temporary_.clear();
    const std::string folder = FolderOf(destination_);
    return Fail(i18n::Text("E701", {folder.empty() ? std::string(".") : folder}));
}

bool AtomicFile::Write(const void* data, std::size_t size) {
    if (failed_ || fd_ < 0) {
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        errno = 0;
        const long written = WriteSome(fd_, bytes, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            if (written == 0) {
                errno = ENOSPC;
            }
            return Fail(i18n::Text("E702"));
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
        written_ += written;
    }
    // A large file goes to the device step by step while it is being written.
    constexpr long long kWriteBackStep = 2 * 1024 * 1024;
    if (written_ - handedOver_ >= kWriteBackStep) {
        StartWriteBack(fd_, handedOver_, written_ - handedOver_);
        handedOver_ = written_;
    }
    return true;
}

bool AtomicFile::Commit() {
    if (failed_ || fd_ < 0) {
        if (!failed_) {
            errno = EBADF;
            Fail(i18n::Text("E703"));
        }
        Cancel();
        return false;
    }
    errno = 0;
    const int fd = fd_;
    fd_ = -1;
    if (flush_ == Flush::Later) {
        StartWriteBack(fd, handedOver_, 0);
    }
    if (flush_ == Flush::EachFile ? !SyncAndClose(fd) : CloseFile(fd) != 0) {
        Fail(i18n::Text("E704"));
        Cancel();
        return false;
    }
    // The file is renamed while its lock is still held, and so never taken for a leftover.
    std::error_code renamed;
    fs::rename(text::PathFromUtf8(temporary_), text::PathFromUtf8(destination_), renamed);
    if (renamed) {
        errno = renamed.value();
        Fail(i18n::Text("E705", {target_}));
        Cancel();
        return false;
    }
    temporary_.clear();
    ReleaseLock();
    return true;
}

void AtomicFile::ReleaseLock() {
    if (lockFd_ >= 0) {
        CloseFile(lockFd_);
        lockFd_ = -1;
    }
}

void AtomicFile::Cancel() {
    if (fd_ >= 0) {
        CloseFile(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        std::error_code ignored;
        fs::remove(text::PathFromUtf8(temporary_), ignored);
        temporary_.clear();
    }
    ReleaseLock(); // only once the file is gone
}

} // namespace io
