#include "core/mpgtools/AudioFileReader.h"

#include "core/mpgtools/FileOffsets.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace mpgtools {
namespace {

constexpr std::size_t kFirstFill = 4096;
constexpr std::size_t kLaterFill = 64 * 1024;

} // namespace

int AudioFileReader::Open(const std::string& path) {
    Close();
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return errno != 0 ? errno : EIO;
    }
    file_.reset(file);
    // Our own buffer does the buffering; the stream's would only copy twice.
    std::setvbuf(file, nullptr, _IONBF, 0);
    if (SeekTo(file, 0, SEEK_END) != 0 || (size_ = Tell(file)) < 0 ||
        SeekTo(file, 0, SEEK_SET) != 0) {
        const int error = errno != 0 ? errno : EIO;
        Close();
        return error;
    }
    return 0;
}

void AudioFileReader::Close() {
    file_.reset();
    size_ = 0;
    buffer_.clear();
    bufferStart_ = 0;
    bufferPos_ = 0;
    refills_ = 0;
}

void AudioFileReader::Seek(std::int64_t position) {
    if (position < 0) {
        throw AudioReadError("seek before the start of the file");
    }
    if (position >= bufferStart_ &&
        position <= bufferStart_ + static_cast<std::int64_t>(buffer_.size())) {
        bufferPos_ = static_cast<std::size_t>(position - bufferStart_);
        return;
    }
    buffer_.clear();
    bufferStart_ = position;
    bufferPos_ = 0;
}

bool AudioFileReader::Refill() {
    const std::int64_t start = Position();
    if (file_ == nullptr || start >= size_) {
        return false;
    }
    const std::size_t wanted = refills_++ == 0 ? kFirstFill : kLaterFill;
    const auto count = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(wanted), size_ - start));
    buffer_.resize(count);
    if (SeekTo(file_.get(), start, SEEK_SET) != 0) {
        throw AudioReadError("cannot seek in the file");
    }
    const std::size_t got = std::fread(buffer_.data(), 1, count, file_.get());
    buffer_.resize(got);
    bufferStart_ = start;
    bufferPos_ = 0;
    return got > 0;
}

void AudioFileReader::ReadExact(void* destination, std::size_t count) {
    auto* out = static_cast<std::uint8_t*>(destination);
    while (count > 0) {
        if (bufferPos_ == buffer_.size() && !Refill()) {
            throw AudioReadError("read past the end of the file");
        }
        const std::size_t take = std::min(count, buffer_.size() - bufferPos_);
        std::memcpy(out, buffer_.data() + bufferPos_, take);
        bufferPos_ += take;
        out += take;
        count -= take;
    }
}

} // namespace mpgtools
