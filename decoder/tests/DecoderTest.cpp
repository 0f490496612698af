/*
 * Tests the built decoder library through its exported functions, on short MP3 files that sox and
 * lame generate in a temporary directory. libmpg123 supplies the expected sample counts. WAV
 * output shows exactly what was played, while the null output runs in real time and serves to time
 * the controls. The output is chosen through LUMORA_AUDIO_OUTPUT, which has to be set before
 * init() reads it. After each test the library is shut down and the variable removed, so that the
 * next one starts afresh.
 */
#include "LoadedLibrary.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <mpg123.h>

namespace {

using namespace decodertest;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// One generated file and what the library should report about it. The name serves as file name and
// as test name, so it may hold only letters, digits and underscores. The rate must agree with the
// resampling in lameOptions.
struct Mp3Case {
    const char* name;
    int rate;
    int channels;
    const char* lameOptions;
    int cbrKbps; // 0 for VBR
};

// MPEG-1 CBR and VBR (with and without the Xing/Info header), MPEG-2 and MPEG-2.5.
const Mp3Case mp3Cases[] = {
    {"cbr44", 44100, 2, "-b 128", 128},
    {"vbr44", 44100, 2, "-V 4", 0},
    {"vbr44notag", 44100, 2, "-V 4 -t", 0},
    {"mpeg2_22", 22050, 1, "-b 32 --resample 22.05", 32},
    {"mpeg25_11", 11025, 1, "-b 16 --resample 11.025", 16},
};

// Stays all zero when the file cannot be read, which callers can tell by the sample count.
struct Reference {
    std::int64_t samples = 0;
    long rate = 0;
    int channels = 0;
};

// What libmpg123 itself says about a file after a full scan.
Reference reference(const fs::path& path) {
    Reference result;
    mpg123_handle* mh = mpg123_new(nullptr, nullptr);
    int encoding = 0;
    if (mh != nullptr && mpg123_open(mh, path.c_str()) == MPG123_OK &&
        mpg123_getformat(mh, &result.rate, &result.channels, &encoding) == MPG123_OK &&
        mpg123_scan(mh) == MPG123_OK) {
        // The scan makes this count exact. Without it the length of a VBR file lacking a header is
        // only an estimate.
        result.samples = mpg123_length(mh);
    }
    mpg123_delete(mh);
    return result;
}

class DecoderTest : public ::testing::Test {
protected:
    // Runs once for DecoderTest and once for WavPlayback, which inherits it, so each suite
    // generates and removes its own set of files.
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/lumora-decoder-XXXXXX";
        // mkdtemp() writes the final name into the array, which is why the pattern is not a
        // constant.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        for (const Mp3Case& c : mp3Cases) {
            const fs::path wav = dir_ / (std::string(c.name) + ".wav");
            // Makes one second of tone and encodes it. Because of the && a failure of either
            // program gives a nonzero result, so a missing tool stops the suite here.
            const std::string command =
                "sox -q -n -r " + std::to_string(c.rate) + " -c " + std::to_string(c.channels) +
                " " + wav.string() + " synth 1 sine 440 sine 660 && lame --quiet " + c.lameOptions +
                " " + wav.string() + " " + mp3(c.name).string();
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
        }
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    void SetUp() override { ASSERT_NE(lib().handle, nullptr); }
    void TearDown() override {
        // Also runs after tests whose init() failed or that shut the library down themselves;
        // deinit() then finds nothing left to release.
        lib().deinit();
        unsetenv("LUMORA_AUDIO_OUTPUT");
    }

    static fs::path mp3(const std::string& name) { return dir_ / (name + ".mp3"); }
    static fs::path out() { return dir_ / "out.wav"; }
    static void useOutput(const std::string& value) {
        setenv("LUMORA_AUDIO_OUTPUT", value.c_str(), 1);
    }

    // Plays the open stream to its end into the WAV file and returns what the file holds.
    static Wav playToEnd(int start, int end) {
        // Start and end are milliseconds, and 0 for both plays from the current position to the
        // end. The output must already be out(), since that file is read back.
        unsigned char ended = 0;
        EXPECT_EQ(lib().play(start, end, &ended), 0);
        EXPECT_EQ(lib().lastError(), 0);
        // The worker stops its sink before it sets the mark, so the file is read only after that.
        EXPECT_TRUE(waitFor([&] { return ended == 1; }, 5s));
        return readWav(out());
    }

    static inline fs::path dir_;
};

