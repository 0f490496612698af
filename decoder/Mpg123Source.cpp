#include "Mpg123Source.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <string_view>
#include <vector>

#include <mpg123.h>

namespace mpegdll {
namespace {

// Bytes of MPEG audio in a file: its size without a leading ID3v2 and a trailing ID3v1 tag.
std::int64_t audioBytes(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error) {
        return 0;
    }
    std::ifstream in(path, std::ios::binary);
    auto bytes = static_cast<std::int64_t>(size) - id3v2Size(in);
    std::array<char, 3> tail{};
    if (size >= 128 && in.seekg(-128, std::ios::end) && in.read(tail.data(), tail.size()) &&
        std::string_view(tail.data(), tail.size()) == "TAG") {
        bytes -= 128;
    }
    return std::max<std::int64_t>(bytes, 0);
}

// Whether the first frame is a Xing, Info or VBRI header, which gives the exact length of the
// file. The first frame follows the ID3v2 tag, possibly after some junk.
bool hasLengthHeader(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(id3v2Size(in));
    std::vector<unsigned char> block(8192);
    in.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(block.size()));
    block.resize(static_cast<std::size_t>(in.gcount()));
    for (std::size_t at = 0; at + 4 <= block.size(); ++at) {
        const unsigned char b1 = block[at + 1];
        if (block[at] != 0xff || (b1 & 0xe0) != 0xe0 || (b1 & 0x18) == 0x08 || (b1 & 0x06) == 0) {
            continue;
        }
        const bool mpeg1 = (b1 & 0x18) == 0x18;
        const bool mono = (block[at + 3] & 0xc0) == 0xc0;
        // The Xing/Info tag follows the side information, whose size depends on both.
        const std::size_t side = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
        const auto tagAt = [&](std::size_t offset, std::string_view tag) {
            const std::size_t from = at + offset;
            return from + tag.size() <= block.size() &&
                   std::equal(tag.begin(), tag.end(), block.begin() + static_cast<long>(from));
        };
        return tagAt(4 + side, "Xing") || tagAt(4 + side, "Info") || tagAt(36, "VBRI");
    }
    return false;
}

} // namespace

std::unique_ptr<Mpg123Source> Mpg123Source::open(mpg123_handle* handle,
                                                 const std::filesystem::path& path) {
    if (mpg123_open(handle, path.c_str()) != MPG123_OK) {
        return nullptr;
    }
    // From here on the source closes the stream, also when the file turns out unreadable.
    std::unique_ptr<Mpg123Source> source(new Mpg123Source(handle));
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    mpg123_frameinfo info{};
    if (mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK ||
        mpg123_info(handle, &info) != MPG123_OK) {
        return nullptr;
    }
    // Without a Xing or Info header the length is an estimate from the file size; a scan of
    // all frames makes it exact (and seeking sample-accurate).
    const bool lengthHeader = hasLengthHeader(path);
    if (!lengthHeader && mpg123_scan(handle) != MPG123_OK) {
        return nullptr;
    }
    const off_t samples = mpg123_length(handle);
    if (samples <= 0) {
        return nullptr;
    }
    StreamFacts& facts = source->facts_;
    facts.rate = rate;
    facts.channels = channels;
    facts.layer = info.layer;
    facts.lengthSamples = samples;
    // Without a header the first frame cannot tell a CBR file from a VBR one: average then.
    if (lengthHeader && info.vbr == MPG123_CBR) {
        facts.bitrate = info.bitrate;
    } else {
        const double seconds = static_cast<double>(samples) / static_cast<double>(rate);
        facts.bitrate =
            static_cast<int>(static_cast<double>(audioBytes(path)) * 8.0 / seconds / 1000.0 + 0.5);
    }
    return source;
}

Mpg123Source::~Mpg123Source() {
    mpg123_close(handle_);
}

std::size_t Mpg123Source::blockBytes() const {
    return mpg123_outblock(handle_);
}

bool Mpg123Source::seek(std::int64_t sample) {
    return mpg123_seek(handle_, static_cast<off_t>(sample), SEEK_SET) >= 0;
}

AudioSource::Chunk Mpg123Source::read(unsigned char* buffer, std::size_t bytes) {
    std::size_t done = 0;
    const int result = mpg123_read(handle_, buffer, bytes, &done);
    switch (result) {
    case MPG123_OK:
        return {done, Status::More};
    case MPG123_DONE:
        return {done, Status::Done};
    case MPG123_NEW_FORMAT: {
        // The sink was started with the first format; a change midway cannot be played.
        long rate = 0;
        int channels = 0;
        int encoding = 0;
        mpg123_getformat(handle_, &rate, &channels, &encoding);
        const bool same = rate == facts_.rate && channels == facts_.channels;
        return {done, same ? Status::More : Status::Failed};
    }
    default:
        return {done, Status::Failed};
    }
}

} // namespace mpegdll
