// The videos as televisions and today's players take them: picture size and pixel shape, a
// constant 25 pictures a second with key pictures to seek to, H.264 and AAC of the kinds every
// set decodes, the index before the media data, chapters in both forms players read, and
// ffmpeg, GStreamer and mpv each reading the file to its end.

#include "video/PageVideo.h"

#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/VideoCheck.h"
#include "support/VideoPages.h"
#include "support/VideoProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What each size is, written out here rather than taken from the writer.
struct Geometry {
    int width;
    int height;
    int pageLeft;
    int pageWidth;
};

Geometry GeometryOf(video::Size size) {
    switch (size) {
    case video::Size::Hd1080:
        return {1920, 1080, 240, 1440};
    case video::Size::Hd720:
        return {1280, 720, 160, 960};
    case video::Size::Sd576:
        break;
    }
    return {704, 576, 0, 704};
}

bool IsHd(video::Size size) {
    return size != video::Size::Sd576;
}

// MP3 files made by lame from sox's sound (a sweep on the left, noise on the right, so that
// the AAC coder has something to spend its bits on), each made once, when first asked for.
struct Mp3Kind {
    double seconds;
    int rate;
    int channels;
    std::vector<std::string> lame; // the bit rate
};

const std::map<std::string, Mp3Kind>& Mp3Kinds() {
    static const std::map<std::string, Mp3Kind> kinds = {
        // Longer than two key-picture spans.
        {"long", {25.3, 44100, 2, {"-b", "192"}}},
        // An album's titles: constant and variable bit rate (with a Xing frame), lengths off
        // the picture grid.
        {"part1", {3.3, 44100, 2, {"-b", "192"}}},
        {"part2", {4.13, 44100, 2, {"-V", "2"}}},
        {"part3", {2.71, 44100, 2, {"-b", "128"}}},
        {"48k", {2.2, 48000, 2, {"-b", "192"}}},
        {"32k", {2.2, 32000, 2, {"-b", "160"}}},
        {"22k-mono", {2.2, 22050, 1, {"-b", "64"}}},
        {"44k-mono", {2.2, 44100, 1, {"-b", "128"}}},
    };
    return kinds;
}

std::string Mp3(const std::string& name) {
    static const TempDir folder;
    const std::string path = folder.File(name + ".mp3");
    if (!fs::exists(path)) {
        const Mp3Kind& kind = Mp3Kinds().at(name);
        const std::string wav = folder.File(name + ".wav");
        const ProgramRun sox = RunProgram("sox", {"-R", "-n", "-r", std::to_string(kind.rate), "-c",
                                                  std::to_string(kind.channels), "-b", "16", wav,
                                                  "synth", std::to_string(kind.seconds), "sine",
                                                  "200-800", "pinknoise", "vol", "0.3"});
        EXPECT_TRUE(sox.Succeeded()) << sox.Describe();
        std::vector<std::string> lame = {"--quiet", "--resample",
                                         std::to_string(kind.rate / 1000.0), "-m",
                                         kind.channels == 1 ? "m" : "j"};
        lame.insert(lame.end(), kind.lame.begin(), kind.lame.end());
        lame.push_back(wav);
        lame.push_back(path);
        const ProgramRun encoded = RunProgram("lame", lame);
        EXPECT_TRUE(encoded.Succeeded()) << encoded.Describe();
        fs::remove(wav);
    }
    return path;
}

// A part's picture as the writer is given it, and the RGB page it was made from (HD only).
struct TestPicture {
    std::string picture;
    HdPage page;
};

TestPicture PictureFor(video::Size size, unsigned seed) {
    if (!IsHd(size)) {
        return {MakePage(seed), {}};
    }
    const Geometry g = GeometryOf(size);
    HdPage page = MakeHdPage(g.width, g.height, g.pageLeft, g.pageWidth, seed);
    std::string picture =
        video::PictureFromRgb32(reinterpret_cast<const std::uint8_t*>(page.pixels.data()),
                                static_cast<std::size_t>(g.width) * 4, size);
    return {std::move(picture), std::move(page)};
}

