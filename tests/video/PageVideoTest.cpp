#include "video/PageVideo.h"

#include "support/Mp3Builder.h"
#include "support/TempDir.h"
#include "support/VideoCheck.h"
#include "support/VideoPages.h"
#include "support/VideoProbe.h"
#include "video/Mp3Frames.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// These tests give the writer the player's own page, its ".bin" bytes, as the picture of a
// standard-definition video; the MP3 frames are copied unless a test asks for AAC.
video::VideoOptions SdOptions(video::AudioMode audio = video::AudioMode::CopyMp3) {
    video::VideoOptions options;
    options.size = video::Size::Sd576;
    options.audio = audio;
    return options;
}

// Real MP3 files, made by lame once for every test of the suite.
class PageVideoTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        files_ = new TempDir;
        const std::string wav = files_->File("tone.wav");
        Shell("sox -n -r 44100 -c 2 " + Quoted(wav) + " synth 12 sine 300-900 sine 500 vol 0.3");
        // Constant bit rate, 44.1 kHz stereo, with lame's Info frame.
        Shell("lame --quiet -b 128 " + Quoted(wav) + " " + Quoted(Mp3("cbr")));
        // Variable bit rate with a Xing frame, an ID3v2 tag before and an ID3v1 tag after.
        Shell("lame --quiet -V 2 --add-id3v2 --tt Song --ta Artist " + Quoted(wav) + " " +
              Quoted(Mp3("vbr")));
        // The constant-bit-rate file's first 307 frames: 8.02 s, a part that ends just after
        // a picture's place.
        Shell("ffmpeg -v error -nostdin -i " + Quoted(Mp3("cbr")) +
              " -c copy -frames:a 307 -write_xing 0 -id3v2_version 0 " + Quoted(Mp3("short")));
        // MPEG-2 Layer III, 22.05 kHz mono: 576 samples a frame.
        Shell("lame --quiet --resample 22.05 -m m -b 48 " + Quoted(wav) + " " +
              Quoted(Mp3("mono")));
        // 21 s at a constant bit rate, without an Info frame: every frame is audio.
        const std::string long_wav = files_->File("long.wav");
        Shell("sox -n -r 44100 -c 2 " + Quoted(long_wav) + " synth 21 sine 200-700 vol 0.3");
        Shell("lame --quiet -b 128 -t " + Quoted(long_wav) + " " + Quoted(Mp3("long")));
    }
    static void TearDownTestSuite() {
        delete files_;
        files_ = nullptr;
    }
    static std::string Mp3(const std::string& name) { return files_->File(name + ".mp3"); }

    // Files in the output folder, by name.
    std::vector<std::string> OutputNames() const {
        // Lists whatever the folder holds, so a leftover under a temporary name is noticed as well
        // as the target itself. The order of the names is unspecified; callers compare with an
        // empty list or a single name.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(out_.Path())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    // Valid between suite setup and teardown only. It is static because googletest builds a new
    // fixture object for each test, which is also what gives each test a fresh out_.
    static TempDir* files_;
    TempDir out_;
};

TempDir* PageVideoTest::files_ = nullptr;

TEST_F(PageVideoTest, TitleHoldsPageAndTheMp3FramesUnchanged) {
    const std::string page = MakePage(1);
    for (const std::string name : {"cbr", "vbr", "mono"}) {
        SCOPED_TRACE(name);
        const std::string target = out_.File(name + ".mp4");
        std::string error;
        ASSERT_TRUE(video::WriteVideo(target, {{page, Mp3(name), "Song"}}, SdOptions(), error))
            << error;

        auto streams = Probe(target, "stream=codec_name,width,height,display_aspect_ratio");
        EXPECT_EQ(streams["width"], "704");
        EXPECT_EQ(streams["height"], "576");
        EXPECT_EQ(streams["display_aspect_ratio"], "4:3");
        EXPECT_EQ(
            Shell("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 " + Quoted(target)),
            "h264\nmp3\n");
        EXPECT_EQ(DecodeComplaints(target), "");

        const std::string frames = AudioFrames(target, out_.File(name + "-back.mp3"));
        EXPECT_FALSE(frames.empty());
        EXPECT_TRUE(frames == AudioFrames(Mp3(name), out_.File(name + "-ref.mp3")));

        const Mp3Facts facts = FactsOf(Mp3(name));
        const double duration = std::stod(Probe(target, "format=duration")["duration"]);
        EXPECT_NEAR(duration, facts.Seconds(), 0.1);
        EXPECT_GE(Psnr(FrameAt(target, duration / 2), page), 40);
    }
}

