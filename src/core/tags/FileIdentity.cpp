/*
 * Copies metadata between files with system calls and resolves links. CopyIdentity stops at the
 * first failure, leaving the temporary partly changed, while both KeepTimes overloads ignore
 * errors.
 */
#include "core/tags/FileIdentity.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace tags {

bool CopyIdentity(int fd, const struct stat& info, const std::string& temporary) {
    // Owner first: chown can clear the set-user-ID and set-group-ID bits, which chmod then
    // restores.
    if (::chown(temporary.c_str(), info.st_uid, info.st_gid) != 0 ||
        ::chmod(temporary.c_str(), info.st_mode & 07777) != 0) {
        return false;
    }
    ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) {
        return errno == ENOTSUP; // a file system without attributes has none to keep
    }
    std::string names(static_cast<std::size_t>(size), '\0');
    size = ::flistxattr(fd, names.data(), names.size());
    if (size < 0) {
        return false;
    }
    // The list may have shrunk since its size was asked; a grown one fails above with ERANGE.
    names.resize(static_cast<std::size_t>(size));
    std::string value;
    // Each name ends in a NUL: for "user.a\0user.b\0", at goes 0, 7, 14 and stops at the size.
    for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
        const char* name = names.c_str() + at;
        ssize_t length = ::fgetxattr(fd, name, nullptr, 0);
        if (length >= 0) {
            value.resize(static_cast<std::size_t>(length));
            length = ::fgetxattr(fd, name, value.data(), value.size());
        }
        // An empty value (length 0) is still set; only a negative length is a failure.
        if (length < 0 || ::lsetxattr(temporary.c_str(), name, value.data(),
                                      static_cast<std::size_t>(length), 0) != 0) {
            return false;
        }
    }
    return true;
}

void KeepTimes(const std::string& path, const struct stat& info) {
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

void KeepTimes(int fd, const struct stat& info) {
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    ::futimens(fd, times);
}

std::string RealFile(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code failed;
    if (!fs::is_symlink(fs::symlink_status(path, failed))) {
        return path;
    }
    // Follows the whole chain of links; a dangling link or a loop sets failed, and the path comes
    // back unchanged.
    const fs::path real = fs::canonical(path, failed);
    return failed ? path : real.string();
}

} // namespace tags
