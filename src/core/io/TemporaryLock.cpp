#include "core/io/TemporaryLock.h"

#include "core/io/AtomicFile.h"
#include "core/text/Utf8Path.h"

#include <cerrno>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace io {

bool IsTemporaryName(std::string_view name) {
    constexpr std::string_view kStart = ".lum";
    constexpr std::string_view kEnd = ".part";
    constexpr std::size_t kRandom = 6;
    if (name.size() != kStart.size() + kRandom + kEnd.size() ||
        name.substr(0, kStart.size()) != kStart || name.substr(kStart.size() + kRandom) != kEnd) {
        return false;
    }
    return name.substr(kStart.size(), kRandom).find_first_not_of(kTemporaryNameChars) ==
           std::string_view::npos;
}

#ifdef _WIN32

// A file open here cannot be removed by anyone else: the system itself holds it.
LockState TryLockExclusive(int) {
    return LockState::Unsupported;
}

int CreateLockedTemporary(const std::string& target, int access, int mode, std::string& path) {
    for (int tries = 0; tries < 100; ++tries) {
        path = TemporaryNameBeside(target);
        errno = 0;
        const int fd = ::_wopen(text::PathFromUtf8(path).c_str(),
                                access | _O_CREAT | _O_EXCL | _O_BINARY, mode);
        if (fd >= 0) {
            return fd;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    path.clear();
    return -1;
}

#else

LockState TryLockExclusive(int fd) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            return LockState::Taken;
        }
        if (errno != EINTR) {
            return errno == EWOULDBLOCK ? LockState::Held : LockState::Unsupported;
        }
    }
}

namespace {

// The path still names the open file: nobody removed it between its creation and its lock.
bool StillNamed(int fd, const std::string& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

} // namespace

int CreateLockedTemporary(const std::string& target, int access, int mode, std::string& path) {
    int error = 0;
    for (int tries = 0; tries < 100; ++tries) {
        path = TemporaryNameBeside(target);
        errno = 0;
        const int fd = ::open(path.c_str(), access | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            error = errno;
            if (error != EEXIST) {
                break;
            }
            continue;
        }
        const LockState lock = TryLockExclusive(fd);
        if (lock == LockState::Unsupported || (lock == LockState::Taken && StillNamed(fd, path))) {
            return fd;
        }
        // A run cleaning the folder took the new file for a leftover in the moment before it
        // was locked, and removes it: another name.
        ::close(fd);
        error = EEXIST;
    }
    path.clear();
    errno = error != 0 ? error : EEXIST;
    return -1;
}

#endif

} // namespace io
