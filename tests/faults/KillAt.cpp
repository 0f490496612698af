// A shared library for LD_PRELOAD that kills its process with SIGKILL at one step of writing
// a file, so tests can show what a process killed at that moment leaves behind. The steps are
// the calls that change the files whose path holds LUMORA_KILL_PATH: opening for writing,
// writing, syncing, closing, renaming, truncating, removing and changing the permissions.
// Driven by
//
//   LUMORA_KILL_AT    the number of the step to kill at (1 is the first)
//   LUMORA_KILL_WHEN  before | after | during: the process dies just before that call, just
//                     after it, or (a write) half-way through it, as a process killed during
//                     a large write leaves the first part written; during any other call it
//                     dies before it

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

template <typename Function>
Function Real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

struct Config {
    const char* path = nullptr;
    long long at = 0;
    bool after = false;
    bool during = false;
    long long seen = 0;
};

Config& Settings() {
    static Config config = [] {
        Config c;
        c.path = std::getenv("LUMORA_KILL_PATH");
        if (const char* at = std::getenv("LUMORA_KILL_AT")) {
            c.at = std::atoll(at);
        }
        const char* when = std::getenv("LUMORA_KILL_WHEN");
        c.after = when != nullptr && std::strcmp(when, "after") == 0;
        c.during = when != nullptr && std::strcmp(when, "during") == 0;
        return c;
    }();
    return config;
}

bool Matches(const char* path) {
    const Config& c = Settings();
    return c.path != nullptr && path != nullptr && std::strstr(path, c.path) != nullptr;
}

bool FdMatches(int fd) {
    char link[64];
    char path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    path[n > 0 ? n : 0] = '\0';
    return Matches(path);
}

// Counts a step; true when the process dies at it.
bool DiesAt(bool matches) {
    Config& c = Settings();
    return matches && ++c.seen == c.at;
}

void Die() {
    raise(SIGKILL);
}

// Runs the call, dying before or after it when this is the step.
template <typename Call>
auto Step(bool matches, Call call) {
    const bool dies = DiesAt(matches);
    if (dies && !Settings().after) {
        Die();
    }
    const auto result = call();
    if (dies) {
        Die();
    }
    return result;
}

// A write that dies at its step when killed during it: only its first half reaches the file.
template <typename Call>
ssize_t WriteStep(bool matches, size_t size, Call call) {
    const bool dies = DiesAt(matches);
    if (dies && Settings().during) {
        if (size / 2 > 0) {
            call(size / 2);
        }
        Die();
    }
    if (dies && !Settings().after) {
        Die();
    }
    const ssize_t result = call(size);
    if (dies) {
        Die();
    }
    return result;
}

bool OpensForWriting(int flags) {
    return (flags & (O_WRONLY | O_RDWR)) != 0 || (flags & O_CREAT) != 0;
}

int ModeOf(int flags, va_list args) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, int) : 0;
}

// A relative path is taken as it stands: the tests name their files by full path.
int OpenAt(int dirfd, const char* path, int flags, int mode) {
    static const auto realOpenat = Real<int (*)(int, const char*, int, ...)>("openat");
    return Step(OpensForWriting(flags) && Matches(path),
                [&] { return realOpenat(dirfd, path, flags, mode); });
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int mode = ModeOf(flags, args);
    va_end(args);
    return OpenAt(AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int mode = ModeOf(flags, args);
    va_end(args);
    return OpenAt(AT_FDCWD, path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int mode = ModeOf(flags, args);
    va_end(args);
    return OpenAt(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int mode = ModeOf(flags, args);
    va_end(args);
    return OpenAt(dirfd, path, flags, mode);
}

ssize_t write(int fd, const void* data, size_t size) {
    static const auto real = Real<ssize_t (*)(int, const void*, size_t)>("write");
    return WriteStep(FdMatches(fd), size, [&](size_t part) { return real(fd, data, part); });
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    static const auto real = Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    return WriteStep(FdMatches(fd), size,
                     [&](size_t part) { return real(fd, data, part, offset); });
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset) {
    static const auto real = Real<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    return WriteStep(FdMatches(fd), size,
                     [&](size_t part) { return real(fd, data, part, offset); });
}

int ftruncate(int fd, off_t length) {
    static const auto real = Real<int (*)(int, off_t)>("ftruncate");
    return Step(FdMatches(fd), [&] { return real(fd, length); });
}

int ftruncate64(int fd, off64_t length) {
    static const auto real = Real<int (*)(int, off64_t)>("ftruncate64");
    return Step(FdMatches(fd), [&] { return real(fd, length); });
}

int unlink(const char* path) {
    static const auto real = Real<int (*)(const char*)>("unlink");
    return Step(Matches(path), [&] { return real(path); });
}

int unlinkat(int dirfd, const char* path, int flags) {
    static const auto real = Real<int (*)(int, const char*, int)>("unlinkat");
    return Step(Matches(path), [&] { return real(dirfd, path, flags); });
}

int fsync(int fd) {
    static const auto real = Real<int (*)(int)>("fsync");
    return Step(FdMatches(fd), [&] { return real(fd); });
}

int fdatasync(int fd) {
    static const auto real = Real<int (*)(int)>("fdatasync");
    return Step(FdMatches(fd), [&] { return real(fd); });
}

int fchmod(int fd, mode_t mode) {
    static const auto real = Real<int (*)(int, mode_t)>("fchmod");
    return Step(FdMatches(fd), [&] { return real(fd, mode); });
}

int close(int fd) {
    static const auto real = Real<int (*)(int)>("close");
    return Step(FdMatches(fd), [&] { return real(fd); });
}

int rename(const char* from, const char* to) {
    static const auto real = Real<int (*)(const char*, const char*)>("rename");
    return Step(Matches(from) || Matches(to), [&] { return real(from, to); });
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
    static const auto real = Real<int (*)(int, const char*, int, const char*)>("renameat");
    return Step(Matches(from) || Matches(to), [&] { return real(fromDir, from, toDir, to); });
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
    static const auto real =
        Real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    return Step(Matches(from) || Matches(to),
                [&] { return real(fromDir, from, toDir, to, flags); });
}

} // extern "C"
