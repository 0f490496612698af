#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mpgtools {

// A read that could not deliver every byte asked for, or a failed seek.
class AudioReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Bytes read from a file: a vector that leaves new elements as they are, because the read
// fills them at once.
template <typename T>
struct ReadSpaceAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = ReadSpaceAllocator<U>;
    };
    ReadSpaceAllocator() = default;
    template <typename U>
    ReadSpaceAllocator(const ReadSpaceAllocator<U>&) noexcept {}
    template <typename U>
    void construct(U* at) noexcept {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};
using ReadBytes = std::vector<std::uint8_t, ReadSpaceAllocator<std::uint8_t>>;

// Reads an MP3 file through a buffer of its own. The frame search steps through the file
// one byte at a time; the buffer makes that a memory access. A fill after a jump is small,
// because what is read there is mostly a few bytes (the first frame after a short ID3v2 tag,
// a frame header, the ID3v1 tag); reading on from there fills more at a time. The file's
// first bytes stay at hand once read, for whoever reads the ID3v2 tag of the open file.
class AudioFileReader {
public:
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    AudioFileReader();
    ~AudioFileReader();

    // Opens an ordinary file for reading only, letting others read and write it meanwhile.
    // 0, or the system's error code; a folder or other non-file gives ENOENT, as a missing
    // file does.
    int Open(const std::string& path);
    bool IsOpen() const;
    void Close();

    std::int64_t Size() const { return size_; }
    std::int64_t Position() const { return bufferStart_ + static_cast<std::int64_t>(bufferPos_); }
    bool AtEnd() const { return Position() >= size_; }

    void Seek(std::int64_t position);
    // Throws AudioReadError when fewer than count bytes are left.
    void ReadExact(void* destination, std::size_t count);
    // The bytes from the file's start as far as its first fill read them; empty before that.
    std::string_view Head() const;
    // Reads up to count bytes at offset, past the buffer; the number read, or -1 on an error.
    std::int64_t ReadAt(std::int64_t offset, std::uint8_t* destination, std::size_t count);

    // The next byte, or false at the end of the file.
    bool NextByte(std::uint8_t& byte) {
        if (bufferPos_ == buffer_.size() && !Refill()) {
            return false;
        }
        byte = buffer_[bufferPos_++];
        return true;
    }

private:
    bool Refill();
    std::int64_t ReadRaw(std::int64_t offset, std::uint8_t* destination, std::size_t count);
    // Called before the buffer's bytes are given up.
    void KeepHead();
    void CloseHandle();

#ifdef _WIN32
    std::FILE* file_ = nullptr;
#else
    int fd_ = -1; // positioned reads need no seek of their own
#endif
    std::int64_t size_ = 0;
    ReadBytes buffer_;
    ReadBytes head_;               // the first fill, once the buffer has moved on
    std::int64_t bufferStart_ = 0; // file offset of buffer_[0]
    std::size_t bufferPos_ = 0;
    std::size_t refills_ = 0; // since the last jump
};

} // namespace mpgtools
