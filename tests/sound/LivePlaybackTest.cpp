// The player component and the decoder library playing through a private sound server: real
// time, the position, pause and restart, stop, and a change of title while one plays.

#include "page/player/TMPEGPlayer.h"

#include "ToneFile.h"
#include "support/SoundServer.h"
#include "support/TempDir.h"

#include <QLibrary>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// GetPlayerMode is compared with these two values after Stop and after Pause.
constexpr int kModeStopped = 1;
constexpr int kModePaused = 3;

// Polls every 10 ms. The condition is tested before the deadline, so one that already holds
// returns true without sleeping, and the limit is looked at only after a test has failed.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// The cast cuts off fractions, so 99.9 ms counts as 99.
long Ms(Clock::duration duration) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
}

// The library's controls that the player component does not forward.
struct Controls {
    // QLibrary::resolve loads the library on demand, so the pointers are filled while the fixture
    // is constructed, before SetUp runs. They are null if loading fails, and the load assertion in
    // SetUp then ends the test before its body can call one. Each cast has to match the signature
    // the library exports.
    explicit Controls(QLibrary& library)
        : Pause(reinterpret_cast<void (*)()>(library.resolve("Pause")))
        , Restart(reinterpret_cast<void (*)()>(library.resolve("Restart")))
        , Stop(reinterpret_cast<void (*)()>(library.resolve("Stop")))
        , GetPlayerMode(reinterpret_cast<int (*)()>(library.resolve("GetPlayerMode")))
        , GetLength(reinterpret_cast<int (*)()>(library.resolve("GetLength")))
        , LastError(reinterpret_cast<int (*)()>(library.resolve("LastError")))
        , deinit(reinterpret_cast<void (*)()>(library.resolve("deinit"))) {}
    void (*Pause)();
    void (*Restart)();
    void (*Stop)();
    int (*GetPlayerMode)();
    int (*GetLength)();
    int (*LastError)();
    void (*deinit)();
};

class LivePlayback : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP leaves SetUp and keeps the test body from running, but TearDown still runs,
        // which is why that asks IsLoaded first.
        if (!server.Running()) {
            GTEST_SKIP() << "no sound server: " << server.Failure();
        }
        ASSERT_TRUE(library.load()) << library.errorString().toStdString();
        player.PathToDLL = QStringLiteral(LUMORA_MPEGDLL_DIR);
        ASSERT_NO_THROW(player.InitLibrary()) << "the live output did not open";
    }

    void TearDown() override {
        if (player.IsLoaded()) {
            // The stream is closed before deinit shuts the library down.
            player.Close();
            controls.deinit();
        }
    }

    // Lets the title play out and returns the positions seen on the way, every 20 ms. With
    // the time Play was called, also the largest lead of a position over the time since then.
    std::vector<int> PlayOut(std::chrono::milliseconds limit,
                             std::optional<Clock::time_point> played = std::nullopt,
                             long* lead = nullptr) {
        std::vector<int> positions;
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            // The time is taken before the position is asked for, so a slow CurrentPos can only
            // make the lead look larger, never hide one. A position of 520 read 500 ms after Play
            // gives a lead of 20.
            const auto now = Clock::now();
            const int position = player.CurrentPos();
            if (played && lead != nullptr) {
                *lead = std::max(*lead, position - Ms(now - *played));
            }
            // Stored before the end is checked, so the last position read is part of the result
            // even when the title has just ended.
            positions.push_back(position);
            if (player.CheckPlayEnd()) {
                return positions;
            }
            std::this_thread::sleep_for(20ms);
        }
        // A fatal assertion cannot be used in a function that returns a value, so the timeout is
        // recorded here and the caller still gets the positions seen so far.
        ADD_FAILURE() << "the title did not end within " << limit.count() << " ms";
        return positions;
    }

    // Members are destroyed in reverse order: the player goes first and the server last. The
    // library also has to stand before the controls, whose initialiser resolves from it.
    SoundServer server;
    TempDir dir;
    QLibrary library{QStringLiteral(LUMORA_MPEGDLL)};
    Controls controls{library};
    page::TMPEGPlayer player;
};

TEST_F(LivePlayback, PlaysToTheEndAtRealTimePaceWithARisingPosition) {
    const std::string song = ToneFile(dir, "song.mp3", 2, 440);
    ASSERT_FALSE(song.empty());
    // Recording starts before Play so that the beginning of the title is captured too.
    ASSERT_TRUE(server.StartRecording());
    player.SetStreamName(song);
    player.Open();
    EXPECT_EQ(controls.GetLength(), 2000);

    const auto started = Clock::now();
    player.Play();
    // Stays 0 if the position never gets ahead of the clock.
    long lead = 0;
    const std::vector<int> positions = PlayOut(10s, started, &lead);
    const long took = Ms(Clock::now() - started);
    // The sound server holds audio that has been written but not yet heard.
    EXPECT_LE(lead, 50) << "the position ran ahead of what can have been heard";
    // Two seconds of sound, with 400 ms of slack for coarse timing.
    EXPECT_GE(took, 1600) << "the title played faster than real time";
    EXPECT_LT(took, 6000);
    EXPECT_FALSE(player.Playing());
    ASSERT_FALSE(positions.empty());
    // Equal neighbours pass, so the position may stand still between samples, but a single step
    // back fails.
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_GE(positions.back(), 1900);
    std::vector<int> steps = positions;
    // std::unique collapses runs of equal values, so the difference counts the distinct steps: 0,
    // 0, 40, 40, 80 gives 3.
    EXPECT_GT(std::unique(steps.begin(), steps.end()) - steps.begin(), 10)
        << "the position rises in steps as the title plays, not at once";

    // What the server played is the whole title, once.
    EXPECT_NEAR(SoundingSeconds(server.StopRecording(), SoundServer::RecordingRate), 2.0, 0.15);
}