// The mean colour of an area of an RGB picture (3 bytes a pixel), away from its edges, where
// the halved chroma and the coder's filter blur the neighbours in.
std::array<double, 3> MeanColour(const std::string& rgb, int width, const FlatArea& area) {
    const int margin = 8;
    std::array<double, 3> sum{};
    long count = 0;
    for (int y = area.top + margin; y < area.top + area.height - margin; ++y) {
        for (int x = area.left + margin; x < area.left + area.width - margin; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
            for (std::size_t c = 0; c < 3; ++c) {
                sum[c] += static_cast<unsigned char>(rgb[at + c]);
            }
            ++count;
        }
    }
    for (double& s : sum) {
        s /= std::max(1L, count);
    }
    return sum;
}

// The video's options for a case: as they come, or with the size and audio chosen.
struct VideoCase {
    const char* name;
    video::Size size;
    video::AudioMode audio;
    bool defaults;
};

video::VideoOptions OptionsOf(const VideoCase& c) {
    video::VideoOptions options;
    if (!c.defaults) {
        options.size = c.size;
        options.audio = c.audio;
    }
    return options;
}

const VideoCase kCases[] = {
    {"Defaults", video::Size::Hd1080, video::AudioMode::Aac, true},
    {"Hd1080CopiedMp3", video::Size::Hd1080, video::AudioMode::CopyMp3, false},
    {"Hd720Aac", video::Size::Hd720, video::AudioMode::Aac, false},
    {"Hd720CopiedMp3", video::Size::Hd720, video::AudioMode::CopyMp3, false},
    {"Sd576Aac", video::Size::Sd576, video::AudioMode::Aac, false},
    {"Sd576CopiedMp3", video::Size::Sd576, video::AudioMode::CopyMp3, false},
};

bool OneOf(const std::string& value, const std::set<std::string>& allowed) {
    return allowed.count(value) != 0;
}

// The picture stream: size, pixel shape, coding, colour and rate.
void ExpectTelevisionPicture(const ProbedVideo& probed, video::Size size) {
    const ProbedStream* v = probed.First("video");
    ASSERT_NE(v, nullptr) << "no video stream";
    const Geometry g = GeometryOf(size);
    EXPECT_EQ(v->codecName, "h264");
    EXPECT_TRUE(OneOf(v->profile, {"High", "Main"})) << v->profile;
    EXPECT_GT(v->level, 0);
    EXPECT_LE(v->level, 40);
    EXPECT_EQ(v->width, g.width);
    EXPECT_EQ(v->height, g.height);
    EXPECT_EQ(v->pixelFormat, "yuv420p");
    EXPECT_EQ(v->colorRange, "tv");
    if (IsHd(size)) {
        // Square pixels; a reader takes a missing ratio (0:1) as square.
        EXPECT_TRUE(OneOf(v->sampleAspectRatio, {"1:1", "0:1", ""})) << v->sampleAspectRatio;
        EXPECT_EQ(v->colorSpace, "bt709");
        EXPECT_EQ(v->colorPrimaries, "bt709");
        EXPECT_EQ(v->colorTransfer, "bt709");
    } else {
        EXPECT_EQ(v->sampleAspectRatio, "12:11");
        EXPECT_EQ(v->displayAspectRatio, "4:3");
        EXPECT_TRUE(OneOf(v->colorSpace, {"bt470bg", "smpte170m"})) << v->colorSpace;
        EXPECT_TRUE(OneOf(v->colorPrimaries, {"bt470bg", "smpte170m"})) << v->colorPrimaries;
        EXPECT_TRUE(OneOf(v->colorTransfer, {"bt470bg", "smpte170m"})) << v->colorTransfer;
    }
    EXPECT_EQ(v->rFrameRate, "25/1");
    EXPECT_EQ(v->avgFrameRate, "25/1");
}

