#include "core/io/ReservedTemporary.h"

#include "core/i18n/Texts.h"
#include "core/io/FileCalls.h"
#include "core/io/TemporaryLock.h"
#include "core/text/Utf8Path.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace io {
namespace {

namespace fs = std::filesystem;

std::string Reason(const std::string& step, int error) {
    return step + ": " + std::strerror(error != 0 ? error : EIO);
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

} // namespace

ReservedTemporary::ReservedTemporary(std::string target)
    : target_(std::move(target)) {}

ReservedTemporary::~ReservedTemporary() {
    Remove();
}

bool ReservedTemporary::Reserve() {
    Remove();
    error_.clear();
    errno = 0;
    fd_ = CreateLockedTemporary(target_, O_RDWR, kNewFileMode, path_);
#ifndef _WIN32
    if (fd_ >= 0 && (lockFd_ = DuplicateFile(fd_)) < 0) {
        const int error = errno;
        Remove();
        errno = error;
    }
#endif
    if (fd_ < 0) {
        error_ = Reason(i18n::Text("E701", {FolderOf(target_)}), errno);
        path_.clear();
        return false;
    }
    return true;
}

bool ReservedTemporary::Commit(bool sync) {
    if (fd_ < 0 || path_.empty()) {
        error_ = Reason(i18n::Text("E703"), EBADF);
        return false;
    }
    // The descriptor is closed before the rename, so that a device that fails to take the
    // file at its close (NFS) is reported; its second descriptor holds the lock on.
    errno = 0;
    const int fd = std::exchange(fd_, -1);
    const bool synced = !sync || SyncFile(fd) == 0;
    const int syncError = errno;
    const bool closed = CloseFile(fd) == 0;
    if (!synced || !closed) {
        error_ = Reason(i18n::Text("E704"), synced ? errno : syncError);
        Remove();
        return false;
    }
    // Renamed while the lock is held: no cleaning takes the file for a leftover on its way.
    std::error_code renamed;
    fs::rename(text::PathFromUtf8(path_), text::PathFromUtf8(target_), renamed);
    if (renamed) {
        error_ = Reason(i18n::Text("E705", {target_}), renamed.value());
        Remove();
        return false;
    }
    path_.clear();
    Close();
    return true;
}

void ReservedTemporary::Renamed() {
    path_.clear();
    Close();
}

void ReservedTemporary::Remove() {
#ifdef _WIN32
    Close(); // an open file cannot be removed here
#else
    if (fd_ >= 0) {
        CloseFile(std::exchange(fd_, -1)); // the lock stays with the second descriptor
    }
#endif
    if (!path_.empty()) {
        std::error_code ignored;
        fs::remove(text::PathFromUtf8(path_), ignored);
        path_.clear();
    }
    Close(); // only once the file is gone
}

void ReservedTemporary::Close() {
    for (int* fd : {&fd_, &lockFd_}) {
        if (*fd >= 0) {
            CloseFile(*fd);
            *fd = -1;
        }
    }
}

} // namespace io
