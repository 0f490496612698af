// The player component over the program's own decoder library, with a title that is not MPEG
// audio. The library writes what it plays to a file, so that no sound device is needed.

#include "page/player/TMPEGPlayer.h"

#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(TMPEGPlayer, PlaysAFlacTitleToItsEnd) {
    TempDir dir;
    const std::string source = dir.File("tone.wav");
    const std::string title = dir.File("tone.flac");
    const std::string command = "sox -q -n -r 44100 -c 2 -b 16 '" + source +
                                "' synth 1 sine 440 && flac -s -o '" + title + "' '" + source + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    // Any output but the live one lets the library start without a sound device.
    const ScopedEnv output("LUMORA_AUDIO_OUTPUT", "null");
    page::TMPEGPlayer player;
    player.PathToDLL = QStringLiteral(LUMORA_MPEGDLL_DIR);
    player.InitLibrary();
    player.OutFilename = dir.File("played.wav");
    player.SetStreamName(title);
    player.Open();
    player.Play();
    EXPECT_TRUE(player.Playing());
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!player.CheckPlayEnd() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_FALSE(player.Playing());
    EXPECT_EQ(player.LastErrorCode(), 0);
    player.Close();

    // A 44-byte header, then every sample of the second: 44100 frames of two 16-bit channels.
    EXPECT_EQ(ReadFileBytes(player.OutFilename).size(), 44u + 44100u * 4u);
}

} // namespace
