/*
 * Reads a file through a window of bytes that moves along it. ReadExact, like NextByte, takes
 * bytes from buffer_ and calls Refill once they are used up; Seek only sets the position, so the
 * file is not touched until the next fill. All reading goes through ReadRaw, which has one form
 * for Windows and one for other systems and takes its own offset, so ReadAt can read elsewhere
 * without moving Position(). The first fill is set aside in head_ when the window leaves it.
 */
#include "core/mpgtools/AudioFileReader.h"

#include "core/i18n/Texts.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include "core/mpgtools/FileOffsets.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace mpgtools {
namespace {

constexpr std::size_t kFirstFill = 4096;
constexpr std::size_t kLaterFill = 64 * 1024;

// The buffers of the thread's last reader. Files are mostly read one after another (a folder
// of them, say): each reader takes the buffers its predecessor left instead of allocating.
struct SpareBuffers {
    ReadBytes buffer;
    ReadBytes head;
};
thread_local SpareBuffers spare;

} // namespace

// The swap leaves empty buffers behind, so a second reader alive on the same thread allocates its
// own.
AudioFileReader::AudioFileReader() {
    buffer_.swap(spare.buffer);
    head_.swap(spare.head);
}

AudioFileReader::~AudioFileReader() {
    Close();
    // Close has to come first: it empties both buffers but keeps their capacity. Otherwise the
    // next reader would take the old file's bytes for its own.
    spare.buffer.swap(buffer_);
    spare.head.swap(head_);
}

#ifdef _WIN32

int AudioFileReader::Open(const std::string& path) {
    Close();
    errno = 0;
    file_ = std::fopen(path.c_str(), "rb");
    if (file_ == nullptr) {
        return errno != 0 ? errno : EIO;
    }
    // The reader buffers for itself, so stdio need not hold a second copy.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    if (SeekTo(file_, 0, SEEK_END) != 0 || (size_ = Tell(file_)) < 0) {
        const int error = errno != 0 ? errno : EIO;
        Close();
        return error;
    }
    return 0;
}

bool AudioFileReader::IsOpen() const {
    return file_ != nullptr;
}

void AudioFileReader::CloseHandle() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

std::int64_t AudioFileReader::ReadRaw(std::int64_t offset, std::uint8_t* destination,
                                      std::size_t count) {
    if (SeekTo(file_, offset, SEEK_SET) != 0) {
        return -1;
    }
    const std::size_t got = std::fread(destination, 1, count, file_);
    // A short count is no error here; -1 is kept for a read that failed without giving a byte.
    return got == 0 && std::ferror(file_) ? -1 : static_cast<std::int64_t>(got);
}

#else

int AudioFileReader::Open(const std::string& path) {
    Close();
    // Opening a FIFO or a device would wait for a writer for ever: open without waiting and
    // refuse everything that is not a regular file before reading.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return errno;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return ENOENT;
    }
    // Set only after every check, so a failed Open leaves the reader closed with size 0.
    fd_ = fd;
    size_ = info.st_size;
    return 0;
}

bool AudioFileReader::IsOpen() const {
    return fd_ >= 0;
}

void AudioFileReader::CloseHandle() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

std::int64_t AudioFileReader::ReadRaw(std::int64_t offset, std::uint8_t* destination,
                                      std::size_t count) {
    for (;;) {
        const ssize_t got = ::pread(fd_, destination, count, static_cast<off_t>(offset));
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

#endif

std::int64_t AudioFileReader::ReadAt(std::int64_t offset, std::uint8_t* destination,
                                     std::size_t count) {
    // Bytes the reader holds (the file's start, the last ones read) are not read again.
    const auto held = [&](const ReadBytes& bytes, std::int64_t start) {
        // The whole range must lie in one buffer. With 4096 bytes held from offset 4096, 100 bytes
        // at 8000 are copied (3904 + 100 = 4004), but 100 at 8100 reach 4104 and are read from the
        // file.
        if (offset < start || offset - start + static_cast<std::int64_t>(count) >
                                  static_cast<std::int64_t>(bytes.size())) {
            return false;
        }
        std::memcpy(destination, bytes.data() + (offset - start), count);
        return true;
    };
    if (count > 0 && (held(buffer_, bufferStart_) || (!head_.empty() && held(head_, 0)))) {
        return static_cast<std::int64_t>(count);
    }
    return ReadRaw(offset, destination, count);
}

void AudioFileReader::Close() {
    CloseHandle();
    size_ = 0;
    buffer_.clear();
    head_.clear();
    bufferStart_ = 0;
    bufferPos_ = 0;
    refills_ = 0;
}

void AudioFileReader::Seek(std::int64_t position) {
    if (position < 0) {
        throw AudioReadError(i18n::Text("E611"));
    }
    // The position just past the buffer counts as inside: nothing is dropped, and refills_ goes on
    // counting, so the next fill is a large one.
    if (position >= bufferStart_ &&
        position <= bufferStart_ + static_cast<std::int64_t>(buffer_.size())) {
        bufferPos_ = static_cast<std::size_t>(position - bufferStart_);
        return;
    }
    KeepHead();
    buffer_.clear();
    bufferStart_ = position;
    bufferPos_ = 0;
    refills_ = 0;
}

void AudioFileReader::KeepHead() {
    // Tests the old bufferStart_, so callers must run this before they change it or the buffer.
    // Once head_ holds bytes, a later return to offset 0 does not replace them.
    if (head_.empty() && bufferStart_ == 0) {
        head_.swap(buffer_);
    }
}

std::string_view AudioFileReader::Head() const {
    // Until the window moves on, the head is still in buffer_. The swap in KeepHead moves the
    // storage without copying, so a view taken earlier lasts until Close.
    const ReadBytes& bytes = head_.empty() && bufferStart_ == 0 ? buffer_ : head_;
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool AudioFileReader::Refill() {
    const std::int64_t start = Position();
    if (!IsOpen() || start >= size_) {
        return false;
    }
    // In a file of 10000 bytes read from the start, the first fill takes 4096 and the second wants
    // 65536 but is cut to the 5904 left.
    const std::size_t wanted = refills_++ == 0 ? kFirstFill : kLaterFill;
    const auto count = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(wanted), size_ - start));
    KeepHead();
    buffer_.resize(count);
    const std::int64_t got = ReadRaw(start, buffer_.data(), count);
    if (got < 0) {
        const int error = errno;
        throw AudioReadError(i18n::Text("E612", {std::strerror(error)}));
    }
    buffer_.resize(static_cast<std::size_t>(got));
    bufferStart_ = start;
    bufferPos_ = 0;
    // No bytes, although size_ promised some, means the file has shrunk since Open; it is treated
    // as the end.
    return got > 0;
}

void AudioFileReader::ReadExact(void* destination, std::size_t count) {
    auto* out = static_cast<std::uint8_t*>(destination);
    while (count > 0) {
        // A request may span fills: 5000 bytes from the start take 4096, then 904. If the file
        // ends midway, the bytes already copied stay consumed.
        if (bufferPos_ == buffer_.size() && !Refill()) {
            throw AudioReadError(i18n::Text("E613"));
        }
        const std::size_t take = std::min(count, buffer_.size() - bufferPos_);
        std::memcpy(out, buffer_.data() + bufferPos_, take);
        bufferPos_ += take;
        out += take;
        count -= take;
    }
}

} // namespace mpgtools
