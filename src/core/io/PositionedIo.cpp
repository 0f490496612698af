/*
 * Loops around pread and pwrite that carry pointer, remaining size and offset forward after each
 * partial transfer; the descriptor's own file position is neither used nor moved.
 */
#include "core/io/PositionedIo.h"

#include <cerrno>

#include <sys/types.h>
#include <unistd.h>

namespace io {

bool ReadAt(int fd, char* data, std::size_t size, std::int64_t at) {
    while (size > 0) {
        const ssize_t got = ::pread(fd, data, size, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            if (got == 0) {
                errno = EIO; // the file is shorter than it should be, or got shorter
            }
            return false;
        }
        // With 100 bytes wanted at offset 50, a read of 60 leaves 40 to get at offset 110.
        data += got;
        size -= static_cast<std::size_t>(got);
        at += got;
    }
    return true;
}

bool WriteAt(int fd, const char* data, std::size_t size, std::int64_t at) {
    while (size > 0) {
        errno = 0;
        const ssize_t put = ::pwrite(fd, data, size, static_cast<off_t>(at));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            // A return of 0 sets no errno and could repeat for ever, so it ends the write.
            if (put == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        data += put;
        size -= static_cast<std::size_t>(put);
        at += put;
    }
    return true;
}

} // namespace io