TEST_F(PageVideoTest, AacOptionConvertsTheAudio) {
    const std::string page = MakePage(2);
    const std::string target = out_.File("aac.mp4");
    const video::VideoOptions options = SdOptions(video::AudioMode::Aac);
    std::string error;
    ASSERT_TRUE(video::WriteVideo(target, {{page, Mp3("vbr"), "Song"}}, options, error)) << error;
    EXPECT_EQ(
        Shell("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 " + Quoted(target)),
        "h264\naac\n");
    EXPECT_EQ(DecodeComplaints(target), "");
    const double duration = std::stod(Probe(target, "format=duration")["duration"]);
    EXPECT_NEAR(duration, FactsOf(Mp3("vbr")).Seconds(), 0.1);
    EXPECT_GE(Psnr(FrameAt(target, duration / 2), page), 40);
}

// Key pictures (IDR) that follow a key picture directly, as the stream's headers say. Two such
// keys of one page would have the same idr_pic_id, which a decoder may take for one picture.
int KeysAfterKeys(const std::string& path) {
    std::istringstream lines(Shell("ffmpeg -v debug -nostdin -i " + Quoted(path) +
                                   " -map 0:v -c copy -bsf:v trace_headers -f null - 2>&1 |"
                                   " grep -E ' nal_unit_type '"));
    int keysAfterKeys = 0;
    bool lastWasKey = false;
    for (std::string line; std::getline(lines, line);) {
        const std::string value = line.substr(line.find_first_not_of(' ', line.rfind('=') + 1));
        const bool key = value == "5";
        if (key || value == "1") {
            keysAfterKeys += key && lastWasKey ? 1 : 0;
            lastWasKey = key;
        }
    }
    return keysAfterKeys;
}

// Chapter starts as ffprobe reads them: in units of 1 / den seconds.
std::vector<long long> ChapterStarts(const std::string& path, long long& den) {
    std::vector<long long> starts;
    std::istringstream lines(Shell(
        "ffprobe -v error -show_entries chapter=time_base,start -of csv=p=0 " + Quoted(path)));
    for (std::string line; std::getline(lines, line);) {
        // "1/1000,12042"
        const auto slash = line.find('/');
        const auto comma = line.find(',');
        // For the sample line the slash is at 1 and the comma at 6, so the four characters from 2
        // give 1000, and the rest after the comma gives 12042. With no chapters den keeps the
        // caller's value.
        den = std::stoll(line.substr(slash + 1, comma - slash - 1));
        starts.push_back(std::stoll(line.substr(comma + 1)));
    }
    return starts;
}