// Every picture 40 ms after the one before from the start to the end of the sound; a key
// picture at each part's start and never more than 10 s after the last, both in the index
// and in the stream itself.
void ExpectPictureTiming(const std::string& path, double audioSeconds,
                         const std::vector<double>& partStarts) {
    const VideoPictures pictures = IndexedPictures(path);
    ASSERT_EQ(pictures.error, "");
    ASSERT_FALSE(pictures.times.empty());
    EXPECT_NEAR(pictures.times.front(), 0, 0.001);
    int uneven = 0;
    for (std::size_t i = 1; i < pictures.times.size(); ++i) {
        const double step = pictures.times[i] - pictures.times[i - 1];
        if (std::abs(step - 0.04) > 0.0005 && ++uneven <= 3) {
            ADD_FAILURE() << "picture " << i << " at " << pictures.times[i] << " s comes " << step
                          << " s after the one before";
        }
    }
    EXPECT_EQ(uneven, 0) << "pictures not 40 ms apart";
    EXPECT_GE(pictures.times.back() + 0.04, audioSeconds - 0.04) << "the pictures end early";
    EXPECT_LE(pictures.times.back(), audioSeconds + 0.04) << "the pictures outlast the sound";

    const std::vector<double> decoded = DecodedKeyPictureTimes(path);
    for (const auto& [what, keys] :
         {std::pair{"indexed", pictures.keyTimes}, std::pair{"decoded", decoded}}) {
        SCOPED_TRACE(std::string(what) + " key pictures");
        ASSERT_FALSE(keys.empty());
        EXPECT_NEAR(keys.front(), 0, 0.001);
        double last = 0;
        for (const double key : keys) {
            EXPECT_LE(key - last, 10.0 + 1e-6)
                << "no key picture between " << last << " and " << key << " s";
            last = key;
        }
        EXPECT_LE(audioSeconds - last, 10.0 + 0.04) << "no key picture after " << last << " s";
        for (const double start : partStarts) {
            const bool keyed = std::any_of(keys.begin(), keys.end(), [start](double key) {
                return std::abs(key - start) <= 0.04 + 1e-6;
            });
            EXPECT_TRUE(keyed) << "no key picture where the part at " << start << " s starts";
        }
    }
    // A picture the index calls key must be one: a seek starts decoding there.
    for (const double key : pictures.keyTimes) {
        const bool real = std::any_of(decoded.begin(), decoded.end(),
                                      [key](double d) { return std::abs(d - key) < 0.001; });
        EXPECT_TRUE(real) << "the index marks the picture at " << key << " s as key, but it is not";
    }
}

// The sound: AAC-LC in stereo at 44.1 or 48 kHz, or the MP3 frames as they are.
void ExpectTelevisionAudio(const ProbedVideo& probed, const video::VideoOptions& options,
                           const std::vector<std::string>& mp3s, int expectedAacRate,
                           const std::string& target, const TempDir& scratch) {
    const ProbedStream* a = probed.First("audio");
    ASSERT_NE(a, nullptr) << "no audio stream";
    const ProbedVideo source = ProbeVideo(mp3s.front());
    ASSERT_NE(source.First("audio"), nullptr);
    double seconds = 0;
    for (const std::string& mp3 : mp3s) {
        seconds += FactsOf(mp3).Seconds();
    }
    // The sound starts with the pictures, within a picture's time (a coder's first frame or a
    // resampler's delay may stand before or after it).
    EXPECT_NEAR(a->startTime, 0, 0.04);
    EXPECT_NEAR(a->duration, seconds, 0.06);
    EXPECT_NEAR(probed.duration, seconds, 0.1);
    if (options.audio == video::AudioMode::Aac) {
        EXPECT_EQ(a->codecName, "aac");
        EXPECT_EQ(a->profile, "LC");
        EXPECT_EQ(a->channels, 2);
        EXPECT_EQ(a->sampleRate, expectedAacRate);
        EXPECT_NEAR(static_cast<double>(a->bitRate), options.aacBitRate, 0.15 * options.aacBitRate);
    } else {
        EXPECT_EQ(a->codecName, "mp3");
        EXPECT_EQ(a->sampleRate, source.First("audio")->sampleRate);
        EXPECT_EQ(a->channels, source.First("audio")->channels);
        std::string expected;
        for (const std::string& mp3 : mp3s) {
            expected += AudioFrames(mp3, scratch.File("source-frames.mp3"));
        }
        const std::string frames = AudioFrames(target, scratch.File("video-frames.mp3"));
        EXPECT_FALSE(frames.empty());
        EXPECT_TRUE(frames == expected) << "the MP3 frames are not those of the files";
    }
}

