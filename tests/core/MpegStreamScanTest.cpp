/*
 * Runs the analysis on files assembled byte by byte and checks which frame it settles on and what
 * facts it reports. A candidate header counts only when another header stands one frame length
 * further on, so the cases place headers at exact distances to confirm or refute each other.
 * Leading tags are skipped, and a usable Xing frame count replaces the constant bit rate estimate
 * of the playing time. The failure tests look at the return code, the calls of the error handler
 * and the data left behind.
 */
#include "support/AudioFixture.h"
#include "support/Mp3Builder.h"

#include <functional>

namespace {

// Two overlapping headers: A at some offset is MPEG-1 Layer I, 448 kbit/s, 44100 Hz,
// padded (frame length 488); B one byte later is MPEG-2.5 Layer III, 32 kbit/s, 12000 Hz
// (frame length 192). They show where the search resumes after a rejected candidate.
const std::string kHeaderA = "\xFF\xFF\xE2\x44";
// The last three bytes of A are the first three of B, so A followed by a zero byte also contains B
// one byte later.
const std::string kHeaderB = "\xFF\xE2\x44\x00";

// The file is a function rather than a string, so its bytes are built only when the case runs. A
// bitRate of -1 is expected where the facts come from a Xing block.
struct ScanCase {
    const char* name;
    std::function<std::string()> bytes;
    int firstFrame;
    int version;
    int bitRate;
    int mode;
    int frameLength;
    int duration;
};

// GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const ScanCase& c, std::ostream* out) {
    *out << c.name;
}

class StreamScan : public AudioFixture, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(StreamScan, SettlesOnTheFirstConfirmedFrame) {
    const ScanCase& c = GetParam();
    ASSERT_EQ(Analyse(c.bytes()), 0);
    EXPECT_TRUE(handlerCalls.empty());
    EXPECT_TRUE(audio.IsValid());
    EXPECT_EQ(audio.FirstFrameOffset, c.firstFrame);
    EXPECT_EQ(audio.Data.Version, c.version);
    EXPECT_EQ(audio.Data.BitRate, c.bitRate);
    EXPECT_EQ(audio.Data.Mode, c.mode);
    EXPECT_EQ(audio.Data.FrameLength, c.frameLength);
    EXPECT_EQ(audio.Data.Duration, c.duration);
}

const FrameHeader k128 = Mpeg1Layer3(9, 0, 0);     // 417 bytes
const FrameHeader k64Joint = Mpeg1Layer3(5, 0, 1); // 208 bytes
// The same index and rate codes read other rows for MPEG-2: index 8 is 64 kbit/s and rate code 0
// is 22050 Hz, so a frame has 72 * 64000 / 22050 = 208 bytes.
FrameHeader Mpeg2Layer3(int bitRateIndex) {
    FrameHeader header = Mpeg1Layer3(bitRateIndex, 0, 0);
    header.versionCode = 2;
    return header;
}

std::string Id3v2Body() {
    // Text of an ID3v2 frame that holds, by chance, a header pattern confirmed one frame
    // length further on.
    std::string body(2000, 'x');
    // If the scan looked inside the tag, it would settle here on 128 kbit/s at offset 110; the
    // cases that use this body expect 64 kbit/s behind the tag.
    body.replace(100, 4, k128.Bytes());
    body.replace(100 + 417, 4, k128.Bytes());
    return body;
}

