// Titles that are not MPEG audio, made at test time by the formats' own tools from a sox sweep
// of eight seconds, played through the entry points as the player plays an MP3 file.
#include "LoadedLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace decodertest;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Expected lengths derive from this: 8000 ms, or 352800 samples per channel at 44100 Hz. The
// positions used below, up to 7700 ms, have to lie inside it.
constexpr int seconds = 8;

// One row both makes a title and says what playing it must give. The name is the file's name in
// the test folder and the key by which title() finds the row.
struct FormatCase {
    const char* name;
    const char* source; // sox's options for the source file
    const char* encode; // makes OUT from IN; empty: the source is the title
    int rate;           // what the library plays
    int channels;
    // Lossless titles must repeat their samples exactly after a seek; the others may stray by one
    // percent.
    bool lossless;
};

// The surround row is the one whose source and output differ in channels: six go in, two are
// expected back.
const FormatCase formatCases[] = {
    {"tone.flac", "-r 44100 -c 2 -b 16", "flac -s -o OUT IN", 44100, 2, true},
    {"surround.flac", "-r 48000 -c 6 -b 24", "flac -s -o OUT IN", 48000, 2, true},
    {"mono.wav", "-r 22050 -c 1 -b 16", "", 22050, 1, true},
    {"float.wav", "-r 44100 -c 2 -e floating-point -b 32", "", 44100, 2, true},
    {"alac.m4a", "-r 44100 -c 2 -b 16", "ffmpeg -v error -i IN -c:a alac OUT", 44100, 2, true},
    {"aac.m4a", "-r 44100 -c 2 -b 16", "ffmpeg -v error -i IN -c:a aac -b:a 160k OUT", 44100, 2,
     false},
    {"vorbis.ogg", "-r 44100 -c 2 -b 16", "oggenc -Q -o OUT IN", 44100, 2, false},
    {"opus.opus", "-r 48000 -c 2 -b 16", "opusenc --quiet IN OUT", 48000, 2, false},
    // Found by its signature, whatever the name says.
    {"flac-named.mp3", "-r 44100 -c 2 -b 16", "flac -s -o OUT IN", 44100, 2, true},
};

// The search goes on behind the inserted text, so a replacement that itself contains the token is
// not replaced again and the loop ends.
std::string replaced(std::string text, const std::string& token, const std::string& by) {
    for (auto at = text.find(token); at != std::string::npos;
         at = text.find(token, at + by.size())) {
        text.replace(at, token.size(), by);
    }
    return text;
}

std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// How far a decoding strays from another of the same audio, relative to the audio's level.
double deviation(const std::vector<std::int16_t>& got, const std::vector<std::int16_t>& want,
                 std::size_t wantFrom) {
    double error = 0;
    double level = 0;
    // Compares the overlap alone. A decoding that is too short does not show here, so the tests
    // check the sample count separately.
    for (std::size_t i = 0; i < got.size() && wantFrom + i < want.size(); ++i) {
        const double expected = want[wantFrom + i];
        error += (got[i] - expected) * (got[i] - expected);
        level += expected * expected;
    }
    // The root of error energy over signal energy: 101 and -99 against 100 and -100 give sqrt(2 /
    // 20000) = 0.01. Silence or no overlap gives 1.0, which is above both allowances, so an empty
    // reading cannot pass as a perfect one.
    return level > 0 ? std::sqrt(error / level) : 1.0;
}

// Gives the tests a temporary folder per suite and the shared library. A test chooses the output
// first, then calls init(), then opens a title; TearDown() undoes the first two even when an
// assertion ended the test early.
class OtherFormats : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/lumora-formats-XXXXXX";
        // mkdtemp writes the final name over the X's, so the pattern has to be a writable array.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    void SetUp() override { ASSERT_NE(lib().handle, nullptr); }
    void TearDown() override {
        lib().deinit();
        unsetenv("LUMORA_AUDIO_OUTPUT");
    }

    // The title of a case, made when a test first asks for it.
    static fs::path title(std::string_view name) {
        const fs::path path = dir_ / name;
        const auto c = std::find_if(std::begin(formatCases), std::end(formatCases),
                                    [&](const FormatCase& each) { return name == each.name; });
        // A title that an earlier test of the suite made is used again. A name outside the table
        // gives its path, with no file made.
        if (fs::exists(path) || c == std::end(formatCases)) {
            return path;
        }
        const fs::path source = dir_ / (std::string(name) + ".source.wav");
        // sox gets no input and synthesises the sweep, normalised to 3 dB below full scale.
        // Without an encoder it writes the title itself; otherwise it writes the source that the
        // encoder reads.
        std::string command = "sox -q -n " + std::string(c->source) + " '" +
                              (*c->encode != '\0' ? source : path).string() + "' synth " +
                              std::to_string(seconds) + " sine 200-2000 gain -n -3";
        if (*c->encode != '\0') {
            // Joined by &&, so the encoder runs only after sox has succeeded, and the one exit
            // status checked below covers both.
            command += " && " + replaced(replaced(c->encode, "IN", "'" + source.string() + "'"),
                                         "OUT", "'" + path.string() + "'");
        }
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return path;
    }
    // Shared by the plays of a test. readWav() copies the samples into memory, so an earlier
    // result survives the next play.
    static fs::path out() { return dir_ / "out.wav"; }
    static void useOutput(const std::string& value) {
        setenv("LUMORA_AUDIO_OUTPUT", value.c_str(), 1);
    }
    // Takes milliseconds. With 0 for both, play runs from the current position to the end, which
    // is the whole title after opening and the remainder after a seek.
    static Wav playToEnd(int start, int end) {
        unsigned char ended = 0;
        EXPECT_EQ(lib().play(start, end, &ended), 0);
        // The limit is shorter than the eight-second title, so writing to a WAV file has to run
        // faster than real time.
        EXPECT_TRUE(waitFor([&] { return ended == 1; }, 5s));
        EXPECT_TRUE(lib().resetPlayerMode());
        EXPECT_EQ(lib().lastError(), 0);
        return readWav(out());
    }

    // Static, because the suite-level functions set it and titles outlive a single test.
    // FormatPlayback runs as a suite of its own and gets a fresh folder.
    static inline fs::path dir_;
};