// The index (moov) before the media data (mdat), in a file whose boxes fill it exactly.
void ExpectIndexFirst(const Mp4Layout& layout) {
    ASSERT_EQ(layout.error, "");
    const std::vector<std::string> types = layout.TopLevelTypes();
    std::string list;
    for (const std::string& type : types) {
        list += type + " ";
    }
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types.front(), "ftyp") << list;
    EXPECT_EQ(std::count(types.begin(), types.end(), "moov"), 1) << list;
    const auto moov = std::find(types.begin(), types.end(), "moov") - types.begin();
    const auto mdat = std::find(types.begin(), types.end(), "mdat") - types.begin();
    ASSERT_LT(mdat, std::ssize(types)) << list;
    EXPECT_LT(moov, mdat) << "the index does not come before the media data: " << list;
}

// ffmpeg decodes it all without a word, GStreamer's demuxer and decoders reach its end, and so
// does mpv.
void ExpectPlayersReadToTheEnd(const std::string& path) {
    EXPECT_EQ(DecodeComplaints(path, "error"), "");
    const ProgramRun gstreamer = PlayWithGStreamer(path, 60);
    EXPECT_TRUE(gstreamer.Succeeded()) << "gst-launch-1.0: " << gstreamer.Describe();
    if (ProgramAvailable("mpv")) {
        const ProgramRun mpv = PlayWithMpv(path, 60);
        EXPECT_TRUE(mpv.Succeeded()) << "mpv: " << mpv.Describe();
        EXPECT_EQ(mpv.output + mpv.errors, "") << "mpv";
    }
}

// The times to look at in a part from `from` to `to`: just inside its edges, in its middle and
// on both sides of each multiple of 10 s, where a seek finds another key picture.
std::vector<double> LookTimes(double from, double to) {
    std::vector<double> times = {from + 0.1, (from + to) / 2, to - 0.1, from + (to - from) / 4,
                                 from + 3 * (to - from) / 4};
    for (double ten = 10; ten < to; ten += 10) {
        for (const double at : {ten - 0.1, ten + 0.1}) {
            if (at > from + 0.1 && at < to - 0.1) {
                times.push_back(at);
            }
        }
    }
    std::sort(times.begin(), times.end());
    return times;
}