TEST_F(PageVideoTest, AlbumShowsEachPageFromItsChapterStart) {
    const std::vector<std::string> names = {"cbr", "cbr", "vbr"};
    std::vector<video::VideoPart> parts;
    for (std::size_t i = 0; i < names.size(); ++i) {
        parts.push_back({MakePage(static_cast<unsigned>(10 + i)), Mp3(names[i]),
                         "Title " + std::to_string(i + 1)});
    }
    const std::string target = out_.File("album.mp4");
    std::string error;
    ASSERT_TRUE(video::WriteVideo(target, parts, SdOptions(), error)) << error;
    EXPECT_EQ(DecodeComplaints(target), "");
    EXPECT_EQ(
        Shell("ffprobe -v error -show_entries chapter_tags=title -of csv=p=0 " + Quoted(target)),
        "Title 1\nTitle 2\nTitle 3\n");

    // Each chapter starts where the parts before it end, to the sample.
    long long den = 0;
    const std::vector<long long> starts = ChapterStarts(target, den);
    ASSERT_EQ(starts.size(), 3u);
    long samples = 0;
    std::vector<double> bounds;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const Mp3Facts facts = FactsOf(Mp3(names[i]));
        EXPECT_EQ(starts[i], std::llround(static_cast<double>(samples) * den / facts.sampleRate))
            << i;
        bounds.push_back(static_cast<double>(samples) / facts.sampleRate);
        samples += facts.Samples();
    }
    bounds.push_back(samples / 44100.0);
    const double duration = std::stod(Probe(target, "format=duration")["duration"]);
    EXPECT_NEAR(duration, bounds.back(), 0.1);
    // The album's audio is the three files' frames one after another.
    std::string expected;
    for (const std::string& name : names) {
        expected += AudioFrames(Mp3(name), out_.File(name + "-ref.mp3"));
    }
    EXPECT_TRUE(AudioFrames(target, out_.File("album-back.mp3")) == expected);

    // Inside each chapter (near its start, in its middle) its own page is shown.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        for (const double at : {bounds[i] + 0.5, (bounds[i] + bounds[i + 1]) / 2}) {
            SCOPED_TRACE(std::to_string(i) + " at " + std::to_string(at));
            const std::string frame = FrameAt(target, at);
            const double own = Psnr(frame, parts[i].picture);
            EXPECT_GE(own, 40);
            EXPECT_GT(own, Psnr(frame, parts[(i + 1) % parts.size()].picture) + 10);
        }
    }

    // No key picture follows a key picture directly: each page's repeats stand between them.
    EXPECT_EQ(KeysAfterKeys(target), 0);
    // Seeking lands on a key picture at most 10 s before any place.
    const std::string packets = Shell("ffprobe -v error -select_streams v -show_entries "
                                      "packet=pts_time,flags -of csv=p=0 " +
                                      Quoted(target));
    std::istringstream rows(packets);
    double lastKey = 0;
    double widest = 0;
    int keys = 0;
    for (std::string row; std::getline(rows, row);) {
        if (row.find(",K") != std::string::npos) {
            const double time = std::stod(row.substr(0, row.find(',')));
            widest = std::max(widest, time - lastKey);
            lastKey = time;
            ++keys;
        }
    }
    widest = std::max(widest, duration - lastKey);
    EXPECT_GE(keys, 3);
    EXPECT_LE(widest, 10.0);
}

// A title too short for two pictures (two MP3 frames, 52 ms) shows no page of its own: its
// pictures go to the page before it, so no key follows a key, and the pages around it stand
// where their titles are.
TEST_F(PageVideoTest, APartTooShortForTwoPicturesShowsNoPageOfItsOwn) {
    const std::string blip = files_->File("blip.mp3");
    Shell("ffmpeg -v error -nostdin -y -i " + Quoted(Mp3("cbr")) +
          " -c copy -frames:a 2 -write_xing 0 -id3v2_version 0 " + Quoted(blip));
    const std::vector<video::VideoPart> parts = {{MakePage(30), Mp3("short"), "Before"},
                                                 {MakePage(31), blip, "Blip"},
                                                 {MakePage(32), Mp3("short"), "After"}};
    const std::string target = out_.File("blip.mp4");
    std::string error;
    ASSERT_TRUE(video::WriteVideo(target, parts, SdOptions(), error)) << error;
    EXPECT_EQ(DecodeComplaints(target), "");
    EXPECT_EQ(KeysAfterKeys(target), 0);
    long long den = 0;
    EXPECT_EQ(ChapterStarts(target, den).size(), 3u) << "the short title keeps its chapter";
    EXPECT_GT(Psnr(FrameAt(target, 4), parts[0].picture), 40);
    EXPECT_GT(Psnr(FrameAt(target, 12), parts[2].picture), 40);
}