class FormatPlayback : public OtherFormats, public ::testing::WithParamInterface<FormatCase> {};

// The first full play is the reference: the range and the tail played later are compared with its
// samples, not with the source file, so the same check serves lossy formats.
TEST_P(FormatPlayback, PlaysToTheEndAndSeeksSampleAccurately) {
    const FormatCase& c = GetParam();
    const std::int64_t total = std::int64_t{seconds} * c.rate;
    useOutput("wav:" + out().string());
    ASSERT_TRUE(lib().init());
    lib().openFile(title(c.name));
    ASSERT_EQ(lib().lastError(), 0);
    // Exact for lossy formats too, so the padding their encoders add must not count as part of the
    // title.
    EXPECT_EQ(lib().getLength(), seconds * 1000);
    EXPECT_EQ(lib().getFrequency(), c.rate);
    EXPECT_EQ(lib().getLayer(), 0) << "no MPEG layer";
    EXPECT_GT(lib().getBitrate(), 0);
    EXPECT_EQ(lib().getPlayerMode(), MPEG_MODE_STOPPED);

    unsigned char ended = 0;
    ASSERT_EQ(lib().play(0, 0, &ended), 0);
    ASSERT_TRUE(waitFor([&] { return ended == 1; }, 5s));
    EXPECT_EQ(lib().getPlayerMode(), MPEG_MODE_ENDED);
    EXPECT_EQ(lib().getCurrentPos(), lib().getLength());
    EXPECT_TRUE(lib().resetPlayerMode());
    EXPECT_EQ(lib().lastError(), 0);
    const Wav full = readWav(out());
    ASSERT_TRUE(full.valid);
    EXPECT_EQ(full.rate, c.rate);
    EXPECT_EQ(full.channels, c.channels);
    EXPECT_EQ(full.samples, total);

    // A range and a seek land on the very samples the whole title has there; lossy decoders
    // find their state again within their lead-in.
    const auto at = [&](int ms) {
        // Dividing before multiplying by the channels keeps the index on the first channel of a
        // frame: 6200 ms at 44100 Hz stereo is frame 273420, index 546840.
        return static_cast<std::size_t>(std::int64_t{ms} * c.rate / 1000 * c.channels);
    };
    const double allowed = c.lossless ? 0.0 : 0.01;
    const Wav range = playToEnd(2500, 3500);
    EXPECT_EQ(range.samples, c.rate);
    EXPECT_LE(deviation(range.pcm, full.pcm, at(2500)), allowed);
    lib().seek(6200);
    EXPECT_EQ(lib().getCurrentPos(), 6200);
    const Wav tail = playToEnd(0, 0);
    // 31 / 5 is the 6.2 seconds in whole numbers, exact because the rates divide by 5: at 44100
    // Hz, 352800 - 273420 leaves 79380 samples.
    EXPECT_EQ(tail.samples, total - c.rate * 31 / 5);
    EXPECT_LE(deviation(tail.pcm, full.pcm, at(6200)), allowed);
    lib().close();
    EXPECT_EQ(lib().getPlayerMode(), MPEG_MODE_CLOSED);
}

INSTANTIATE_TEST_SUITE_P(Files, FormatPlayback, ::testing::ValuesIn(formatCases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             // GoogleTest accepts letters, digits and underscores in these names,
                             // so flac-named.mp3 becomes flac_named_mp3. The cast is needed
                             // because isalnum is undefined for negative values.
                             for (char& ch : name) {
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) != 0 ? ch : '_';
                             }
                             return name;
                         });