// Each part's page shows in its middle when decoded from the start, and after a seek to any
// time within it; for an HD picture the flat areas show their own colours in RGB, which holds
// only when the colour tags name the matrix the picture was made with.
void ExpectPagesShown(const std::string& path, const std::vector<TestPicture>& pictures,
                      const std::vector<double>& bounds, video::Size size) {
    const Geometry g = GeometryOf(size);
    const std::size_t bytes = static_cast<std::size_t>(g.width) * g.height * 3 / 2;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const std::string& own = pictures[i].picture;
        const auto expectOwn = [&](const std::string& frame, const std::string& how) {
            SCOPED_TRACE("part " + std::to_string(i + 1) + ", " + how);
            ASSERT_EQ(frame.size(), bytes);
            const double psnr = Psnr(frame, own);
            std::size_t closest = i;
            double closestPsnr = 0;
            for (std::size_t j = 0; j < pictures.size(); ++j) {
                const double other = j == i ? 0 : Psnr(frame, pictures[j].picture);
                if (other > closestPsnr) {
                    closest = j;
                    closestPsnr = other;
                }
            }
            EXPECT_TRUE(psnr >= 40 && psnr > closestPsnr + 10)
                << "PSNR " << std::to_string(psnr) << " dB against its own page"
                << (closest != i ? ", " + std::to_string(closestPsnr) + " dB against part " +
                                       std::to_string(closest + 1) + "'s"
                                 : std::string());
        };
        const double middle = (bounds[i] + bounds[i + 1]) / 2;
        expectOwn(FrameAt(path, middle), "decoded from the start to " + std::to_string(middle));
        for (const double at : LookTimes(bounds[i], bounds[i + 1])) {
            expectOwn(FrameAfterSeek(path, at), "after a seek to " + std::to_string(at));
        }
        if (IsHd(size)) {
            const std::string rgb = FrameAt(path, middle, "rgb24");
            ASSERT_EQ(rgb.size(), static_cast<std::size_t>(g.width) * g.height * 3);
            for (const FlatArea& area : pictures[i].page.flats) {
                const std::array<double, 3> mean = MeanColour(rgb, g.width, area);
                const std::array<int, 3> want = {static_cast<int>(area.colour >> 16 & 0xff),
                                                 static_cast<int>(area.colour >> 8 & 0xff),
                                                 static_cast<int>(area.colour & 0xff)};
                for (std::size_t c = 0; c < 3; ++c) {
                    EXPECT_NEAR(mean[c], want[c], 5)
                        << "part " << i + 1 << ", " << area.name << ", channel "
                        << "RGB"[c];
                }
            }
        }
    }
}

void PrintTo(const VideoCase& c, std::ostream* out) {
    *out << c.name;
}

class TelevisionVideoTest : public ::testing::TestWithParam<VideoCase> {
protected:
    TempDir out_;
};

TEST_P(TelevisionVideoTest, TitleVideo) {
    const VideoCase& c = GetParam();
    const video::VideoOptions options = OptionsOf(c);
    ASSERT_EQ(options.size, c.size);
    ASSERT_EQ(options.audio, c.audio);
    const Geometry g = GeometryOf(c.size);
    const video::Frame frame = video::FrameOf(c.size);
    EXPECT_EQ(frame.width, g.width);
    EXPECT_EQ(frame.height, g.height);
    EXPECT_EQ(frame.pageLeft, g.pageLeft);
    EXPECT_EQ(frame.pageWidth, g.pageWidth);
    ASSERT_EQ(frame.Bytes(), static_cast<std::size_t>(g.width) * g.height * 3 / 2);

    const std::vector<TestPicture> pictures = {PictureFor(c.size, 1)};
    ASSERT_EQ(pictures[0].picture.size(), frame.Bytes());
    const std::string mp3 = Mp3("long");
    const std::string target = out_.File("title.mp4");
    std::string error;
    ASSERT_TRUE(video::WriteVideo(target, {{pictures[0].picture, mp3, "A title"}}, options, error))
        << error;

    const ProbedVideo probed = ProbeVideo(target);
    ASSERT_EQ(probed.error, "");
    ExpectTelevisionPicture(probed, c.size);
    const double seconds = FactsOf(mp3).Seconds();
    ExpectPictureTiming(target, seconds, {0});
    ExpectTelevisionAudio(probed, options, {mp3}, 44100, target, out_);
    ExpectIndexFirst(ReadMp4Layout(target));
    ExpectPlayersReadToTheEnd(target);
    ExpectPagesShown(target, pictures, {0, seconds}, c.size);
    if (!ProgramAvailable("mpv")) {
        GTEST_SKIP() << "mpv is not installed: the video was not played by it";
    }
}