TEST_F(PageVideoTest, AlbumOfMixedRatesBecomesOneAacTrack) {
    const std::vector<video::VideoPart> parts = {{MakePage(20), Mp3("cbr"), "Stereo"},
                                                 {MakePage(21), Mp3("mono"), "Mono"}};
    const std::string target = out_.File("mixed.mp4");
    std::string error;
    ASSERT_TRUE(video::WriteVideo(target, parts, SdOptions(), error)) << error;
    auto audio = Probe(target, "stream=codec_name,sample_rate,channels -select_streams a");
    EXPECT_EQ(audio["codec_name"], "aac");
    EXPECT_EQ(audio["sample_rate"], "44100");
    EXPECT_EQ(audio["channels"], "2");
    EXPECT_EQ(DecodeComplaints(target), "");
    const double expected = FactsOf(Mp3("cbr")).Seconds() + FactsOf(Mp3("mono")).Seconds();
    EXPECT_NEAR(std::stod(Probe(target, "format=duration")["duration"]), expected, 0.1);
    long long den = 0;
    EXPECT_EQ(ChapterStarts(target, den).size(), 2u);
}

// A part that ends 20 ms into a picture: the next part's page takes the picture its audio
// starts in, and no two pictures share a time.
TEST_F(PageVideoTest, PartEndingJustAfterAPictureDecodesCleanly) {
    const std::vector<video::VideoPart> parts = {{MakePage(6), Mp3("short"), "1"},
                                                 {MakePage(7), Mp3("cbr"), "2"}};
    ASSERT_EQ(FactsOf(Mp3("short")).packets, 307);
    const std::string target = out_.File("short.mp4");
    std::string error;
    ASSERT_TRUE(video::WriteVideo(target, parts, SdOptions(), error)) << error;
    EXPECT_EQ(DecodeComplaints(target), "");
    EXPECT_GT(Psnr(FrameAt(target, 7.9), parts[0].picture), 40);
    EXPECT_GT(Psnr(FrameAt(target, 8.1), parts[1].picture), 40);
}

// Where each frame of an MPEG-1 Layer III file starts, from its first byte on.
std::vector<std::size_t> FrameStarts(const std::string& bytes) {
    std::vector<std::size_t> starts;
    static constexpr std::array<int, 16> kRates = {0,   32,  40,  48,  56,  64,  80,  96,
                                                   112, 128, 160, 192, 224, 256, 320, 0};
    static constexpr std::array<int, 4> kSampleRates = {44100, 48000, 32000, 0};
    std::size_t at = 0;
    while (at + 4 <= bytes.size() && static_cast<unsigned char>(bytes[at]) == 0xFF) {
        const auto b2 = static_cast<unsigned char>(bytes[at + 2]);
        const int length = 144000 * kRates[b2 >> 4] / kSampleRates[(b2 >> 2) & 3] + ((b2 >> 1) & 1);
        starts.push_back(at);
        at += static_cast<std::size_t>(length);
    }
    return starts;
}

