// A shared library for LD_PRELOAD that makes file operations of a test's child process fail,
// so tests can show what a full disk, a failing device or a refused rename does to the files
// the program writes. It wraps the C library's write, rename, link, sync, close and open calls
// (and the stdio writes, whose internal system calls cannot be wrapped) and is driven by
// environment variables:
//
//   LUMORA_FAULT_OP     write | rename | link | fsync | close | open (fsync: also fdatasync
//                       and syncfs)
//   LUMORA_FAULT_PATH   only files whose full path holds this text count (default: all)
//   LUMORA_FAULT_BYTES  write only: the disk has this many bytes free for the matching files;
//                       a write past them is cut short, the next one fails (disk full)
//   LUMORA_FAULT_NTH    the Nth matching call and every later one fail (default 1)
//   LUMORA_FAULT_ERRNO  the error: a number or ENOSPC, EIO, EXDEV, EACCES, EROFS, EPERM
//                       (default ENOSPC for write and open, EIO for fsync and close, EXDEV
//                       for rename and link)
//   LUMORA_FAULT_LOG    a file that gets one line "op path" for every call that was failed,
//                       so a test can tell that its fault was really met
//
// Each process counts for itself; child processes inherit the variables and count anew.

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

enum class Op { None, Write, Rename, Link, Fsync, Close, Open };

struct Config {
    Op op = Op::None;
    const char* path = nullptr;
    bool budgeted = false;
    long long budget = 0; // bytes still free while budgeted
    long long nth = 1;
    long long seen = 0; // matching calls so far
    int error = 0;
    const char* log = nullptr;
};

std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}

template <typename Function>
Function Real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using WriteFn = ssize_t (*)(int, const void*, size_t);

int ErrorNamed(const char* text, int fallback) {
    if (text == nullptr || *text == '\0') {
        return fallback;
    }
    static const struct {
        const char* name;
        int value;
    } names[] = {{"ENOSPC", ENOSPC}, {"EIO", EIO},     {"EXDEV", EXDEV},
                 {"EACCES", EACCES}, {"EROFS", EROFS}, {"EPERM", EPERM}};
    for (const auto& entry : names) {
        if (std::strcmp(text, entry.name) == 0) {
            return entry.value;
        }
    }
    return std::atoi(text);
}

Config& Settings() {
    static Config config = [] {
        Config c;
        const char* op = std::getenv("LUMORA_FAULT_OP");
        const auto is = [op](const char* name) { return op != nullptr && !std::strcmp(op, name); };
        int fallback = 0;
        if (is("write")) {
            c.op = Op::Write;
            fallback = ENOSPC;
        } else if (is("rename")) {
            c.op = Op::Rename;
            fallback = EXDEV;
        } else if (is("link")) {
            c.op = Op::Link;
            fallback = EXDEV;
        } else if (is("fsync")) {
            c.op = Op::Fsync;
            fallback = EIO;
        } else if (is("close")) {
            c.op = Op::Close;
            fallback = EIO;
        } else if (is("open")) {
            c.op = Op::Open;
            fallback = ENOSPC;
        }
        c.path = std::getenv("LUMORA_FAULT_PATH");
        if (const char* bytes = std::getenv("LUMORA_FAULT_BYTES"); bytes && *bytes) {
            c.budgeted = true;
            c.budget = std::atoll(bytes);
        }
        if (const char* nth = std::getenv("LUMORA_FAULT_NTH"); nth && *nth) {
            c.nth = std::atoll(nth);
        }
        c.error = ErrorNamed(std::getenv("LUMORA_FAULT_ERRNO"), fallback);
        c.log = std::getenv("LUMORA_FAULT_LOG");
        return c;
    }();
    return config;
}

bool PathMatches(const char* path) {
    const Config& c = Settings();
    return c.path == nullptr || *c.path == '\0' || (path && std::strstr(path, c.path));
}

// The path an open descriptor names ("(deleted)" and all), or empty.
void PathOfFd(int fd, char* out, size_t size) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, out, size - 1);
    out[n > 0 ? n : 0] = '\0';
}

// A path as the kernel resolves it against dirfd; relative paths get the folder in front.
void PathAt(int dirfd, const char* path, char* out, size_t size) {
    if (path == nullptr) {
        out[0] = '\0';
        return;
    }
    if (path[0] == '/') {
        std::snprintf(out, size, "%s", path);
        return;
    }
    char dir[4096];
    if (dirfd == AT_FDCWD) {
        if (getcwd(dir, sizeof dir) == nullptr) {
            dir[0] = '\0';
        }
    } else {
        PathOfFd(dirfd, dir, sizeof dir);
    }
    std::snprintf(out, size, "%s/%s", dir, path);
}

