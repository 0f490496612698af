/*
 * Tells a music file's container from its first bytes. DetectContainer probes the start of the
 * file and tries one signature after another; the first that fits decides. Two cases look further:
 * an ID3v2 tag is skipped with a second probe behind it, and an Ogg page is searched for its first
 * packet, which names the codec. A file that matches nothing, or cannot be read, comes back as a
 * default Detected, which means MP3 with an empty name.
 */
#include "core/tags/AudioContainer.h"

#include "core/io/PositionedIo.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace tags {
namespace {

// Enough for an ID3v2 header (10 bytes) and for an Ogg page whose first packet follows a one-entry
// segment table: 27 + 1 + 8 = 36 bytes.
constexpr std::size_t kProbeSize = 64;

// Returns fewer than kProbeSize bytes near the file's end, and an empty string past the end or
// after a failed read, so that no signature matches then.
std::string Probe(int fd, std::int64_t at, std::int64_t fileSize) {
    if (at >= fileSize) {
        return {};
    }
    std::string bytes(static_cast<std::size_t>(std::min<std::int64_t>(
                          static_cast<std::int64_t>(kProbeSize), fileSize - at)),
                      '\0');
    return io::ReadAt(fd, bytes.data(), bytes.size(), at) ? bytes : std::string();
}

bool StartsWith(const std::string& bytes, std::size_t at, const char* text, std::size_t size) {
    return bytes.size() >= at + size && std::memcmp(bytes.data() + at, text, size) == 0;
}

// The size of an ID3v2 tag at the start of bytes; 0 when there is none.
std::int64_t Id3v2Size(const std::string& bytes) {
    if (!StartsWith(bytes, 0, "ID3", 3) || bytes.size() < 10) {
        return 0;
    }
    std::int64_t size = 0;
    for (std::size_t i = 6; i < 10; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 0x80) {
            return 0;
        }
        // Each size byte carries 7 bits: 00 00 02 01 is 2 * 128 + 1 = 257, and the tag takes 267
        // bytes with its header.
        size = size * 128 + byte;
    }
    // Only version 2.4 has a footer, a further 10 bytes that the size field leaves out.
    const bool footer = bytes[3] == 4 && (static_cast<unsigned char>(bytes[5]) & 0x10) != 0;
    return 10 + size + (footer ? 10 : 0);
}

// An Ogg file by the first packet of its first page.
Detected OggKind(const std::string& page) {
    if (page.size() < 27) {
        return {Container::Other, "Ogg"};
    }
    const std::size_t segments = static_cast<unsigned char>(page[26]);
    // The packet starts after the page's table of segment sizes, one byte each: at 28 with a
    // single segment.
    const std::size_t packet = 27 + segments;
    if (StartsWith(page, packet, "\x01vorbis", 7)) {
        return {Container::OggVorbis, "Ogg Vorbis"};
    }
    if (StartsWith(page, packet, "OpusHead", 8)) {
        return {Container::Opus, "Opus"};
    }
    if (StartsWith(page, packet,
                   "\x7f"
                   "FLAC",
                   5)) {
        return {Container::Other, "Ogg FLAC"};
    }
    if (StartsWith(page, packet, "Speex   ", 8)) {
        return {Container::Other, "Speex"};
    }
    return {Container::Other, "Ogg"};
}

} // namespace

Detected DetectContainer(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return {};
    }
    const std::string start = Probe(fd, 0, info.st_size);
    if (StartsWith(start, 0, "fLaC", 4)) {
        return {Container::Flac, "FLAC"};
    }
    if (const std::int64_t tag = Id3v2Size(start); tag > 0) {
        // A FLAC file may carry an ID3v2 tag before its own header; an MP3 file's audio
        // follows it.
        return StartsWith(Probe(fd, tag, info.st_size), 0, "fLaC", 4)
                   ? Detected{Container::Flac, "FLAC"}
                   : Detected{};
    }
    if (StartsWith(start, 0, "OggS", 4)) {
        return OggKind(start);
    }
    // An MP4 box starts with its four-byte size, so its type stands at offset 4.
    if (StartsWith(start, 4, "ftyp", 4)) {
        return {Container::Mp4, "MP4"};
    }
    if (StartsWith(start, 0, "RIFF", 4)) {
        return StartsWith(start, 8, "WAVE", 4) ? Detected{Container::Wav, "WAV"}
                                               : Detected{Container::Other, "RIFF"};
    }
    static const struct {
        const char* magic;
        std::size_t size;
        const char* name;
    } others[] = {
        {"RF64", 4, "RF64"},    {"BW64", 4, "BW64"},
        {"FORM", 4, "AIFF"},    {"MAC ", 4, "Monkey's Audio"},
        {"wvpk", 4, "WavPack"}, {"MPCK", 4, "Musepack"},
        {"TTA1", 4, "TTA"},     {"\x30\x26\xB2\x75\x8E\x66\xCF\x11", 8, "ASF"},
    };
    for (const auto& other : others) {
        if (StartsWith(start, 0, other.magic, other.size)) {
            return {Container::Other, other.name};
        }
    }
    return {};
}

} // namespace tags