const ScanCase kScanCases[] = {
    {"FrameAtTheStart", [] { return Mp3Builder().Frames(k128, 2).PadTo(4000000).Bytes(); }, 0, 1,
     128, 0, 417, 250},
    {"FactsOfTheConfirmingHeader",
     [] { return Mp3Builder().Frame(k128, 417).Frame(k64Joint, 208).PadTo(10000).Bytes(); }, 0, 1,
     64, 1, 208, 1},
    {"JunkBeforeTheAudio",
     [] { return Mp3Builder().Raw(std::string(333, 'j')).Frames(k128, 3).Bytes(); }, 333, 1, 128, 0,
     417, 0},
    {"FalseSyncSkippedAtTheNextByte",
     [] {
         // A at 0 points to offset 488, where no header stands. The search goes on at offset 1,
         // not 4, and finds B, confirmed at 1 + 192 = 193.
         return Mp3Builder()
             .Raw(kHeaderA)
             .PadTo(193)
             .Raw(kHeaderB)
             .PadTo(385)
             .Raw(kHeaderB)
             .PadTo(1000)
             .Bytes();
     },
     1, 3, 32, 0, 192, 0},
    {"FrameReachingTheEndSkippedWithItsHeader",
     [] {
         // With only 400 bytes, A's frame of 488 would run past the end. All four bytes of A are
         // then skipped, so the B at offset 1 is missed and the one at 193 is found, confirmed at
         // 385.
         return Mp3Builder()
             .Raw(kHeaderA)
             .PadTo(193)
             .Raw(kHeaderB)
             .PadTo(385)
             .Raw(kHeaderB)
             .PadTo(400)
             .Bytes();
     },
     193, 3, 32, 0, 192, 0},
    {"Xing",
     [] {
         // Flag bit 0 says that a frame count is present. 10000 frames * 1152 / 44100 = 261 s, and
         // the frame length becomes the average, 500000 / 10000 = 50.
         return Mp3Builder()
             .XingFrame(k128, 417, 36, 0x0F, 10000)
             .Frames(k128, 1)
             .PadTo(500000)
             .Bytes();
     },
     0, 1, -1, 0, 50, 261},
    {"XingOfMpeg2Layer3CountsHalfFrames",
     [] {
         // 1000 frames * 576 / 22050 = 26 s; 1152 samples per frame would give 52.
         return Mp3Builder()
             .XingFrame(Mpeg2Layer3(8), 208, 21, 0x01, 1000)
             .Frames(Mpeg2Layer3(8), 1)
             .PadTo(208000)
             .Bytes();
     },
     0, 2, -1, 0, 208, 26},
    {"XingWithoutFrameCountIsNoXing",
     [] {
         // 0x0E lacks bit 0, so the count is ignored and the constant rate applies: 160000 * 8 /
         // 128000 = 10 s.
         return Mp3Builder()
             .XingFrame(k128, 417, 36, 0x0E, 10000)
             .Frames(k128, 1)
             .PadTo(160000)
             .Bytes();
     },
     0, 1, 128, 0, 417, 10},
    {"XingWithZeroFramesIsNoXing",
     [] {
         // The flag is set here, but a count of zero yields neither a playing time nor an average
         // frame length.
         return Mp3Builder()
             .XingFrame(k128, 417, 36, 0x0F, 0)
             .Frames(k128, 1)
             .PadTo(160000)
             .Bytes();
     },
     0, 1, 128, 0, 417, 10},
    {"Id3v2TagSkipped",
     [] {
         // The tag takes 10 bytes of header and 2000 of body, so the audio starts at 2010; a
         // footer adds 10 more in the next case.
         return Mp3Builder().Id3v2(Id3v2Body()).Frames(k64Joint, 2).PadTo(2010 + 160000).Bytes();
     },
     2010, 1, 64, 1, 208, 20},
    {"Id3v2TagWithFooterSkipped",
     [] {
         return Mp3Builder()
             .Id3v2(Id3v2Body(), true)
             .Frames(k64Joint, 2)
             .PadTo(2020 + 160000)
             .Bytes();
     },
     2020, 1, 64, 1, 208, 20},
    {"PlayingTimeOfTheAudioOnly",
     [] {
         // The tag fills 10 + 159990 = 160000 bytes, and as many of audio follow. Counting the tag
         // as audio would give 20 s instead of 10.
         return Mp3Builder()
             .Id3v2(std::string(159990, 'x'))
             .Frames(k128, 2)
             .PadTo(320000)
             .Id3v1("t", "a", "b", "2000", "", 1, 1)
             .Bytes();
     },
     160000, 1, 128, 0, 417, 10},
};

// GoogleTest builds test names from these, so case names must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, StreamScan, ::testing::ValuesIn(kScanCases),
                         [](const auto& info) { return std::string(info.param.name); });

using StreamScanFailure = AudioFixture;

// A stands at 5000 in a file of 5054 bytes, too near the end for its frame of 488. The reset
// clears the decoded facts but keeps file name and length; mode 0 reads as "Stereo".
TEST_F(StreamScanFailure, FileWithoutFrameFailsWithResetData) {
    EXPECT_EQ(Analyse(std::string(5000, '\0') + kHeaderA + std::string(50, '\0')),
              TMPEGAudio::kCancel);
    ASSERT_EQ(handlerCalls.size(), 1u);
    EXPECT_FALSE(audio.IsValid());
    EXPECT_EQ(audio.Data.FileLength, 5054);
    EXPECT_EQ(audio.Data.FileName, path);
    EXPECT_EQ(audio.VersionText(), "Unknown");
    EXPECT_EQ(audio.LayerText(), "Unknown");
    EXPECT_EQ(audio.ModeText(), "Stereo");
    EXPECT_EQ(audio.Data.Duration, 0);
}

TEST_F(StreamScanFailure, ConfirmingHeaderPastTheEndIsAReadError) {
    // The second header would start two bytes before the end: the read fails, and the
    // handler sees the facts of the first header.
    answers = {TMPEGAudio::kIgnore};
    // The first frame ends at 417 of 419 bytes, so it is not skipped as one that reaches the end
    // of the file.
    EXPECT_EQ(Analyse(Mp3Builder().Frame(k128, 417).Raw("\xFF\xFB").Bytes()), TMPEGAudio::kIgnore);
    ASSERT_EQ(handlerCalls.size(), 1u);
    EXPECT_EQ(handlerCalls[0].BitRate, 128);
}

TEST_F(StreamScanFailure, XingBlockPastTheEndIsAReadError) {
    // MPEG-2.5 Layer III at 8 kbit/s and 8000 Hz: 72-byte frames, shorter than a Xing block.
    FrameHeader small;
    small.versionCode = 0;
    small.bitRateIndex = 1;
    small.sampleRateIndex = 2;
    // The file has 72 + 28 = 100 bytes: enough for the header at 72 to confirm the first, too few
    // for the Xing block that is read from offset 21.
    EXPECT_EQ(Analyse(Mp3Builder().XingFrame(small, 72, 21, 0x01, 10).Frame(small, 28).Bytes()),
              TMPEGAudio::kCancel);
    EXPECT_EQ(handlerCalls.size(), 1u);
}

} // namespace