// A break in the audio (junk, a tag between two joined files) is passed over: the video goes
// on with the next frame and holds every frame of the title.
TEST_F(PageVideoTest, AudioGoesOnPastJunkAndTagsBetweenJoinedFiles) {
    const std::string plain = ReadFileBytes(Mp3("long"));
    const std::vector<std::size_t> starts = FrameStarts(plain);
    ASSERT_GT(starts.size(), 800u);
    // Junk after every 50 frames, with bytes that look like the start of a header.
    std::mt19937 random(7);
    std::string junky;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : plain.size();
        junky += plain.substr(starts[i], end - starts[i]);
        if (i % 50 == 49) {
            std::string junk(40 + random() % 60, '\0');
            for (char& c : junk) {
                c = static_cast<char>(random() % 4 == 0 ? 0xFF : random());
            }
            junky += junk;
        }
    }
    const std::string cbr = ReadFileBytes(Mp3("cbr"));
    const std::string vbr = ReadFileBytes(Mp3("vbr")); // begins with an ID3v2 tag
    const std::string tag = Id3v1Block("Song", "Artist", "Album", "2001", "", 1, 12);
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> holds; // the files whose frames the video holds
    };
    const std::vector<Case> cases = {
        {"junk every 50 frames", junky, {Mp3("long")}},
        {"ID3v2 tag between joined files", cbr + vbr, {Mp3("cbr"), Mp3("vbr")}},
        {"ID3v1 tag between joined files", cbr + tag + cbr, {Mp3("cbr"), Mp3("cbr")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string mp3 = files_->Write("joined.mp3", c.bytes);
        for (const video::AudioMode mode : {video::AudioMode::CopyMp3, video::AudioMode::Aac}) {
            const std::string target = out_.File("joined.mp4");
            video::VideoOptions options = SdOptions(mode);
            std::string error;
            ASSERT_TRUE(video::WriteVideo(target, {{MakePage(8), mp3, "Song"}}, options, error))
                << error;
            double seconds = 0;
            std::string expected;
            for (const std::string& file : c.holds) {
                seconds += FactsOf(file).Seconds();
                expected += AudioFrames(file, out_.File("ref.mp3"));
            }
            EXPECT_NEAR(std::stod(Probe(target, "format=duration")["duration"]), seconds, 0.1);
            EXPECT_EQ(DecodeComplaints(target), "");
            if (mode == video::AudioMode::CopyMp3) {
                EXPECT_TRUE(AudioFrames(target, out_.File("back.mp3")) == expected);
            }
            fs::remove_all(out_.Path());
            fs::create_directory(out_.Path());
        }
        // The reader goes through the file, larger than its window, holding no more.
        video::Mp3FrameReader reader;
        std::string error;
        ASSERT_TRUE(reader.Open(mp3, error)) << error;
        video::Mp3Frame frame;
        while (reader.Next(frame, error)) {
        }
        EXPECT_EQ(error, "");
        EXPECT_LE(reader.HeldBytes(), video::Mp3FrameReader::kWindowBytes);
    }
}

// Audio that the video cannot hold whole fails with the file's name, leaving nothing.
TEST_F(PageVideoTest, AudioShorterThanThePlayingTimeFails) {
    const std::string vbr = ReadFileBytes(Mp3("vbr"));
    const std::vector<std::pair<const char*, std::string>> cases = {
        // The Xing header counts twice the frames that are left.
        {"cut file", vbr.substr(0, vbr.size() / 2)},
        // The second file's frames, at another rate, cannot go into the first one's track.
        {"joined file of another rate", ReadFileBytes(Mp3("cbr")) + ReadFileBytes(Mp3("mono"))},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const std::string mp3 = files_->Write("short-audio.mp3", bytes);
        for (const video::AudioMode mode : {video::AudioMode::CopyMp3, video::AudioMode::Aac}) {
            video::VideoOptions options = SdOptions(mode);
            std::string error;
            EXPECT_FALSE(video::WriteVideo(out_.File("short.mp4"), {{MakePage(9), mp3, "Song"}},
                                           options, error));
            EXPECT_NE(error.find("E2631"), std::string::npos) << error;
            EXPECT_NE(error.find(mp3), std::string::npos) << error;
            EXPECT_TRUE(OutputNames().empty());
        }
    }
}

// MPEG audio frames of Layer I (a tone in one subband) or Layer II (silence), as no encoder
// at hand writes them for every version: versionCode 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5.
std::string LayerFrames(int versionCode, int layer, int rateIndex, int bitRateIndex, bool mono,
                        int count) {
    FrameHeader header;
    header.versionCode = versionCode;
    header.layerCode = 4 - layer;
    header.bitRateIndex = bitRateIndex;
    header.sampleRateIndex = rateIndex;
    header.mode = mono ? 3 : 0;
    const int length = FrameLengthOf(header);
    const int channels = mono ? 1 : 2;
    std::string bytes;
    int phase = 0;
    for (int n = 0; n < count; ++n) {
        std::string frame(static_cast<std::size_t>(length), '\0');
        std::size_t bit = 0;
        const auto put = [&](int value, int bits) {
            for (int b = bits - 1; b >= 0; --b, ++bit) {
                if (((value >> b) & 1) != 0) {
                    frame[bit / 8] = static_cast<char>(frame[bit / 8] | (0x80 >> (bit % 8)));
                }
            }
        };
        put(static_cast<int>(header.Word() >> 16), 16);
        put(static_cast<int>(header.Word() & 0xFFFF), 16);
        if (layer == 1) {
            // Subband 1 holds 4-bit samples at scale factor 20; every other one is empty.
            for (int band = 0; band < 32; ++band) {
                for (int c = 0; c < channels; ++c) {
                    put(band == 1 ? 3 : 0, 4);
                }
            }
            for (int c = 0; c < channels; ++c) {
                put(20, 6);
            }
            for (int s = 0; s < 12; ++s, ++phase) {
                for (int c = 0; c < channels; ++c) {
                    put(static_cast<int>(std::lround(7 + 6 * std::sin(phase * 3.14159 / 6))), 4);
                }
            }
        }
        bytes += frame;
    }
    return bytes;
}

// ffmpeg's loudness of a file's audio, in dB.
double MeanVolume(const std::string& path) {
    const std::string output = Shell("ffmpeg -nostdin -i " + Quoted(path) +
                                     " -af volumedetect -f null - 2>&1 | grep mean_volume");
    const auto colon = output.rfind(':');
    return colon == std::string::npos ? -999 : std::stod(output.substr(colon + 1));
}

// Every version, layer, the lowest and highest rate of each version, mono and stereo, with
// the frames copied and converted: a video whose audio plays the file's for its whole time.
// MP4 holds Layer II and Layer III from 16 kHz on as they are; the rest is converted.
TEST_F(PageVideoTest, EveryMpegAudioMakesAVideo) {
    struct Case {
        int version; // 1, 2, 3 for 2.5
        int layer;
        int rate;
        bool mono;
    };
    std::vector<Case> cases;
    const std::array<std::array<int, 2>, 3> rates = {
        {{32000, 48000}, {16000, 24000}, {8000, 12000}}};
    for (int version = 1; version <= 3; ++version) {
        for (int layer = 1; layer <= 3; ++layer) {
            const auto& pair = rates[static_cast<std::size_t>(version - 1)];
            cases.push_back({version, layer, pair[0], true});
            cases.push_back({version, layer, pair[1], false});
        }
    }
    TempDir sources;
    const std::string wav = sources.File("tone.wav");
    Shell("sox -n -r 48000 -c 2 " + Quoted(wav) + " synth 3 sine 300 sine 450 vol 0.3");
    for (const Case& c : cases) {
        const std::string label = "MPEG-" +
                                  std::string(c.version == 3   ? "2.5"
                                              : c.version == 1 ? "1"
                                                               : "2") +
                                  " Layer " + std::to_string(c.layer) + " " +
                                  std::to_string(c.rate) + (c.mono ? " mono" : " stereo");
        SCOPED_TRACE(label);
        const std::string mp3 =
            sources.File(std::to_string(c.rate) + "-" + std::to_string(c.layer) + ".mp3");
        const std::string channels = c.mono ? "1" : "2";
        bool silent = false;
        if (c.layer == 3) {
            Shell("lame --quiet --resample " + std::to_string(c.rate / 1000.0) + " -m " +
                  (c.mono ? "m" : "s") + " -b " + std::to_string(c.rate / 500) + " " + Quoted(wav) +
                  " " + Quoted(mp3));
        } else if (c.layer == 2 && c.version != 3) {
            Shell("ffmpeg -v error -nostdin -y -i " + Quoted(wav) + " -ar " +
                  std::to_string(c.rate) + " -ac " + channels + " -c:a mp2 -b:a " +
                  std::to_string(c.rate / 250) + "k -f mp2 " + Quoted(mp3));
        } else {
            const int versionCode = c.version == 1 ? 3 : (c.version == 2 ? 2 : 0);
            const int rateIndex = c.rate == 32000 || c.rate == 16000 || c.rate == 8000 ? 2 : 1;
            const int frames = c.rate * 3 / (c.layer == 1 ? 384 : 1152);
            std::ofstream(mp3, std::ios::binary)
                << LayerFrames(versionCode, c.layer, rateIndex, 4, c.mono, frames);
            silent = c.layer == 2;
        }
        auto source =
            Probe(mp3, "stream=codec_name,sample_rate,channels,nb_read_packets -count_packets");
        ASSERT_EQ(source["sample_rate"], std::to_string(c.rate));
        ASSERT_EQ(source["channels"], channels);
        const int samples = c.layer == 1 ? 384 : (c.layer == 3 && c.version != 1 ? 576 : 1152);
        const double seconds = std::stod(source["nb_read_packets"]) * samples / c.rate;

        for (const video::AudioMode mode : {video::AudioMode::CopyMp3, video::AudioMode::Aac}) {
            SCOPED_TRACE(mode == video::AudioMode::Aac ? "AAC" : "copied");
            const std::string target = out_.File("audio.mp4");
            video::VideoOptions options = SdOptions(mode);
            std::string error;
            ASSERT_TRUE(video::WriteVideo(target, {{MakePage(1), mp3, "Song"}}, options, error))
                << error;
            const bool copied = mode == video::AudioMode::CopyMp3 &&
                                (c.layer == 2 || (c.layer == 3 && c.rate >= 16000));
            auto audio = Probe(target, "stream=codec_name,sample_rate,channels -select_streams a");
            // MP4 names MPEG audio of every layer by one object type, which FFmpeg reads as mp3.
            EXPECT_EQ(audio["codec_name"], copied ? "mp3" : "aac");
            // AAC is stereo at 44.1 or 48 kHz, which every television takes.
            const int aacRate = c.rate == 44100 || c.rate == 48000 ? c.rate : 48000;
            EXPECT_EQ(audio["sample_rate"], std::to_string(copied ? c.rate : aacRate));
            EXPECT_EQ(audio["channels"], copied ? channels : "2");
            EXPECT_NEAR(std::stod(Probe(target, "format=duration")["duration"]), seconds, 0.05);
            EXPECT_EQ(DecodeComplaints(target), "");
            if (!silent) {
                EXPECT_GT(MeanVolume(target), -50);
            }
            fs::remove(target);
        }
    }
}

TEST_F(PageVideoTest, AlbumMixingLayerTwoAndThreeBecomesOneAacTrack) {
    TempDir sources;
    const std::string mp2 = sources.File("layer2.mp3");
    Shell("ffmpeg -v error -nostdin -i " + Quoted(files_->File("tone.wav")) +
          " -c:a mp2 -b:a 192k -f mp2 " + Quoted(mp2));
    const std::vector<video::VideoPart> parts = {{MakePage(22), mp2, "Layer II"},
                                                 {MakePage(23), Mp3("cbr"), "Layer III"}};
    for (const video::AudioMode mode : {video::AudioMode::CopyMp3, video::AudioMode::Aac}) {
        const std::string target = out_.File("layers.mp4");
        video::VideoOptions options = SdOptions(mode);
        std::string error;
        ASSERT_TRUE(video::WriteVideo(target, parts, options, error)) << error;
        EXPECT_EQ(Probe(target, "stream=codec_name -select_streams a")["codec_name"], "aac");
        EXPECT_EQ(DecodeComplaints(target), "");
        const double layer2 =
            std::stod(Probe(mp2, "stream=nb_read_packets -count_packets")["nb_read_packets"]) *
            1152 / 44100;
        EXPECT_NEAR(std::stod(Probe(target, "format=duration")["duration"]),
                    layer2 + FactsOf(Mp3("cbr")).Seconds(), 0.1);
        long long den = 0;
        EXPECT_EQ(ChapterStarts(target, den).size(), 2u);
        EXPECT_GT(MeanVolume(target), -50);
        fs::remove(target);
    }
}

TEST_F(PageVideoTest, SeveralWritersAtOnce) {
    std::array<bool, 3> written{};
    std::array<std::string, 3> errors;
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i < written.size(); ++i) {
        workers.emplace_back([&, i] {
            const std::string target = out_.File("t" + std::to_string(i) + ".mp4");
            written[i] =
                video::WriteVideo(target, {{MakePage(static_cast<unsigned>(i)), Mp3("cbr"), ""}},
                                  SdOptions(), errors[i]);
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
    for (std::size_t i = 0; i < written.size(); ++i) {
        EXPECT_TRUE(written[i]) << errors[i];
        EXPECT_EQ(DecodeComplaints(out_.File("t" + std::to_string(i) + ".mp4")), "");
    }
}

TEST_F(PageVideoTest, FailureLeavesNothingAndNamesTheFile) {
    const std::string page = MakePage(3);
    const std::string junk = out_.Write("junk.mp3", std::string(5000, 'j'));
    struct Case {
        const char* name;
        std::string target;
        std::vector<video::VideoPart> parts;
        std::string named;
    };
    const std::string target = out_.File("fail.mp4");
    const std::string noFolder = out_.File("missing/fail.mp4");
    const std::vector<Case> cases = {
        {"missing MP3", target, {{page, out_.File("none.mp3"), ""}}, out_.File("none.mp3")},
        {"no MPEG audio", target, {{page, junk, ""}}, junk},
        {"page of wrong size", target, {{page.substr(1), Mp3("cbr"), ""}}, Mp3("cbr")},
        {"second part missing",
         target,
         {{page, Mp3("cbr"), "1"}, {page, out_.File("none.mp3"), "2"}},
         out_.File("none.mp3")},
        {"folder missing", noFolder, {{page, Mp3("cbr"), ""}}, noFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(video::WriteVideo(c.target, c.parts, SdOptions(), error));
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
        EXPECT_EQ(OutputNames(), std::vector<std::string>{"junk.mp3"});
    }
}

TEST_F(PageVideoTest, CancelLeavesNothing) {
    const std::vector<video::VideoPart> parts = {{MakePage(4), Mp3("cbr"), "1"},
                                                 {MakePage(5), Mp3("vbr"), "2"}};
    const std::string target = out_.File("cancel.mp4");
    int asks = 0;
    video::VideoOptions counting = SdOptions();
    counting.cancelled = [&] { return ++asks, false; };
    std::string error;
    ASSERT_TRUE(video::WriteVideo(target, parts, counting, error)) << error;
    fs::remove(target);
    ASSERT_GE(asks, 3);

    // Cancelled at the first question, and at the last one, when the whole file is written.
    for (const int at : {1, asks}) {
        for (const video::AudioMode mode : {video::AudioMode::CopyMp3, video::AudioMode::Aac}) {
            SCOPED_TRACE(at);
            int asked = 0;
            video::VideoOptions options = SdOptions(mode);
            options.cancelled = [&] { return ++asked >= at; };
            EXPECT_FALSE(video::WriteVideo(target, parts, options, error));
            EXPECT_NE(error.find(target), std::string::npos) << error;
            EXPECT_TRUE(OutputNames().empty());
        }
    }
}

} // namespace

// A page of noise over the whole picture is the largest key there can be: it is made coarser
// until it fits the largest picture level 4.0 lets a 1080-line stream have, and still decodes
// to the page.
TEST_F(PageVideoTest, KeyOfAPageOfNoiseStaysWithinTheLevel) {
    const video::Frame frame = video::FrameOf(video::Size::Hd1080);
    std::mt19937 random(5);
    std::vector<std::uint32_t> rgb(static_cast<std::size_t>(frame.width * frame.height));
    for (std::uint32_t& pixel : rgb) {
        pixel = 0xff000000u | (random() & 0xffffffu);
    }
    const std::string picture =
        video::PictureFromRgb32(reinterpret_cast<const std::uint8_t*>(rgb.data()),
                                static_cast<std::size_t>(frame.width) * 4, video::Size::Hd1080);
    const std::string target = out_.File("noise.mp4");
    video::VideoOptions options;
    options.audio = video::AudioMode::CopyMp3;
    std::string error;
    ASSERT_TRUE(video::WriteVideo(target, {{picture, Mp3("short"), "Noise"}}, options, error))
        << error;
    std::istringstream sizes(Shell("ffprobe -v error -select_streams v -show_entries packet=size "
                                   "-of csv=p=0 " +
                                   Quoted(target)));
    long largest = 0;
    for (std::string line; std::getline(sizes, line);) {
        largest = std::max(largest, std::stol(line));
    }
    // 384 bytes for each of the 8160 blocks, at the level's compression ratio of 4.
    EXPECT_GT(largest, 0);
    EXPECT_LE(largest, 384 * 8160 / 4);
    EXPECT_EQ(DecodeComplaints(target), "");
    EXPECT_GE(Psnr(FrameAt(target, 1), picture), 10) << "still the page, only coarser";
}