// A title so short that FFmpeg's Ogg reader has no page to take its first timestamp from: the
// first decoded samples are stamped later than the title begins, and the start is filled so
// that the title keeps its length.
TEST_F(OtherFormats, AVeryShortVorbisTitleKeepsItsLength) {
    const fs::path source = dir_ / "short.wav";
    const fs::path vorbis = dir_ / "short.ogg";
    const std::string command = "sox -q -n -r 44100 -c 2 -b 16 '" + source.string() +
                                "' synth 1 sine 440 sine 660 && oggenc -Q -o '" + vorbis.string() +
                                "' '" + source.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    useOutput("wav:" + out().string());
    ASSERT_TRUE(lib().init());
    lib().openFile(vorbis);
    ASSERT_EQ(lib().lastError(), 0);
    EXPECT_EQ(lib().getLength(), 1000);
    EXPECT_EQ(playToEnd(0, 0).samples, 44100);
    // Playing to the end must not correct the length here, unlike for the cut title below, whose
    // audio really is shorter.
    EXPECT_EQ(lib().getLength(), 1000);
}

TEST_F(OtherFormats, AnUnreadableFileGivesTheInputCode) {
    const std::string flac = bytesOf(title("tone.flac"));
    const std::string aac = bytesOf(title("aac.m4a"));
    // A fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string noise(20000, '\0');
    for (char& byte : noise) {
        byte = static_cast<char>(random());
    }
    // The 42 bytes kept for frames.flac are the FLAC marker (4), a block header (4) and the stream
    // information (34), so the file is recognised and fails only at its frames.
    const struct {
        const char* name;
        std::string bytes;
    } damaged[] = {
        {"text.flac", "no audio in here\n"},
        {"empty.wav", ""},
        {"noise.ogg", noise},
        // The header of a real title, noise where its frames were.
        {"frames.flac", flac.substr(0, 42) + noise},
        // Cut before the index that the encoder writes last.
        {"cut.m4a", aac.substr(0, aac.size() / 2)},
    };
    useOutput("null");
    ASSERT_TRUE(lib().init());
    for (const auto& file : damaged) {
        const fs::path path = dir_ / file.name;
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before the library opens it.
        std::ofstream(path, std::ios::binary) << file.bytes;
        lib().openFile(path);
        EXPECT_EQ(lib().lastError(), MPEG_ERR_INPUT) << file.name;
        EXPECT_EQ(lib().getPlayerMode(), MPEG_MODE_CLOSED) << file.name;
    }
}

// A title cut short plays what it holds and ends there, as a cut MP3 file does.
TEST_F(OtherFormats, ACutTitleEndsWhereItsAudioDoes) {
    const std::string flac = bytesOf(title("tone.flac"));
    const fs::path cut = dir_ / "half.flac";
    std::ofstream(cut, std::ios::binary) << flac.substr(0, flac.size() / 2);
    useOutput("wav:" + out().string());
    ASSERT_TRUE(lib().init());
    lib().openFile(cut);
    ASSERT_EQ(lib().lastError(), 0);
    EXPECT_EQ(lib().getLength(), seconds * 1000) << "as the header says";
    const Wav wav = playToEnd(0, 0);
    const std::int64_t total = std::int64_t{seconds} * 44100;
    // Half the bytes are not exactly half the samples, as frames compress differently, hence a
    // window of 141120 to 211680 samples.
    EXPECT_GT(wav.samples, total * 4 / 10);
    EXPECT_LT(wav.samples, total * 6 / 10);
    // Once the end has been reached, the length follows what was really played: 176400 samples
    // would give 4000 ms.
    EXPECT_EQ(lib().getLength(), wav.samples * 1000 / 44100);
}

TEST_F(OtherFormats, SeeksWhilePlayingAtRealTime) {
    useOutput("null");
    ASSERT_TRUE(lib().init());
    lib().openFile(title("opus.opus"));
    ASSERT_EQ(lib().lastError(), 0);
    unsigned char ended = 0;
    ASSERT_EQ(lib().play(0, 0, &ended), 0);
    std::this_thread::sleep_for(100ms);
    lib().pause();
    // 7700 ms of the 8000, which leaves 300 ms to play after the seek.
    const int nearTheEnd = lib().getLength() - 300;
    lib().seek(nearTheEnd);
    // The new position must show while still paused, before any further audio is played.
    EXPECT_EQ(lib().getCurrentPos(), nearTheEnd);
    lib().restart();
    const auto seeked = Clock::now();
    // The limit is far below the length of the title, so a seek that was ignored fails here. The
    // lower bound below leaves 50 ms of slack on the 300 ms that remain.
    ASSERT_TRUE(waitFor([&] { return ended == 1; }, 3s));
    const auto took = Clock::now() - seeked;
    EXPECT_GE(took, 250ms) << "the rest plays at real time";
    EXPECT_LT(took, 1500ms) << "not the whole title";
    EXPECT_EQ(lib().getCurrentPos(), lib().getLength());
    EXPECT_TRUE(lib().resetPlayerMode());
    EXPECT_EQ(lib().lastError(), 0);
}

} // namespace
