#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace formats {

// An audio file of a format other than MP3, opened once for everything a load reads of it:
// FFmpeg's demuxer and TagLib both read through this object, from one descriptor, and the
// header bytes that both ask for come from one read of the disk. A symbolic link is read as
// the file it leads to.
//
// The readers may be given a view of the file instead of the file itself: pieces of it, in
// order, with bytes of the program's own between them. That is how a load keeps them from
// reading the pictures embedded in the headers (see LeaveOutPictures), which are most of a
// shop's file header and which both would otherwise read whole.
class TitleFile {
public:
    // A piece of the view: length bytes of the file from fileOffset, or, when own is not
    // empty, those bytes.
    struct Piece {
        std::int64_t fileOffset = 0;
        std::int64_t length = 0;
        std::string own;
    };

    TitleFile() = default;
    ~TitleFile();
    TitleFile(const TitleFile&) = delete;
    TitleFile& operator=(const TitleFile&) = delete;

    // Opens the ordinary file at path for reading; false, with the reason, when it is none or
    // cannot be opened.
    bool Open(const std::string& path, std::string& error);
    bool IsOpen() const { return fd_ >= 0; }

    const std::string& Path() const { return path_; }
    // The size of the file, or of the view when one is set.
    std::int64_t Size() const { return view_.empty() ? size_ : viewSize_; }
    std::int64_t FileSize() const { return size_; }

    // Reads up to count bytes at offset of the file, or of the view when one is set, into
    // destination: the number read, 0 at the end, -1 when the system fails the read.
    std::int64_t ReadAt(std::int64_t offset, void* destination, std::size_t count);

    // Sets the view the reads see from now on; none clears it.
    void SetView(std::vector<Piece> pieces);
    bool HasView() const { return !view_.empty(); }

private:
    std::int64_t ReadFile(std::int64_t offset, char* destination, std::size_t count);
    std::int64_t ReadRaw(std::int64_t offset, char* destination, std::size_t count) const;

    int fd_ = -1;
    std::string path_;
    std::int64_t size_ = 0;
    // The bytes read last: the readers step through the headers in small reads, most of them
    // in the same few kilobytes.
    std::unique_ptr<char[]> window_;
    std::size_t windowSize_ = 0;
    std::int64_t windowStart_ = 0;
    std::vector<Piece> view_;
    std::int64_t viewSize_ = 0;
};

} // namespace formats