void Log(const char* op, const char* path) {
    const Config& c = Settings();
    if (c.log == nullptr) {
        return;
    }
    static const auto realOpen = Real<int (*)(const char*, int, ...)>("open");
    static const auto realWrite = Real<WriteFn>("write");
    static const auto realClose = Real<int (*)(int)>("close");
    const int fd = realOpen(c.log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    char line[4200];
    const int n = std::snprintf(line, sizeof line, "%s %s\n", op, path);
    realWrite(fd, line, static_cast<size_t>(n < 0 ? 0 : n));
    realClose(fd);
}

// Whether a call of this kind on this path fails now (counted in order, the Nth and later).
bool Fails(Op op, const char* name, const char* path) {
    Config& c = Settings();
    if (c.op != op || !PathMatches(path)) {
        return false;
    }
    if (++c.seen < c.nth) {
        return false;
    }
    Log(name, path);
    return true;
}

// How many of size bytes a write to the descriptor may put on the disk; -1 with errno when
// none. Budgeted writes fill the disk; others fail on the Nth call.
ssize_t Allowed(int fd, size_t size) {
    Config& c = Settings();
    if (c.op != Op::Write) {
        return static_cast<ssize_t>(size);
    }
    char path[4096];
    PathOfFd(fd, path, sizeof path);
    if (!PathMatches(path)) {
        return static_cast<ssize_t>(size);
    }
    if (c.budgeted) {
        if (size == 0 || static_cast<long long>(size) <= c.budget) {
            c.budget -= static_cast<long long>(size);
            return static_cast<ssize_t>(size);
        }
        const long long left = c.budget;
        c.budget = 0;
        Log("write", path);
        if (left > 0) {
            return static_cast<ssize_t>(left);
        }
        errno = c.error;
        return -1;
    }
    if (Fails(Op::Write, "write", path)) {
        errno = c.error;
        return -1;
    }
    return static_cast<ssize_t>(size);
}

// Streams whose write was cut short: their later flushes fail as the disk is still full.
constexpr int kFailedStreams = 64;
FILE* failedStreams[kFailedStreams];

void MarkFailed(FILE* stream) {
    for (FILE*& slot : failedStreams) {
        if (slot == nullptr || slot == stream) {
            slot = stream;
            return;
        }
    }
}

bool TakeFailed(FILE* stream, bool forget) {
    for (FILE*& slot : failedStreams) {
        if (slot == stream && stream != nullptr) {
            if (forget) {
                slot = nullptr;
            }
            return true;
        }
    }
    return false;
}

bool FdFails(Op op, const char* name, int fd) {
    if (Settings().op != op) {
        return false;
    }
    char path[4096];
    PathOfFd(fd, path, sizeof path);
    return Fails(op, name, path);
}

bool PathFails(Op op, const char* name, int dirfd, const char* path) {
    if (Settings().op != op) {
        return false;
    }
    char full[4096];
    PathAt(dirfd, path, full, sizeof full);
    return Fails(op, name, full);
}

bool PairFails(Op op, const char* name, int fromDir, const char* from, int toDir, const char* to) {
    if (Settings().op != op) {
        return false;
    }
    char a[4096];
    char b[4096];
    PathAt(fromDir, from, a, sizeof a);
    PathAt(toDir, to, b, sizeof b);
    char both[8200];
    std::snprintf(both, sizeof both, "%s -> %s", a, b);
    return Fails(op, name, both);
}

bool OpensForWriting(int flags) {
    return (flags & (O_WRONLY | O_RDWR)) != 0 || (flags & O_CREAT) != 0;
}

int ModeOf(int flags, va_list args) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, int) : 0;
}

} // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
    static const auto real = Real<WriteFn>("write");
    std::lock_guard<std::mutex> guard(Lock());
    const ssize_t allowed = Allowed(fd, size);
    return allowed < 0 ? -1 : real(fd, data, static_cast<size_t>(allowed));
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    static const auto real = Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    std::lock_guard<std::mutex> guard(Lock());
    const ssize_t allowed = Allowed(fd, size);
    return allowed < 0 ? -1 : real(fd, data, static_cast<size_t>(allowed), offset);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset) {
    static const auto real = Real<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    std::lock_guard<std::mutex> guard(Lock());
    const ssize_t allowed = Allowed(fd, size);
    return allowed < 0 ? -1 : real(fd, data, static_cast<size_t>(allowed), offset);
}