TEST_F(LivePlayback, PauseHoldsThePositionAndRestartGoesOn) {
    const std::string song = ToneFile(dir, "song.mp3", 2, 440);
    ASSERT_FALSE(song.empty());
    ASSERT_TRUE(server.StartRecording());
    player.SetStreamName(song);
    player.Open();
    const auto started = Clock::now();
    player.Play();
    // Pausing is only meaningful once the title is well under way, hence the fatal assertion.
    ASSERT_TRUE(WaitFor([&] { return player.CurrentPos() >= 300; }, 5s));

    controls.Pause();
    EXPECT_EQ(controls.LastError(), 0);
    EXPECT_EQ(controls.GetPlayerMode(), kModePaused);
    // Read after Pause has returned, so this is the position that must hold through the 700 ms of
    // sleep.
    const int held = player.CurrentPos();
    std::this_thread::sleep_for(700ms);
    EXPECT_EQ(player.CurrentPos(), held) << "the position moved while paused";
    EXPECT_FALSE(player.CheckPlayEnd());

    controls.Restart();
    EXPECT_EQ(controls.LastError(), 0);
    EXPECT_TRUE(WaitFor([&] { return player.CurrentPos() > held; }, 5s));
    // No start time is passed, because the pause would distort a lead measured against the clock.
    const std::vector<int> rest = PlayOut(10s);
    EXPECT_TRUE(std::is_sorted(rest.begin(), rest.end()));
    EXPECT_GE(Ms(Clock::now() - started), 1600 + 700) << "real time plus the pause";

    // Nothing of the title is lost or played twice through the pause.
    EXPECT_NEAR(SoundingSeconds(server.StopRecording(), SoundServer::RecordingRate), 2.0, 0.15);
}

TEST_F(LivePlayback, StopAndAChangeOfTitleEndThePlayingTitleAtOnce) {
    const std::string first = ToneFile(dir, "first.mp3", 2, 440);
    const std::string second = ToneFile(dir, "second.mp3", 1, 660);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    player.SetStreamName(first);
    player.Open();
    player.Play();
    ASSERT_TRUE(WaitFor([&] { return player.CurrentPos() >= 200; }, 5s));

    auto stopping = Clock::now();
    controls.Stop();
    EXPECT_LT(Ms(Clock::now() - stopping), 500);
    EXPECT_EQ(controls.LastError(), 0);
    EXPECT_EQ(controls.GetPlayerMode(), kModeStopped);
    EXPECT_EQ(player.CurrentPos(), 0);
    // Leaves time for a late end report to show up before the check below.
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(player.CheckPlayEnd()) << "a stopped title has not played out";

    // The window's change of title: the playing stream is closed, the next one opened.
    player.Play();
    ASSERT_TRUE(WaitFor([&] { return player.CurrentPos() >= 200; }, 5s));
    stopping = Clock::now();
    // The player is still playing the first title here, and no Close is called in between.
    player.SetStreamName(second);
    player.Open();
    player.Play();
    EXPECT_LT(Ms(Clock::now() - stopping), 500);
    EXPECT_EQ(controls.GetLength(), 1000);
    const std::vector<int> positions = PlayOut(10s);
    ASSERT_FALSE(positions.empty());
    // A leftover position of the first title, at 200 or more, followed by the start of the second
    // would break the order.
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_GE(positions.back(), 900);
    EXPECT_LE(positions.back(), 1000);
}

// A command must not wait for the sound server, which takes little audio while a stream
// starts: at any moment of a title, from its first 50 ms on.
TEST_F(LivePlayback, EveryCommandAnswersWithinATenthOfASecondFromTheStartOfATitle) {
    // Three seconds outlast the longest run of waits on one title, 500 ms before Pause and 500 ms
    // after Restart, so no command meets a title that has already ended.
    const std::string first = ToneFile(dir, "first.mp3", 3, 440);
    const std::string second = ToneFile(dir, "second.mp3", 3, 660);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    const auto timed = [](const std::function<void()>& command) {
        const auto started = Clock::now();
        command();
        return Ms(Clock::now() - started);
    };
    for (const auto after : {50ms, 200ms, 500ms}) {
        SCOPED_TRACE("command " + std::to_string(after.count()) + " ms after Play");
        // From the second round on, this opens a title again after the Close that ended the round
        // before.
        player.SetStreamName(first);
        player.Open();

        player.Play();
        std::this_thread::sleep_for(after);
        EXPECT_LT(timed(controls.Stop), 100) << "Stop";
        EXPECT_EQ(controls.GetPlayerMode(), kModeStopped);

        // Stop leaves the title open, so Play needs no new Open.
        player.Play();
        std::this_thread::sleep_for(after);
        EXPECT_LT(timed(controls.Pause), 100) << "Pause";
        EXPECT_EQ(controls.GetPlayerMode(), kModePaused);
        EXPECT_LT(timed(controls.Restart), 100) << "Restart";
        std::this_thread::sleep_for(after);
        EXPECT_LT(timed(controls.Stop), 100) << "Stop after Restart";

        // The window's change of title: close the playing stream, open and play the next.
        player.Play();
        std::this_thread::sleep_for(after);
        // The three calls share one limit of 100 ms, as together they make up a single change of
        // title.
        EXPECT_LT(timed([&] {
                      player.SetStreamName(second);
                      player.Open();
                      player.Play();
                  }),
                  100)
            << "change of title";
        EXPECT_EQ(controls.LastError(), 0);
        std::this_thread::sleep_for(after);
        // Close is timed while the second title is still playing.
        EXPECT_LT(timed([&] { player.Close(); }), 100) << "Close";
    }
}

} // namespace
