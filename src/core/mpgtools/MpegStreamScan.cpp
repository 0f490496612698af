#include "core/mpgtools/MpegStreamScan.h"

#include "core/mpgtools/MpegHeader.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

namespace mpgtools {
namespace {

constexpr std::uint32_t kSyncMask = 0xFFE00000;

std::uint32_t BigEndian32(const std::uint8_t* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

std::uint32_t ReadWord(AudioFileReader& file) {
    std::array<std::uint8_t, 4> bytes{};
    file.ReadExact(bytes.data(), bytes.size());
    return BigEndian32(bytes.data());
}

// Calls the message pump when about 50 ms have passed; looks at the clock only every few
// thousand bytes, so the byte loop stays cheap.
class PumpTimer {
public:
    explicit PumpTimer(const std::function<void()>& pump)
        : pump_(pump) {
        if (pump_) {
            last_ = std::chrono::steady_clock::now();
        }
    }

    void Step() {
        if (!pump_ || ++bytes_ % 4096 != 0) {
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now - last_ >= std::chrono::milliseconds(50)) {
            pump_();
            last_ = std::chrono::steady_clock::now();
        }
    }

private:
    const std::function<void()>& pump_;
    std::chrono::steady_clock::time_point last_;
    std::uint32_t bytes_ = 0;
};

// Slides a four-byte window forward one byte at a time until it holds a valid header or
// the file ends. Returns whether the window holds a valid header.
bool SearchHeader(AudioFileReader& file, TMPEGFileInfo& info, PumpTimer& timer) {
    std::uint32_t word = ReadWord(file);
    while (!DecodeHeader(word, info)) {
        // Words without the sync bits cannot decode; skip them without the full decode.
        do {
            std::uint8_t byte = 0;
            if (!file.NextByte(byte)) {
                return false;
            }
            word = (word << 8) | byte;
            timer.Step();
        } while ((word & kSyncMask) != kSyncMask);
    }
    return true;
}

// A Xing header in the first frame gives the frame count of a variable-bit-rate file. One
// without a frame count gives nothing to measure by and counts as none.
void ReadXingHeader(AudioFileReader& file, TMPEGFileInfo& info, std::int64_t firstFrameOffset) {
    file.Seek(std::int64_t{firstFrameOffset} + XingOffset(info.Version, info.Mode));
    std::array<std::uint8_t, 4> marker{};
    file.ReadExact(marker.data(), marker.size());
    if (std::memcmp(marker.data(), "Xing", 4) != 0) {
        return;
    }
    std::array<std::uint8_t, 116> block{};
    file.ReadExact(block.data(), block.size());
    const std::uint32_t flags = BigEndian32(block.data());
    const std::uint32_t frames = (flags & 1) != 0 ? BigEndian32(block.data() + 4) : 0;
    if (frames == 0) {
        return;
    }
    info.BitRate = -1;
    info.XingFrames = frames;
    const double seconds =
        static_cast<double>(SamplesPerFrame(info.Version, info.Layer)) / info.SampleRate * frames;
    info.Duration = static_cast<std::uint16_t>(
        std::min(std::nearbyint(seconds), double{std::numeric_limits<std::uint16_t>::max()}));
    info.FrameLength = static_cast<std::uint16_t>(
        std::min<std::int64_t>(file.Size() / frames, std::numeric_limits<std::uint16_t>::max()));
}

} // namespace

std::int64_t Id3v2TagEnd(AudioFileReader& file, std::int64_t at) {
    // "ID3", major and minor version (never 0xFF), flags, four size bytes of 7 bits each.
    std::array<std::uint8_t, 10> header{};
    if (at < 0 || file.Size() - at < static_cast<std::int64_t>(header.size())) {
        return at;
    }
    file.Seek(at);
    file.ReadExact(header.data(), header.size());
    file.Seek(at);
    if (std::memcmp(header.data(), "ID3", 3) != 0 || header[3] == 0xFF || header[4] == 0xFF ||
        (header[6] | header[7] | header[8] | header[9]) >= 0x80) {
        return at;
    }
    const std::int64_t size = (std::int64_t{header[6]} << 21) | (std::int64_t{header[7]} << 14) |
                              (std::int64_t{header[8]} << 7) | std::int64_t{header[9]};
    const bool hasFooter = (header[5] & 0x10) != 0;
    const std::int64_t end = at + 10 + size + (hasFooter ? 10 : 0);
    // A tag that claims more than the file holds is no tag of this file.
    return end <= file.Size() ? end : at;
}

std::int64_t AudioStart(AudioFileReader& file) {
    return Id3v2TagEnd(file, 0);
}

bool FindConfirmedFrame(AudioFileReader& file, TMPEGFileInfo& info, std::int64_t from,
                        std::int64_t& frameOffset, const std::function<void()>& pump) {
    PumpTimer timer(pump);
    file.Seek(from);
    for (;;) {
        const bool found = SearchHeader(file, info, timer);
        frameOffset = file.Position() - 4;
        const std::int64_t room =
            file.Size() - frameOffset - info.FrameLength + 2 * info.ProtectionBit;
        if (found && room > 0) {
            // Any valid header one frame further on confirms the candidate; its facts are
            // the ones kept.
            file.Seek(frameOffset + info.FrameLength);
            if (DecodeHeader(ReadWord(file), info)) {
                return true;
            }
            ResetKeepingFile(info);
            file.Seek(frameOffset + 1);
        } else {
            ResetKeepingFile(info);
            frameOffset = file.Size() + 1;
        }
        if (file.AtEnd()) {
            return false;
        }
    }
}

bool ScanStream(AudioFileReader& file, TMPEGFileInfo& info, std::int64_t& firstFrameOffset,
                const std::function<void()>& pump) {
    if (!FindConfirmedFrame(file, info, AudioStart(file), firstFrameOffset, pump)) {
        return false;
    }
    ReadXingHeader(file, info, firstFrameOffset);
    return true;
}

} // namespace mpgtools