TEST_P(TelevisionVideoTest, AlbumVideo) {
    const VideoCase& c = GetParam();
    const video::VideoOptions options = OptionsOf(c);
    const std::vector<std::string> mp3s = {Mp3("part1"), Mp3("part2"), Mp3("part3")};
    const std::vector<std::string> titles = {"Erster Titel", "Zwei – Ärger über Öl", "Drei"};
    std::vector<TestPicture> pictures;
    std::vector<video::VideoPart> parts;
    std::vector<double> bounds = {0};
    for (std::size_t i = 0; i < mp3s.size(); ++i) {
        pictures.push_back(PictureFor(c.size, static_cast<unsigned>(i + 5)));
        parts.push_back({pictures.back().picture, mp3s[i], titles[i]});
        bounds.push_back(bounds.back() + FactsOf(mp3s[i]).Seconds());
    }
    const std::string target = out_.File("album.mp4");
    std::string error;
    ASSERT_TRUE(video::WriteVideo(target, parts, options, error)) << error;

    const ProbedVideo probed = ProbeVideo(target);
    ASSERT_EQ(probed.error, "");
    ExpectTelevisionPicture(probed, c.size);
    ExpectPictureTiming(target, bounds.back(), {bounds.begin(), bounds.end() - 1});
    ExpectTelevisionAudio(probed, options, mp3s, 44100, target, out_);
    const Mp4Layout layout = ReadMp4Layout(target);
    ExpectIndexFirst(layout);

    // Chapters as ffprobe reads them (from the chapter track where there is one), and as the
    // list in the movie's user data holds them.
    ASSERT_EQ(probed.chapters.size(), titles.size());
    for (std::size_t i = 0; i < titles.size(); ++i) {
        EXPECT_EQ(probed.chapters[i].title, titles[i]) << i;
        EXPECT_NEAR(probed.chapters[i].start, bounds[i], 0.025) << i;
    }
    const std::vector<Mp4Track> chapterTracks = layout.ChapterTracks();
    ASSERT_EQ(chapterTracks.size(), 1u) << "a text track that another track's tref/chap names";
    EXPECT_TRUE(OneOf(chapterTracks[0].handler, {"text", "sbtl"})) << chapterTracks[0].handler;
    EXPECT_TRUE(OneOf(chapterTracks[0].sampleEntry, {"tx3g", "text"}))
        << chapterTracks[0].sampleEntry;
    EXPECT_NE(layout.Find("moov/udta/chpl"), nullptr) << "no chapter list in moov/udta";
    const std::vector<ProbedChapter> listed = layout.ListedChapters();
    ASSERT_EQ(listed.size(), titles.size());
    for (std::size_t i = 0; i < titles.size(); ++i) {
        EXPECT_EQ(listed[i].title, titles[i]) << i;
        EXPECT_NEAR(listed[i].start, bounds[i], 0.025) << i;
    }

    ExpectPlayersReadToTheEnd(target);
    ExpectPagesShown(target, pictures, bounds, c.size);
    if (!ProgramAvailable("mpv")) {
        GTEST_SKIP() << "mpv is not installed: the video was not played by it";
    }
}

INSTANTIATE_TEST_SUITE_P(SizesAndAudio, TelevisionVideoTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<VideoCase>& info) {
                             return std::string(info.param.name);
                         });