TEST_F(DecoderTest, ExportsExactlyTheNineteenEntryPoints) {
    const std::set<std::string> expected{"init",        "deinit",          "Open",
                                         "Pause",       "Restart",         "Stop",
                                         "SetPriority", "SetOutputDevice", "Play",
                                         "Close",       "GetFrequency",    "GetBitrate",
                                         "GetLayer",    "GetPlayerMode",   "GetCurrentPos",
                                         "GetLength",   "ResetPlayerMode", "Seek",
                                         "LastError"};
    // nm lists the dynamic symbols the library defines itself, leaving out those it imports.
    const std::string command = std::string("nm -D --defined-only ") + LUMORA_MPEGDLL;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> exported;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        char type = 0;
        char name[256] = {};
        // Skips the address and keeps type and name, so "0000000000001130 T Open" gives "Open".
        // The width 255 leaves room for the terminating zero.
        if (std::sscanf(line, "%*s %c %255s", &type, name) == 2) {
            exported.insert(name);
        }
    }
    EXPECT_EQ(pclose(pipe), 0);
    // Comparing whole sets catches a missing function as well as a helper exported by mistake.
    EXPECT_EQ(exported, expected);
}

class WavPlayback : public DecoderTest, public ::testing::WithParamInterface<Mp3Case> {};

TEST_P(WavPlayback, WritesEveryDecodedSampleAndReportsTheStream) {
    const Mp3Case& c = GetParam();
    const Reference ref = reference(mp3(c.name));
    ASSERT_GT(ref.samples, 0);
    useOutput("wav:" + out().string());
    ASSERT_TRUE(lib().init());
    lib().openFile(mp3(c.name));
    ASSERT_EQ(lib().lastError(), 0);

    const double refMs = static_cast<double>(ref.samples) * 1000.0 / static_cast<double>(ref.rate);
    // The tolerance is one Layer III frame: 1152 samples in MPEG-1, 576 at the lower rates of
    // MPEG-2 and 2.5. That makes about 26 ms at 44100 and 22050 Hz and about 52 ms at 11025 Hz.
    const double frameMs = (c.rate >= 32000 ? 1152.0 : 576.0) * 1000.0 / c.rate;
    EXPECT_NEAR(lib().getLength(), refMs, frameMs);
    EXPECT_EQ(lib().getFrequency(), c.rate);
    EXPECT_EQ(lib().getLayer(), 3);
    if (c.cbrKbps > 0) {
        EXPECT_EQ(lib().getBitrate(), c.cbrKbps);
    } else {
        // Bytes times 8 over milliseconds gives kbit/s: 16000 bytes in 1000 ms are 128. The 15
        // percent leave room for tags and for a different way of averaging.
        const double average = static_cast<double>(fs::file_size(mp3(c.name))) * 8.0 / refMs;
        EXPECT_NEAR(lib().getBitrate(), average, average * 0.15);
    }
    EXPECT_EQ(lib().getPlayerMode(), MPEG_MODE_STOPPED);

    const Wav wav = playToEnd(0, 0);
    ASSERT_TRUE(wav.valid);
    EXPECT_EQ(wav.format, 1);
    EXPECT_EQ(wav.bits, 16);
    EXPECT_EQ(wav.rate, c.rate);
    EXPECT_EQ(wav.channels, c.channels);
    EXPECT_EQ(wav.samples, ref.samples);
    EXPECT_EQ(lib().getPlayerMode(), MPEG_MODE_ENDED);
    // Holds even when a header gave a slightly different length, because the worker corrects the
    // length once the source is done.
    EXPECT_EQ(lib().getCurrentPos(), lib().getLength());
    EXPECT_TRUE(lib().resetPlayerMode());
    EXPECT_EQ(lib().lastError(), 0);
    EXPECT_EQ(lib().getPlayerMode(), MPEG_MODE_STOPPED);

    // The same title plays again from its start.
    EXPECT_EQ(playToEnd(0, 0).samples, ref.samples);
    lib().close();
    EXPECT_EQ(lib().getPlayerMode(), MPEG_MODE_CLOSED);
}

