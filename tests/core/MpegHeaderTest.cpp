/*
 * Checks how MPEG audio header words are decoded into version, layer, rates, frame length and
 * playing time. Most cases are built from raw bit-field codes, packed into a word and decoded into
 * a fresh TMPEGFileInfo whose file length is set first, since validity and duration both depend on
 * it. The last test calls the text, offset and sample-count helpers directly, with decoded numbers
 * instead of header codes.
 */
#include "core/mpgtools/MpegHeader.h"

#include "support/Mp3Builder.h"

#include <gtest/gtest.h>

namespace {

// Drops the result of DecodeHeader, so callers judge success by IsValid on the returned facts.
TMPEGFileInfo Decode(const FrameHeader& header, std::int32_t fileLength = 4000000) {
    TMPEGFileInfo info;
    info.FileLength = fileLength;
    mpgtools::DecodeHeader(header.Word(), info);
    return info;
}

FrameHeader Header(int versionCode, int layerCode, int bitRateIndex, int sampleRateIndex,
                   int padding = 0, int mode = 0) {
    FrameHeader header;
    header.versionCode = versionCode;
    header.layerCode = layerCode;
    header.bitRateIndex = bitRateIndex;
    header.sampleRateIndex = sampleRateIndex;
    header.padding = padding;
    header.mode = mode;
    return header;
}

TEST(DecodeHeader, ReadsVersionLayerRatesModeAndFrameLength) {
    struct Case {
        FrameHeader header;
        int version, layer, sampleRate, bitRate, mode, frameLength;
    };
    const Case cases[] = {
        // MPEG-1: the frame length of the example every encoder knows.
        {Header(3, 1, 9, 0), 1, 3, 44100, 128, 0, 417},
        {Header(3, 1, 9, 0, 1), 1, 3, 44100, 128, 0, 418},
        {Header(3, 1, 14, 1, 0, 1), 1, 3, 48000, 320, 1, 960},
        {Header(3, 2, 13, 2, 0, 2), 1, 2, 32000, 320, 2, 1440},
        {Header(3, 3, 14, 0, 0, 3), 1, 1, 44100, 448, 3, 4 * 121},
        {Header(3, 3, 1, 1, 1), 1, 1, 48000, 32, 0, 4 * (8 + 1)},
        // MPEG-2 and 2.5: low-sampling-frequency rows; Layer III frames hold 576 samples.
        {Header(2, 1, 8, 0), 2, 3, 22050, 64, 0, 208},
        {Header(2, 1, 14, 2, 1), 2, 3, 16000, 160, 0, 721},
        {Header(2, 2, 8, 1), 2, 2, 24000, 64, 0, 384},
        {Header(2, 3, 9, 0), 2, 1, 22050, 144, 0, 4 * 78},
        {Header(0, 1, 4, 0, 0, 3), 3, 3, 11025, 32, 3, 208},
        {Header(0, 1, 1, 2), 3, 3, 8000, 8, 0, 72},
    };
    for (const Case& c : cases) {
        const TMPEGFileInfo info = Decode(c.header);
        SCOPED_TRACE(std::to_string(c.header.Word()));
        EXPECT_TRUE(mpgtools::IsValid(info));
        EXPECT_EQ(info.Version, c.version);
        EXPECT_EQ(info.Layer, c.layer);
        EXPECT_EQ(info.SampleRate, c.sampleRate);
        EXPECT_EQ(info.BitRate, c.bitRate);
        EXPECT_EQ(info.Mode, c.mode);
        EXPECT_EQ(info.FrameLength, c.frameLength);
    }
}

TEST(DecodeHeader, RejectsReservedAndFreeFormatHeaders) {
    const FrameHeader cases[] = {
        Header(1, 1, 9, 0),  // reserved version
        Header(3, 0, 9, 0),  // reserved layer
        Header(3, 1, 0, 0),  // free format
        Header(3, 1, 15, 0), // bit-rate index 15
        Header(3, 1, 9, 3),  // reserved sample rate
    };
    for (const FrameHeader& header : cases) {
        EXPECT_FALSE(mpgtools::IsValid(Decode(header))) << header.Word();
    }
    TMPEGFileInfo info;
    info.FileLength = 1000;
    // With its top bit set this would be 0xFFFB9000, a valid 128 kbit/s header, so only the sync
    // check can reject it.
    EXPECT_FALSE(mpgtools::DecodeHeader(0x7FFB9000, info));         // one sync bit missing
    EXPECT_FALSE(mpgtools::IsValid(Decode(Header(3, 1, 9, 0), 5))); // too short a file
}

TEST(DecodeHeader, KeepsProtectionAndPaddingBits) {
    FrameHeader header = Header(3, 1, 9, 0, 1);
    header.protection = 0;
    const TMPEGFileInfo info = Decode(header);
    EXPECT_EQ(info.ProtectionBit, 0);
    EXPECT_EQ(info.Padding, 1);
}

// Seconds are bytes * 8 / bits per second: 4000000 * 8 / 128000 = 250. The second length would
// come to about 2147483 s before the clamp.
TEST(DecodeHeader, PlayingTimeOfTheWholeFileAtTheBitRateClampedToSixteenBits) {
    EXPECT_EQ(Decode(Header(3, 1, 9, 0), 4000000).Duration, 250);
    // 2 GiB at 8 kbit/s is far beyond 65535 seconds; the 64-bit sum does not wrap.
    EXPECT_EQ(Decode(Header(2, 1, 1, 0), 0x7FFFFFFF).Duration, 65535);
    EXPECT_EQ(mpgtools::ConstantBitRateSeconds(0, 128), 0);
    EXPECT_EQ(mpgtools::ConstantBitRateSeconds(-5, 128), 0);
}

TEST(MpegHeader, XingOffsetsAndTexts) {
    // The offset is the 4-byte frame header plus the side information: 32 bytes for MPEG-1 stereo,
    // 17 for MPEG-1 mono or MPEG-2 stereo, 9 for MPEG-2.5 mono.
    EXPECT_EQ(mpgtools::XingOffset(1, 0), 36);
    EXPECT_EQ(mpgtools::XingOffset(1, 3), 21);
    EXPECT_EQ(mpgtools::XingOffset(2, 1), 21);
    EXPECT_EQ(mpgtools::XingOffset(3, 3), 13);
    EXPECT_EQ(mpgtools::VersionText(3) + " Layer " + mpgtools::LayerText(2), "2.5 Layer II");
    EXPECT_EQ(mpgtools::VersionText(0) + " Layer " + mpgtools::LayerText(0),
              "Unknown Layer Unknown");
    EXPECT_EQ(mpgtools::ModeText(1), "Joint-Stereo");
    EXPECT_EQ(mpgtools::ModeText(3), "Single-Channel");
    EXPECT_EQ(mpgtools::SamplesPerFrame(1, 3), 1152);
    EXPECT_EQ(mpgtools::SamplesPerFrame(2, 3), 576);
    EXPECT_EQ(mpgtools::SamplesPerFrame(3, 3), 576);
}

} // namespace