// The AAC track of any MP3 is stereo at 44.1 or 48 kHz, the rates every television plays; the
// copied frames keep the file's rate and channels.
TEST(TelevisionAudioTest, RatesAndChannelsOfEveryMp3) {
    struct Case {
        const char* mp3;
        int aacRate;
        int aacBitRate;
    };
    const Case cases[] = {
        {"part1", 44100, 192000},
        {"48k", 48000, 192000},
        {"32k", 48000, 192000},
        {"22k-mono", 48000, 192000},
        {"44k-mono", 44100, 192000},
        // The bit rate is a choice.
        {"part1", 44100, 128000},
    };
    TempDir out;
    const TestPicture picture = PictureFor(video::Size::Hd720, 3);
    for (const Case& c : cases) {
        for (const video::AudioMode mode : {video::AudioMode::Aac, video::AudioMode::CopyMp3}) {
            if (mode == video::AudioMode::CopyMp3 && c.aacBitRate != 192000) {
                continue;
            }
            SCOPED_TRACE(std::string(c.mp3) + (mode == video::AudioMode::Aac
                                                   ? ", AAC at " + std::to_string(c.aacBitRate)
                                                   : ", copied"));
            video::VideoOptions options;
            options.size = video::Size::Hd720;
            options.audio = mode;
            options.aacBitRate = c.aacBitRate;
            const std::string target = out.File("audio.mp4");
            std::string error;
            ASSERT_TRUE(
                video::WriteVideo(target, {{picture.picture, Mp3(c.mp3), "Song"}}, options, error))
                << error;
            const ProbedVideo probed = ProbeVideo(target);
            ASSERT_EQ(probed.error, "");
            ExpectTelevisionAudio(probed, options, {Mp3(c.mp3)}, c.aacRate, target, out);
            ExpectIndexFirst(ReadMp4Layout(target));
            // A GStreamer pipeline waits for ever on a sound track that does not interleave
            // with the pictures as its demuxer expects; each kind of track plays here.
            ExpectPlayersReadToTheEnd(target);
            fs::remove(target);
        }
    }
}

// The readers themselves, on boxes laid out by hand and on a file made by ffmpeg that has
// everything the videos must have, and the same without its index first.

std::string Box(const std::string& type, const std::string& body) {
    const std::uint32_t size = static_cast<std::uint32_t>(body.size() + 8);
    std::string box = {static_cast<char>(size >> 24), static_cast<char>(size >> 16),
                       static_cast<char>(size >> 8), static_cast<char>(size)};
    return box + type + body;
}

TEST(VideoProbeTest, WalksBoxesOfEverySizeForm) {
    TempDir dir;
    const std::string chpl =
        std::string("\x01\0\0\0\0\0\0\0\x01", 9) + std::string(8, '\0') + "\x03" + "One";
    const std::string moov =
        Box("moov", Box("mvhd", std::string(100, '\0')) + Box("udta", Box("chpl", chpl)));
    // An mdat of 20 body bytes with a 64-bit size, then a last box that runs to the end.
    std::string large = std::string("\0\0\0\x01", 4) + "mdat" + std::string(7, '\0') + "\x24" +
                        std::string(20, 'x');
    const std::string good =
        Box("ftyp", "isom") + moov + large + std::string("\0\0\0\0free", 8) + "rest";
    const Mp4Layout layout = ReadMp4Layout(dir.Write("good.mp4", good));
    EXPECT_EQ(layout.error, "");
    EXPECT_EQ(layout.TopLevelTypes(), (std::vector<std::string>{"ftyp", "moov", "mdat", "free"}));
    ASSERT_EQ(layout.boxes.size(), 4u);
    EXPECT_EQ(layout.boxes[2].size, 36u);
    EXPECT_EQ(layout.boxes[3].size, 12u);
    EXPECT_NE(layout.Find("moov/udta/chpl"), nullptr);
    EXPECT_EQ(layout.Find("moov/udta/meta"), nullptr);
    const std::vector<ProbedChapter> listed = layout.ListedChapters();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].title, "One");

    // A box that claims more than its parent holds.
    const std::string bad =
        Box("ftyp", "isom") + Box("moov", Box("trak", "") + std::string("\0\0\0\x40udta", 8));
    EXPECT_NE(ReadMp4Layout(dir.Write("bad.mp4", bad)).error, "");
    // A file cut in the middle of its media data.
    const std::string cut = Box("ftyp", "isom") + moov + large.substr(0, large.size() - 2);
    EXPECT_NE(ReadMp4Layout(dir.Write("cut.mp4", cut)).error, "");
}

