#include "video/Mp3Frames.h"

#include "core/i18n/Texts.h"
#include "core/io/RegularFile.h"
#include "core/mpgtools/AudioFileReader.h"
#include "core/mpgtools/Id3v1Tag.h"
#include "core/mpgtools/MpegHeader.h"
#include "core/mpgtools/MpegStreamScan.h"

#include <cstring>
#include <limits>
#include <optional>

namespace video {
namespace {

// Larger MP3 files than this are no title of a collection.
constexpr std::int64_t kMaxFileBytes = std::int64_t{2} << 30;

std::uint32_t WordAt(const std::string& bytes, std::size_t offset) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + offset);
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
           std::uint32_t{b[3]};
}

bool HasMarker(const std::string& bytes, std::size_t offset, const char* marker) {
    return offset + 4 <= bytes.size() && std::memcmp(bytes.data() + offset, marker, 4) == 0;
}

// A Xing, Info (the same from a constant-bit-rate encoder) or VBRI header fills the first
// frame with the stream's totals; it holds no audio, and a decoder plays it as a gap.
bool IsHeaderFrame(const std::string& bytes, const Mp3Frame& frame, const TMPEGFileInfo& info) {
    const std::size_t xing = frame.offset + mpgtools::XingOffset(info.Version, info.Mode);
    constexpr std::size_t kVbriOffset = 36;
    return HasMarker(bytes, xing, "Xing") || HasMarker(bytes, xing, "Info") ||
           HasMarker(bytes, frame.offset + kVbriOffset, "VBRI");
}

int ChannelsOf(int mode) {
    return mode == 3 ? 1 : 2;
}

} // namespace

bool ReadMp3Frames(const std::string& path, Mp3Stream& stream, std::string& error) {
    stream = Mp3Stream{};
    std::string reason;
    std::optional<std::string> bytes = io::ReadRegularFile(path, kMaxFileBytes, reason);
    if (!bytes) {
        error = i18n::Text("E2302", {path, reason});
        return false;
    }
    stream.bytes = std::move(*bytes);
    const std::string& data = stream.bytes;

    // The first frame is the one the program's analysis accepts (after an ID3v2 tag, past junk).
    mpgtools::AudioFileReader reader;
    if (const int code = reader.Open(path); code != 0) {
        error = i18n::Text("E2302", {path, std::strerror(code)});
        return false;
    }
    TMPEGFileInfo info;
    info.FileLength = static_cast<std::int32_t>(
        std::min<std::int64_t>(reader.Size(), std::numeric_limits<std::int32_t>::max()));
    std::int64_t first = 0;
    bool found = false;
    try {
        found = mpgtools::ScanStream(reader, info, first, {});
    } catch (const mpgtools::AudioReadError&) {
        found = false;
    }
    const std::int64_t size = reader.Size();
    reader.Close();
    if (!found || size != static_cast<std::int64_t>(data.size())) {
        error = i18n::Text("E2303", {path});
        return false;
    }

    // The audio ends before an ID3v1 tag; the frames run on from the first one as long as each
    // header is valid, of the same stream and its frame ends within the audio. What follows
    // (junk, a cut last frame) is no audio.
    std::size_t end = data.size();
    if (end >= mpgtools::kTagSize &&
        mpgtools::IsTagBlock(std::string_view(data).substr(end - mpgtools::kTagSize))) {
        end -= mpgtools::kTagSize;
    }
    TMPEGFileInfo frame;
    frame.FileLength = info.FileLength;
    std::size_t at = static_cast<std::size_t>(first);
    while (at + 4 <= end && mpgtools::DecodeHeader(WordAt(data, at), frame)) {
        if (stream.frames.empty()) {
            stream.version = frame.Version;
            stream.layer = frame.Layer;
            stream.sampleRate = frame.SampleRate;
            stream.channels = ChannelsOf(frame.Mode);
        } else if (frame.Version != stream.version || frame.Layer != stream.layer ||
                   frame.SampleRate != stream.sampleRate ||
                   ChannelsOf(frame.Mode) != stream.channels) {
            break;
        }
        if (frame.FrameLength < 4 || at + frame.FrameLength > end) {
            break;
        }
        const Mp3Frame audio{at, frame.FrameLength};
        if (!(stream.frames.empty() && at == static_cast<std::size_t>(first) &&
              IsHeaderFrame(data, audio, frame))) {
            stream.frames.push_back(audio);
        }
        at += frame.FrameLength;
    }
    if (stream.frames.empty()) {
        error = i18n::Text("E2303", {path});
        return false;
    }
    stream.samplesPerFrame = mpgtools::SamplesPerFrame(stream.version, stream.layer);
    return true;
}

} // namespace video
