#include "core/io/Leftovers.h"

#include "core/i18n/Texts.h"
#include "core/io/TemporaryLock.h"
#include "core/text/Utf8Path.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace io {
namespace {

std::string Removed(const std::string& path) {
    return i18n::Text("E2621", {path});
}

std::string NotRemoved(const std::string& path, const std::string& reason) {
    return i18n::Text("E2622", {path, reason});
}

#ifndef _WIN32

// A descriptor closed when it goes.
struct Owned {
    int fd;
    ~Owned() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// The names in the folder open at dir that are the temporary files' names.
std::vector<std::string> TemporaryNames(int dir) {
    std::vector<std::string> names;
    const int listing = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
    DIR* entries = listing < 0 ? nullptr : ::fdopendir(listing);
    if (entries == nullptr) {
        if (listing >= 0) {
            ::close(listing);
        }
        return names;
    }
    while (const dirent* entry = ::readdir(entries)) {
        if (IsTemporaryName(entry->d_name)) {
            names.emplace_back(entry->d_name);
        }
    }
    ::closedir(entries);
    std::sort(names.begin(), names.end());
    return names;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens the file named in dir for its lock, without following a link or waiting on a FIFO.
int OpenForLock(int dir, const std::string& name, int access) {
    return ::openat(dir, name.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

#endif

} // namespace

std::vector<std::string> RemoveLeftovers(const std::string& folder) {
    std::vector<std::string> messages;
    const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
#ifdef _WIN32
    // A file that is open cannot be removed here: what goes is what nobody writes.
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator entries(text::PathFromUtf8(base.empty() ? "." : base), error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const std::string name = text::Utf8FromPath(entries->path().filename());
        std::error_code kind;
        if (!IsTemporaryName(name) || entries->is_symlink(kind) ||
            !entries->is_regular_file(kind)) {
            continue;
        }
        std::error_code removed;
        if (fs::remove(entries->path(), removed)) {
            messages.push_back(Removed(base + name));
        }
    }
#else
    const Owned dir{::open(base.empty() ? "." : base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd < 0) {
        return messages;
    }
    for (const std::string& name : TemporaryNames(dir.fd)) {
        const std::string path = base + name;
        struct stat named {};
        if (::fstatat(dir.fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(named.st_mode)) {
            continue; // gone already, or a link or folder of that name: not a leftover
        }
        Owned file{OpenForLock(dir.fd, name, O_RDONLY)};
        if (file.fd < 0 && (errno == EACCES || errno == EPERM)) {
            file.fd = OpenForLock(dir.fd, name, O_WRONLY);
        }
        if (file.fd < 0) {
            if (errno != ENOENT) {
                messages.push_back(NotRemoved(path, std::strerror(errno)));
            }
            continue;
        }
        LockState lock = TryLockExclusive(file.fd);
        if (lock == LockState::Unsupported && errno == EBADF) {
            // NFS locks a file exclusively only for a writer.
            const int writable = OpenForLock(dir.fd, name, O_WRONLY);
            if (writable >= 0) {
                ::close(file.fd);
                file.fd = writable;
                lock = TryLockExclusive(file.fd);
            }
        }
        if (lock == LockState::Held) {
            continue; // being written: no leftover
        }
        if (lock == LockState::Unsupported) {
            messages.push_back(NotRemoved(path, i18n::Text("E2623")));
            continue;
        }
        // With the lock taken, the name must still be the file that was locked: a writer that
        // held it until now may have renamed it over its target in the meantime.
        struct stat locked {};
        struct stat now {};
        if (::fstat(file.fd, &locked) != 0 || !S_ISREG(locked.st_mode) ||
            ::fstatat(dir.fd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
            !SameFile(locked, now)) {
            continue;
        }
        if (::unlinkat(dir.fd, name.c_str(), 0) == 0) {
            messages.push_back(Removed(path));
        } else if (errno != ENOENT) {
            messages.push_back(NotRemoved(path, std::strerror(errno)));
        }
    }
#endif
    return messages;
}

} // namespace io