// Names each case after its file, so a failure shows "cbr44" rather than an index.
INSTANTIATE_TEST_SUITE_P(Files, WavPlayback, ::testing::ValuesIn(mp3Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DecoderTest, PlaysRangesAndSeeksWithinTheStream) {
    const Reference ref = reference(mp3("cbr44"));
    useOutput("wav:" + out().string());
    ASSERT_TRUE(lib().init());
    lib().openFile(mp3("cbr44"));
    const int length = lib().getLength();

    // Positions outside the title are clamped and count as success, not as an error.
    lib().seek(-500);
    EXPECT_EQ(lib().lastError(), 0);
    EXPECT_EQ(lib().getCurrentPos(), 0);
    lib().seek(length + 5000);
    EXPECT_EQ(lib().getCurrentPos(), length);

    // Positions are sample-accurate: 500 ms from 200 ms on.
    EXPECT_EQ(playToEnd(200, 700).samples, 22050);
    EXPECT_TRUE(lib().resetPlayerMode());
    // Play without a start position begins where Seek put the stream.
    lib().seek(250);
    // 250 ms at 44100 Hz are the 11025 samples missing here; the 600 ms start below leaves out
    // 26460.
    EXPECT_EQ(playToEnd(0, 0).samples, ref.samples - 11025);
    // An end before the start means the end of the stream.
    EXPECT_EQ(playToEnd(600, 300).samples, ref.samples - 26460);
}

TEST_F(DecoderTest, OutputFileNameOverridesTheOutputInitChose) {
    useOutput("null");
    ASSERT_TRUE(lib().init());
    // Comes after init(), since the call is refused with the mode error before it.
    lib().setOutputDevice(0, out().c_str());
    ASSERT_EQ(lib().lastError(), 0);
    lib().openFile(mp3("mpeg2_22"));
    const auto started = Clock::now();
    EXPECT_EQ(playToEnd(0, 0).samples, reference(mp3("mpeg2_22")).samples);
    // Paced, this one-second title would take about a second, so a quick finish shows that the
    // null output is not in use.
    EXPECT_LT(Clock::now() - started, 500ms) << "a file output is not paced";
}

// A Xing header whose frame count is absurd: the length stays a length.
TEST_F(DecoderTest, AHugeFrameCountGivesTheLongestLengthNotANegativeOne) {
    std::string bytes;
    {
        std::ifstream in(mp3("vbr44"), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // lame writes "Xing" into VBR files and "Info" into CBR files; the layout after the tag is the
    // same.
    std::size_t xing = bytes.find("Xing");
    if (xing == std::string::npos) {
        xing = bytes.find("Info");
    }
    ASSERT_NE(xing, std::string::npos);
    // Four flag bytes follow the tag, highest first, so bit 0 of the last one says whether a frame
    // count comes next at offset 8.
    ASSERT_NE(bytes[xing + 7] & 1, 0) << "the header holds a frame count";
    // 0x10000000 frames of 1152 samples are about 7 million seconds at 44100 Hz. That is 7 billion
    // ms, more than an int holds. The explicit length 4 keeps the zero bytes, which would
    // otherwise end the string.
    bytes.replace(xing + 8, 4, "\x10\x00\x00\x00", 4);
    const fs::path huge = dir_ / "huge.mp3";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // library opens it.
    std::ofstream(huge, std::ios::binary) << bytes;

    useOutput("null");
    ASSERT_TRUE(lib().init());
    lib().openFile(huge);
    ASSERT_EQ(lib().lastError(), 0);
    EXPECT_EQ(lib().getLength(), std::numeric_limits<int>::max());
    lib().close();
    lib().deinit();
}

TEST_F(DecoderTest, ReportsErrorCodes) {
    useOutput("null");
    unsigned char ended = 0;
    lib().openFile(mp3("cbr44"));
    EXPECT_EQ(lib().lastError(), MPEG_ERR_MODE) << "Open before init";

    ASSERT_TRUE(lib().init());
    EXPECT_NE(lib().play(0, 0, &ended), 0);
    EXPECT_EQ(lib().lastError(), MPEG_ERR_MODE) << "Play without Open";
    lib().seek(100);
    EXPECT_EQ(lib().lastError(), MPEG_ERR_MODE) << "Seek without Open";

    lib().openFile(dir_ / "missing.mp3");
    EXPECT_EQ(lib().lastError(), MPEG_ERR_INPUT);
    const fs::path text = dir_ / "text.mp3";
    std::ofstream(text) << "no MPEG audio in here\n";
    lib().openFile(text);
    EXPECT_EQ(lib().lastError(), MPEG_ERR_INPUT);
    // The file itself is good; only the stream flag of 1 causes the refusal.
    lib().open(mp3("cbr44").c_str(), 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
               nullptr);
    EXPECT_EQ(lib().lastError(), MPEG_ERR_NOT_SEEKABLE) << "stream mode";

    lib().openFile(mp3("cbr44"));
    ASSERT_EQ(lib().lastError(), 0);
    lib().pause();
    EXPECT_EQ(lib().lastError(), MPEG_ERR_MODE) << "Pause while stopped";
    lib().restart();
    EXPECT_EQ(lib().lastError(), MPEG_ERR_MODE) << "Restart while stopped";
    EXPECT_EQ(lib().getPlayerMode(), MPEG_MODE_STOPPED);
    // The successful mode query just before has replaced the error code with 0.
    EXPECT_EQ(lib().lastError(), 0);
    // Needed before the next case: an initialised library answers init() with true without looking
    // at the variable again.
    lib().deinit();

    useOutput("speakers");
    EXPECT_FALSE(lib().init());
    EXPECT_EQ(lib().lastError(), MPEG_ERR_OUTPUT) << "unknown output choice";
}

TEST_F(DecoderTest, NullOutputKeepsRealTimeAndObeysTheControls) {
    useOutput("null");
    ASSERT_TRUE(lib().init());
    // Lowers the worker's priority by one step, which needs no special right.
    lib().setPriority(-1);
    lib().openFile(mp3("cbr44"));
    unsigned char ended = 1; // left from the previous title
    const auto started = Clock::now();
    ASSERT_EQ(lib().play(0, 0, &ended), 0);
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(lib().getPlayerMode(), MPEG_MODE_PLAYING);
    EXPECT_FALSE(lib().resetPlayerMode());
    std::this_thread::sleep_for(200ms);
    const int early = lib().getCurrentPos();
    // Wide bounds around the 200 ms slept, to allow for thread start and a busy machine.
    EXPECT_GT(early, 50);
    EXPECT_LT(early, 400);

    lib().pause();
    EXPECT_EQ(lib().getPlayerMode(), MPEG_MODE_PAUSED);
    std::this_thread::sleep_for(50ms);
    // Reads the position twice, 200 ms apart; it must be identical, not merely close.
    const int paused = lib().getCurrentPos();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(lib().getCurrentPos(), paused);
    lib().restart();
    EXPECT_EQ(lib().lastError(), 0);
    EXPECT_TRUE(waitFor([] { return lib().getCurrentPos() > 600; }, 2s));

    ASSERT_TRUE(waitFor([&] { return ended == 1; }, 3s));
    // 800 ms instead of the full second leaves some slack, and the 200 ms are the measured part of
    // the pause.
    EXPECT_GE(Clock::now() - started, 800ms + 200ms) << "real time plus the pause";
    EXPECT_TRUE(lib().resetPlayerMode());

    // Stop ends playing at once, without the end mark; a seek while playing jumps.
    ASSERT_EQ(lib().play(0, 0, &ended), 0);
    std::this_thread::sleep_for(100ms);
    const auto stopping = Clock::now();
    lib().stop();
    // stop() joins the worker, so this also shows that a pacing wait is cut short.
    EXPECT_LT(Clock::now() - stopping, 100ms);
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(lib().getPlayerMode(), MPEG_MODE_STOPPED);
    EXPECT_EQ(lib().getCurrentPos(), 0);

    ASSERT_EQ(lib().play(0, 0, &ended), 0);
    const auto seeking = Clock::now();
    lib().seek(800);
    // Must hold immediately, because seek() sets the reported position before the worker has
    // moved.
    EXPECT_GE(lib().getCurrentPos(), 800);
    ASSERT_TRUE(waitFor([&] { return ended == 1; }, 3s));
    // From 800 ms on about 200 ms of audio remain, whereas playing from the start would take a
    // full second.
    EXPECT_LT(Clock::now() - seeking, 500ms);
}

TEST_F(DecoderTest, InitFailsWithOutputCodeWhenNoLiveOutputOpens) {
    // No sound server and no ALSA device, whatever this machine has.
    const fs::path emptyConfig = dir_ / "asound.conf";
    std::ofstream(emptyConfig).put('\n');
    // The socket path does not exist, so the connection attempt fails and init() goes on to the
    // out123 drivers, which find no ALSA device in the empty configuration.
    setenv("PULSE_SERVER", "unix:/nonexistent/lumora-pulse", 1);
    setenv("ALSA_CONFIG_PATH", emptyConfig.c_str(), 1);
    unsetenv("LUMORA_AUDIO_OUTPUT");
    const auto started = Clock::now();
    EXPECT_FALSE(lib().init());
    EXPECT_EQ(lib().lastError(), MPEG_ERR_OUTPUT);
    EXPECT_LT(Clock::now() - started, 3s) << "only the listed drivers are tried";
    lib().openFile(mp3("cbr44"));
    // A failed init() leaves the library uninitialised, so even a good file is refused with the
    // mode error.
    EXPECT_EQ(lib().lastError(), MPEG_ERR_MODE);
}

} // namespace