TEST(VideoProbeTest, TellsAGoodFileFromOneWithItsIndexLast) {
    TempDir dir;
    const std::string mp3 = Mp3("long");
    const std::string chapters = dir.Write("chapters.txt", ";FFMETADATA1\n"
                                                           "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\n"
                                                           "END=12000\ntitle=Eins\n"
                                                           "[CHAPTER]\nTIMEBASE=1/1000\n"
                                                           "START=12000\nEND=25000\ntitle=Zwei\n");
    const auto make = [&](const std::string& name, bool indexFirst) {
        std::vector<std::string> args = {"-v",
                                         "error",
                                         "-nostdin",
                                         "-y",
                                         "-f",
                                         "lavfi",
                                         "-i",
                                         "testsrc2=size=1280x720:rate=25",
                                         "-i",
                                         mp3,
                                         "-i",
                                         chapters,
                                         "-map",
                                         "0:v",
                                         "-map",
                                         "1:a",
                                         "-map_chapters",
                                         "2",
                                         "-t",
                                         "25.3",
                                         "-c:v",
                                         "libx264",
                                         "-profile:v",
                                         "high",
                                         "-level",
                                         "4.0",
                                         "-pix_fmt",
                                         "yuv420p",
                                         "-g",
                                         "250",
                                         "-force_key_frames",
                                         "12",
                                         "-colorspace",
                                         "bt709",
                                         "-color_primaries",
                                         "bt709",
                                         "-color_trc",
                                         "bt709",
                                         "-color_range",
                                         "tv",
                                         "-c:a",
                                         "aac",
                                         "-b:a",
                                         "192k"};
        if (indexFirst) {
            args.insert(args.end(), {"-movflags", "+faststart"});
        }
        args.push_back(dir.File(name));
        const ProgramRun run = RunProgram("ffmpeg", args, 120);
        EXPECT_TRUE(run.Succeeded()) << run.Describe();
        return dir.File(name);
    };
    const std::string good = make("good.mp4", true);
    const std::string last = make("last.mp4", false);

    const ProbedVideo probed = ProbeVideo(good);
    ASSERT_EQ(probed.error, "");
    ExpectTelevisionPicture(probed, video::Size::Hd720);
    ASSERT_NE(probed.First("audio"), nullptr);
    EXPECT_EQ(probed.First("audio")->profile, "LC");
    ASSERT_EQ(probed.chapters.size(), 2u);
    EXPECT_EQ(probed.chapters[1].title, "Zwei");
    EXPECT_NEAR(probed.chapters[1].start, 12, 0.001);
    ExpectPictureTiming(good, 25.3, {0, 12});
    const Mp4Layout layout = ReadMp4Layout(good);
    ExpectIndexFirst(layout);
    ASSERT_EQ(layout.ChapterTracks().size(), 1u);
    EXPECT_EQ(layout.ChapterTracks()[0].handler, "text");
    const std::vector<ProbedChapter> listed = layout.ListedChapters();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].title, "Eins");
    EXPECT_NEAR(listed[1].start, 12, 0.001);
    ExpectPlayersReadToTheEnd(good);

    const std::vector<std::string> types = ReadMp4Layout(last).TopLevelTypes();
    EXPECT_LT(std::find(types.begin(), types.end(), "mdat"),
              std::find(types.begin(), types.end(), "moov"));
    // Keys 10 s apart from each forced one on.
    const VideoPictures pictures = IndexedPictures(last);
    EXPECT_EQ(pictures.keyTimes, (std::vector<double>{0, 10, 12, 22}));
    EXPECT_EQ(DecodedKeyPictureTimes(last), pictures.keyTimes);
}

} // namespace
