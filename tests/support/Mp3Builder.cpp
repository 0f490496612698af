/*
 * Composes MP3 file contents in one string. A FrameHeader packs its fields into the header word,
 * and each builder method appends its piece and returns the builder, so calls chain and their
 * order is the layout of the file. The length of frames added by count comes from the program's
 * own header decoder.
 */
#include "support/Mp3Builder.h"

#include "core/mpgtools/MpegHeader.h"
#include "core/mpgtools/TMPEGFileInfo.h"

#include <stdexcept>

// Fields are not masked, so a value too wide for its place spills into the next one. The defaults
// give 0xFFFB9000: the sync bits, then 3 << 19, 1 << 17, 1 << 16 and 9 << 12.
std::uint32_t FrameHeader::Word() const {
    return 0xFFE00000u | (static_cast<std::uint32_t>(versionCode) << 19) |
           (static_cast<std::uint32_t>(layerCode) << 17) |
           (static_cast<std::uint32_t>(protection) << 16) |
           (static_cast<std::uint32_t>(bitRateIndex) << 12) |
           (static_cast<std::uint32_t>(sampleRateIndex) << 10) |
           (static_cast<std::uint32_t>(padding) << 9) | (static_cast<std::uint32_t>(mode) << 6);
}

std::string FrameHeader::Bytes() const {
    const std::uint32_t word = Word();
    // Most significant byte first, as in the stream: 0xFFFB9000 becomes FF FB 90 00. The list
    // keeps zero bytes, which would end a C string.
    return {static_cast<char>(word >> 24), static_cast<char>(word >> 16),
            static_cast<char>(word >> 8), static_cast<char>(word)};
}

FrameHeader Mpeg1Layer3(int bitRateIndex, int sampleRateIndex, int mode) {
    FrameHeader header;
    header.bitRateIndex = bitRateIndex;
    header.sampleRateIndex = sampleRateIndex;
    header.mode = mode;
    return header;
}

int FrameLengthOf(const FrameHeader& header) {
    TMPEGFileInfo info;
    info.FileLength = 1 << 20;
    if (!mpgtools::DecodeHeader(header.Word(), info)) {
        throw std::invalid_argument("the test header does not decode");
    }
    return info.FrameLength;
}

Mp3Builder& Mp3Builder::Raw(const std::string& bytes) {
    bytes_ += bytes;
    return *this;
}

Mp3Builder& Mp3Builder::Frame(const FrameHeader& header, int length, char filler) {
    bytes_ += header.Bytes();
    // The length counts the four header bytes, so it must be at least 4; 417 gives a body of 413
    // bytes.
    bytes_.append(static_cast<std::size_t>(length - 4), filler);
    return *this;
}

Mp3Builder& Mp3Builder::Frames(const FrameHeader& header, int count) {
    const int length = FrameLengthOf(header);
    for (int i = 0; i < count; ++i) {
        Frame(header, length);
    }
    return *this;
}

Mp3Builder& Mp3Builder::XingFrame(const FrameHeader& header, int length, int xingOffset,
                                  std::uint32_t flags, std::uint32_t frameCount) {
    std::string frame = header.Bytes();
    frame.resize(static_cast<std::size_t>(length), '\0');
    const auto put32 = [&frame](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            frame[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
        }
    };
    // The offset counts from the start of the frame, header included, and the twelve bytes written
    // from there must fit into the length.
    const auto at = static_cast<std::size_t>(xingOffset);
    frame.replace(at, 4, "Xing");
    put32(at + 4, flags);
    put32(at + 8, frameCount);
    bytes_ += frame;
    return *this;
}

Mp3Builder& Mp3Builder::Id3v2(const std::string& body, bool footer) {
    const auto size = static_cast<std::uint32_t>(body.size());
    std::string header = "ID3";
    header += '\x04';
    header += '\x00';
    header += static_cast<char>(footer ? 0x10 : 0x00);
    // The size takes seven bits per byte, the top bit staying clear, and counts the body alone:
    // 200 becomes 00 00 01 48 in hex.
    for (int shift : {21, 14, 7, 0}) {
        header += static_cast<char>((size >> shift) & 0x7F);
    }
    bytes_ += header + body;
    if (footer) {
        bytes_ += "3DI" + header.substr(3);
    }
    return *this;
}

std::string Id3v1Block(const std::string& title, const std::string& artist,
                       const std::string& album, const std::string& year,
                       const std::string& comment, int track, int genre) {
    const auto field = [](const std::string& text, std::size_t size) {
        std::string bytes = text.substr(0, size);
        bytes.resize(size, '\0');
        return bytes;
    };
    std::string block = "TAG" + field(title, 30) + field(artist, 30) + field(album, 30) +
                        field(year, 4) + field(comment, 30);
    block += static_cast<char>(genre);
    // The comment field covers bytes 97 to 126, so a track number overwrites its last byte; a
    // negative track leaves all 30 bytes to the comment.
    if (track >= 0) {
        block[126] = static_cast<char>(track);
    }
    return block;
}

Mp3Builder& Mp3Builder::Id3v1(const std::string& title, const std::string& artist,
                              const std::string& album, const std::string& year,
                              const std::string& comment, int track, int genre) {
    bytes_ += Id3v1Block(title, artist, album, year, comment, track, genre);
    return *this;
}

Mp3Builder& Mp3Builder::PadTo(std::size_t size) {
    // Contents already longer than the size are left uncut.
    if (bytes_.size() < size) {
        bytes_.resize(size, '\0');
    }
    return *this;
}
