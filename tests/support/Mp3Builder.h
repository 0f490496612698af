#pragma once

#include <cstdint>
#include <string>

// Builds MP3 file contents in memory for tests: frames with chosen header fields, a Xing
// frame, junk before the audio, ID3v1 and ID3v2 tags.
struct FrameHeader {
    int versionCode = 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5, 1 reserved
    int layerCode = 1;    // 1 Layer III, 2 Layer II, 3 Layer I, 0 reserved
    int protection = 1;   // 1: no CRC
    int bitRateIndex = 9; // 128 kbit/s for MPEG-1 Layer III
    int sampleRateIndex = 0;
    int padding = 0;
    int mode = 0;

    std::uint32_t Word() const;
    std::string Bytes() const;
};

// The header word's fields for the common cases.
FrameHeader Mpeg1Layer3(int bitRateIndex = 9, int sampleRateIndex = 0, int mode = 0);

class Mp3Builder {
public:
    // Any bytes (junk before the audio, say).
    Mp3Builder& Raw(const std::string& bytes);
    // A frame of the given length: the header, then the filler byte.
    Mp3Builder& Frame(const FrameHeader& header, int length, char filler = '\0');
    // count frames of the length the header implies.
    Mp3Builder& Frames(const FrameHeader& header, int count);
    // A frame whose body holds a Xing header at xingOffset with the given flags and count.
    Mp3Builder& XingFrame(const FrameHeader& header, int length, int xingOffset,
                          std::uint32_t flags, std::uint32_t frameCount);
    // An ID3v2 tag whose body is the given bytes.
    Mp3Builder& Id3v2(const std::string& body, bool footer = false);
    // An ID3v1 tag from raw field bytes (each cut or padded with NUL to its size).
    Mp3Builder& Id3v1(const std::string& title, const std::string& artist, const std::string& album,
                      const std::string& year, const std::string& comment, int track, int genre);
    // Pads with zero bytes up to the given total size.
    Mp3Builder& PadTo(std::size_t size);

    const std::string& Bytes() const { return bytes_; }
    std::size_t Size() const { return bytes_.size(); }

private:
    std::string bytes_;
};

// Frame length in bytes that a header implies (bit rate and sample rate of its tables).
int FrameLengthOf(const FrameHeader& header);

// The 128 bytes of an ID3v1 tag made from raw field bytes.
std::string Id3v1Block(const std::string& title, const std::string& artist,
                       const std::string& album, const std::string& year,
                       const std::string& comment, int track, int genre);
