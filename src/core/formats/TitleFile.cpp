/*
 * Serves reads at any offset of a title file from one descriptor, optionally through a view made
 * of pieces. ReadAt maps the offset onto the view's pieces, ReadFile answers small reads from a
 * window of recent bytes, and ReadRaw fetches from the system. The window is kept in offsets of
 * the file, not of the view, so it stays valid when SetView changes the view. Reads alter the
 * window, so threads must not read through one object at the same time.
 */
#include "core/formats/TitleFile.h"

#include "core/io/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace formats {

namespace {

// Reads of up to this many bytes go through the window, which holds as many.
constexpr std::size_t kWindowBytes = 64 * 1024;
// The window starts at a multiple of this, so that reads a little before the last one hit it.
constexpr std::int64_t kWindowAlign = 4096;

} // namespace

TitleFile::~TitleFile() {
    if (fd_ >= 0) {
#ifdef _WIN32
        ::_close(fd_);
#else
        ::close(fd_);
#endif
    }
}

bool TitleFile::Open(const std::string& path, std::string& error) {
    fd_ = io::OpenRegularFile(path, error);
    if (fd_ < 0) {
        return false;
    }
    path_ = path;
#ifdef _WIN32
    size_ = ::_lseeki64(fd_, 0, SEEK_END);
#else
    size_ = ::lseek(fd_, 0, SEEK_END);
#endif
    // With a size of 0, ReadFile finds every offset at or past the end and reads nothing.
    if (size_ < 0) {
        size_ = 0;
    }
    return true;
}

std::int64_t TitleFile::ReadRaw(std::int64_t offset, char* destination, std::size_t count) const {
    std::size_t done = 0;
    while (done < count) {
#ifdef _WIN32
        if (::_lseeki64(fd_, offset + static_cast<std::int64_t>(done), SEEK_SET) < 0) {
            return -1;
        }
        // The count is capped because _read returns an int; the loop fetches the rest.
        const int got =
            ::_read(fd_, destination + done,
                    static_cast<unsigned>(std::min<std::size_t>(count - done, 1 << 30)));
#else
        const ssize_t got = ::pread(fd_, destination + done, count - done,
                                    static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
#endif
        if (got < 0) {
            // An interrupted call has moved nothing, so the same offset is tried again.
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
}

void TitleFile::SetView(std::vector<Piece> pieces) {
    view_ = std::move(pieces);
    viewSize_ = 0;
    for (const Piece& piece : view_) {
        viewSize_ += piece.own.empty() ? piece.length : static_cast<std::int64_t>(piece.own.size());
    }
}

std::int64_t TitleFile::ReadAt(std::int64_t offset, void* destination, std::size_t count) {
    if (fd_ < 0 || offset < 0) {
        return -1;
    }
    if (view_.empty()) {
        return ReadFile(offset, static_cast<char*>(destination), count);
    }
    auto* out = static_cast<char*>(destination);
    std::size_t done = 0;
    std::int64_t pieceStart = 0;
    // For pieces of 4 file bytes, 4 own bytes and 34 file bytes from offset 8, a read of 10 at
    // offset 2 takes 2 from the first, 4 from the second and 4 from the third.
    for (const Piece& piece : view_) {
        if (done == count) {
            break;
        }
        const std::int64_t length =
            piece.own.empty() ? piece.length : static_cast<std::int64_t>(piece.own.size());
        const std::int64_t at = offset + static_cast<std::int64_t>(done);
        if (at < pieceStart + length) {
            const std::int64_t into = at - pieceStart;
            const auto wanted = static_cast<std::size_t>(
                std::min<std::int64_t>(length - into, static_cast<std::int64_t>(count - done)));
            if (!piece.own.empty()) {
                std::memcpy(out + done, piece.own.data() + into, wanted);
            } else {
                const std::int64_t got = ReadFile(piece.fileOffset + into, out + done, wanted);
                if (got < 0) {
                    // Bytes already gathered from earlier pieces are returned rather than lost to
                    // the error.
                    return done > 0 ? static_cast<std::int64_t>(done) : -1;
                }
                if (static_cast<std::size_t>(got) < wanted) {
                    return static_cast<std::int64_t>(done) + got; // the file is shorter now
                }
            }
            done += wanted;
        }
        pieceStart += length;
    }
    return static_cast<std::int64_t>(done);
}

std::int64_t TitleFile::ReadFile(std::int64_t offset, char* out, std::size_t count) {
    if (offset >= size_ || count == 0) {
        return 0;
    }
    // Cut to the size found by Open, so bytes appended to the file later are not seen.
    count = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(count), size_ - offset));
    const std::int64_t windowEnd = windowStart_ + static_cast<std::int64_t>(windowSize_);
    if (offset >= windowStart_ && offset + static_cast<std::int64_t>(count) <= windowEnd) {
        std::memcpy(out, window_.get() + (offset - windowStart_), count);
        return static_cast<std::int64_t>(count);
    }
    // Larger reads bypass the window. The limit also ensures that a filled window covers the
    // request: at most 4095 bytes before the offset plus 32768 wanted stay below 65536.
    if (count > kWindowBytes / 2) {
        return ReadRaw(offset, out, count);
    }
    if (!window_) {
        window_ = std::make_unique_for_overwrite<char[]>(kWindowBytes);
    }
    // Offset 10000 gives a start of 8192, so a following read at 9000 is still a hit.
    const std::int64_t start = offset - offset % kWindowAlign;
    const std::int64_t got = ReadRaw(start, window_.get(), kWindowBytes);
    if (got < 0) {
        // The failed read may have overwritten part of the window, so its old contents must no
        // longer count as valid.
        windowSize_ = 0;
        return -1;
    }
    windowSize_ = static_cast<std::size_t>(got);
    windowStart_ = start;
    // If the file has shrunk since Open, the bytes read may end before the offset; this then gives
    // 0 instead of a negative count.
    const std::int64_t available = std::max<std::int64_t>(0, start + got - offset);
    const auto copied = static_cast<std::size_t>(
        std::min<std::int64_t>(available, static_cast<std::int64_t>(count)));
    std::memcpy(out, window_.get() + (offset - start), copied);
    return static_cast<std::int64_t>(copied);
}

} // namespace formats