ssize_t writev(int fd, const struct iovec* vector, int count) {
    static const auto real = Real<ssize_t (*)(int, const struct iovec*, int)>("writev");
    std::lock_guard<std::mutex> guard(Lock());
    size_t total = 0;
    for (int i = 0; i < count; ++i) {
        total += vector[i].iov_len;
    }
    const ssize_t allowed = Allowed(fd, total);
    if (allowed < 0) {
        return -1;
    }
    if (static_cast<size_t>(allowed) == total) {
        return real(fd, vector, count);
    }
    // Cut short: as much of the vector as the disk takes.
    static const auto realWrite = Real<WriteFn>("write");
    ssize_t written = 0;
    for (int i = 0; i < count && written < allowed; ++i) {
        const size_t part = std::min(vector[i].iov_len, static_cast<size_t>(allowed - written));
        const ssize_t n = realWrite(fd, vector[i].iov_base, part);
        if (n <= 0) {
            break;
        }
        written += n;
    }
    return written;
}

ssize_t sendfile(int out, int in, off_t* offset, size_t size) {
    static const auto real = Real<ssize_t (*)(int, int, off_t*, size_t)>("sendfile");
    std::lock_guard<std::mutex> guard(Lock());
    const ssize_t allowed = Allowed(out, size);
    return allowed < 0 ? -1 : real(out, in, offset, static_cast<size_t>(allowed));
}

ssize_t sendfile64(int out, int in, off64_t* offset, size_t size) {
    static const auto real = Real<ssize_t (*)(int, int, off64_t*, size_t)>("sendfile64");
    std::lock_guard<std::mutex> guard(Lock());
    const ssize_t allowed = Allowed(out, size);
    return allowed < 0 ? -1 : real(out, in, offset, static_cast<size_t>(allowed));
}

ssize_t copy_file_range(int in, off64_t* inOffset, int out, off64_t* outOffset, size_t size,
                        unsigned int flags) {
    static const auto real =
        Real<ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned int)>("copy_file_range");
    std::lock_guard<std::mutex> guard(Lock());
    const ssize_t allowed = Allowed(out, size);
    return allowed < 0 ? -1
                       : real(in, inOffset, out, outOffset, static_cast<size_t>(allowed), flags);
}

// Stdio writes through system calls of its own, so its writes are counted here.
size_t fwrite(const void* data, size_t size, size_t count, FILE* stream) {
    static const auto real = Real<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite");
    static const auto realFlush = Real<int (*)(FILE*)>("fflush");
    std::unique_lock<std::mutex> guard(Lock());
    const size_t bytes = size * count;
    const ssize_t allowed = Allowed(fileno(stream), bytes);
    if (allowed >= 0 && static_cast<size_t>(allowed) == bytes) {
        guard.unlock();
        return real(data, size, count, stream);
    }
    // The disk takes the part that fits, then refuses.
    const int error = allowed < 0 ? errno : Settings().error;
    size_t done = 0;
    if (allowed > 0 && size > 0) {
        done = real(data, 1, static_cast<size_t>(allowed), stream) / size;
        realFlush(stream);
    }
    MarkFailed(stream);
    errno = error;
    return done;
}

int fflush(FILE* stream) {
    static const auto real = Real<int (*)(FILE*)>("fflush");
    const int result = real(stream);
    std::lock_guard<std::mutex> guard(Lock());
    if (TakeFailed(stream, false)) {
        errno = Settings().error;
        return EOF;
    }
    return result;
}

int fclose(FILE* stream) {
    static const auto real = Real<int (*)(FILE*)>("fclose");
    std::unique_lock<std::mutex> guard(Lock());
    const bool failed = TakeFailed(stream, true);
    const bool closeFails = FdFails(Op::Close, "close", fileno(stream));
    guard.unlock();
    const int result = real(stream);
    if (failed || closeFails) {
        errno = Settings().error;
        return EOF;
    }
    return result;
}

