#pragma once

// The few calls on an open file that differ between the platforms, for the writers of
// temporary files (AtomicFile, ReservedTemporary).
#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace io {

#ifdef _WIN32
inline constexpr int kNewFileMode = _S_IREAD | _S_IWRITE;
inline int SyncFile(int fd) {
    return ::_commit(fd);
}
inline int CloseFile(int fd) {
    return ::_close(fd);
}
#else
// A new file gets the usual permissions, narrowed by the umask.
inline constexpr int kNewFileMode = 0666;
inline int SyncFile(int fd) {
    return ::fsync(fd);
}
inline int CloseFile(int fd) {
    return ::close(fd);
}
// A second descriptor of the same open file, which holds its lock while the first is closed.
inline int DuplicateFile(int fd) {
    return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}
#endif

} // namespace io