// Stdio opens through system calls of its own, so its opens for writing are counted here.
FILE* fopen(const char* path, const char* mode) {
    static const auto real = Real<FILE* (*)(const char*, const char*)>("fopen");
    if (std::strpbrk(mode, "wa+") != nullptr) {
        std::lock_guard<std::mutex> guard(Lock());
        if (PathFails(Op::Open, "open", AT_FDCWD, path)) {
            errno = Settings().error;
            return nullptr;
        }
    }
    return real(path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
    static const auto real = Real<FILE* (*)(const char*, const char*)>("fopen64");
    if (std::strpbrk(mode, "wa+") != nullptr) {
        std::lock_guard<std::mutex> guard(Lock());
        if (PathFails(Op::Open, "open", AT_FDCWD, path)) {
            errno = Settings().error;
            return nullptr;
        }
    }
    return real(path, mode);
}

int rename(const char* from, const char* to) {
    static const auto real = Real<int (*)(const char*, const char*)>("rename");
    {
        std::lock_guard<std::mutex> guard(Lock());
        if (PairFails(Op::Rename, "rename", AT_FDCWD, from, AT_FDCWD, to)) {
            errno = Settings().error;
            return -1;
        }
    }
    return real(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
    static const auto real = Real<int (*)(int, const char*, int, const char*)>("renameat");
    {
        std::lock_guard<std::mutex> guard(Lock());
        if (PairFails(Op::Rename, "rename", fromDir, from, toDir, to)) {
            errno = Settings().error;
            return -1;
        }
    }
    return real(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
    static const auto real =
        Real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    {
        std::lock_guard<std::mutex> guard(Lock());
        if (PairFails(Op::Rename, "rename", fromDir, from, toDir, to)) {
            errno = Settings().error;
            return -1;
        }
    }
    return real(fromDir, from, toDir, to, flags);
}

int link(const char* from, const char* to) {
    static const auto real = Real<int (*)(const char*, const char*)>("link");
    {
        std::lock_guard<std::mutex> guard(Lock());
        if (PairFails(Op::Link, "link", AT_FDCWD, from, AT_FDCWD, to)) {
            errno = Settings().error;
            return -1;
        }
    }
    return real(from, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    static const auto real = Real<int (*)(int, const char*, int, const char*, int)>("linkat");
    {
        std::lock_guard<std::mutex> guard(Lock());
        if (PairFails(Op::Link, "link", fromDir, from, toDir, to)) {
            errno = Settings().error;
            return -1;
        }
    }
    return real(fromDir, from, toDir, to, flags);
}

int fsync(int fd) {
    static const auto real = Real<int (*)(int)>("fsync");
    {
        std::lock_guard<std::mutex> guard(Lock());
        if (FdFails(Op::Fsync, "fsync", fd)) {
            errno = Settings().error;
            return -1;
        }
    }
    return real(fd);
}

// The flush of a whole file system names its folder, with a "/" at its end as a folder's
// path has in LUMORA_FAULT_PATH.
int syncfs(int fd) {
    static const auto real = Real<int (*)(int)>("syncfs");
    {
        std::lock_guard<std::mutex> guard(Lock());
        if (Settings().op == Op::Fsync) {
            char path[4096];
            PathOfFd(fd, path, sizeof path - 1);
            std::strcat(path, "/");
            if (Fails(Op::Fsync, "syncfs", path)) {
                errno = Settings().error;
                return -1;
            }
        }
    }
    return real(fd);
}

int fdatasync(int fd) {
    static const auto real = Real<int (*)(int)>("fdatasync");
    {
        std::lock_guard<std::mutex> guard(Lock());
        if (FdFails(Op::Fsync, "fsync", fd)) {
            errno = Settings().error;
            return -1;
        }
    }
    return real(fd);
}

// A failing close still closes the descriptor, as the kernel does.
int close(int fd) {
    static const auto real = Real<int (*)(int)>("close");
    bool fails = false;
    {
        std::lock_guard<std::mutex> guard(Lock());
        fails = FdFails(Op::Close, "close", fd);
    }
    const int result = real(fd);
    if (fails) {
        errno = Settings().error;
        return -1;
    }
    return result;
}

int open(const char* path, int flags, ...) {
    static const auto real = Real<int (*)(const char*, int, ...)>("open");
    va_list args;
    va_start(args, flags);
    const int mode = ModeOf(flags, args);
    va_end(args);
    if (OpensForWriting(flags)) {
        std::lock_guard<std::mutex> guard(Lock());
        if (PathFails(Op::Open, "open", AT_FDCWD, path)) {
            errno = Settings().error;
            return -1;
        }
    }
    return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    static const auto real = Real<int (*)(const char*, int, ...)>("open64");
    va_list args;
    va_start(args, flags);
    const int mode = ModeOf(flags, args);
    va_end(args);
    if (OpensForWriting(flags)) {
        std::lock_guard<std::mutex> guard(Lock());
        if (PathFails(Op::Open, "open", AT_FDCWD, path)) {
            errno = Settings().error;
            return -1;
        }
    }
    return real(path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
    static const auto real = Real<int (*)(int, const char*, int, ...)>("openat");
    va_list args;
    va_start(args, flags);
    const int mode = ModeOf(flags, args);
    va_end(args);
    if (OpensForWriting(flags)) {
        std::lock_guard<std::mutex> guard(Lock());
        if (PathFails(Op::Open, "open", dirfd, path)) {
            errno = Settings().error;
            return -1;
        }
    }
    return real(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
    static const auto real = Real<int (*)(int, const char*, int, ...)>("openat64");
    va_list args;
    va_start(args, flags);
    const int mode = ModeOf(flags, args);
    va_end(args);
    if (OpensForWriting(flags)) {
        std::lock_guard<std::mutex> guard(Lock());
        if (PathFails(Op::Open, "open", dirfd, path)) {
            errno = Settings().error;
            return -1;
        }
    }
    return real(dirfd, path, flags, mode);
}

} // extern "C"
