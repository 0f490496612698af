// The player component over stand-in decoder libraries.

#include "page/player/TMPEGPlayer.h"

#include <QLibrary>

#include <gtest/gtest.h>

#include <functional>

#include <dlfcn.h>

namespace {

using page::TMPEGError;
using page::TMPEGPlayer;

QString Folder(const char* kind) {
    return QStringLiteral(FAKE_LIBRARIES "/") + QString::fromLatin1(kind);
}

// The message and code of the error an action raises.
std::pair<std::string, int> ErrorOf(const std::function<void()>& action) {
    // Only TMPEGError is turned into a pair; an exception of another type leaves this helper and
    // fails the test.
    try {
        action();
    } catch (const TMPEGError& error) {
        return {error.what(), error.ErrorCode};
    }
    // No expected pair in these tests has the code -1, so an action that raises nothing cannot
    // pass for the awaited error.
    return {"no error", -1};
}

// Whether the process holds the library now (asked without loading it).
bool IsLoaded(const char* kind) {
    const QByteArray path = (Folder(kind) + QStringLiteral("/libmpegdll.so")).toLocal8Bit();
    // RTLD_NOLOAD yields a handle only when the library is already in the process, but that handle
    // counts as a reference. Without the dlclose below, asking would itself keep the library
    // loaded and spoil later answers.
    void* handle = dlopen(path.constData(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) {
        dlclose(handle);
    }
    return handle != nullptr;
}

TEST(TMPEGPlayer, RefusesLibrariesThatCannotPlay) {
    TMPEGPlayer missing;
    missing.PathToDLL = Folder("missing");
    EXPECT_EQ(ErrorOf([&] { missing.InitLibrary(); }),
              (std::pair<std::string, int>{"MPEG library not loaded", 0}));
    EXPECT_FALSE(missing.IsLoaded());
    EXPECT_FALSE(IsLoaded("missing")); // released again

    TMPEGPlayer noDevice;
    noDevice.PathToDLL = Folder("initfails");
    // The 5 comes from the library's own LastError, so it has to be fetched before the failed
    // library is released.
    EXPECT_EQ(ErrorOf([&] { noDevice.InitLibrary(); }),
              (std::pair<std::string, int>{"Output device failure", 5}));
    EXPECT_FALSE(noDevice.IsLoaded());
    EXPECT_FALSE(IsLoaded("initfails"));

    TMPEGPlayer none;
    none.PathToDLL = Folder("nowhere");
    // Just the text is compared here, while the next check shows that using the player after a
    // failed load raises an error too.
    EXPECT_EQ(ErrorOf([&] { none.InitLibrary(); }).first, "Can't load MPEG library");
    EXPECT_EQ(ErrorOf([&] { (void)none.CurrentPos(); }),
              (std::pair<std::string, int>{"MPEG library not loaded", 0}));
}

TEST(TMPEGPlayer, OpensPlaysAndReportsTheEnd) {
    TMPEGPlayer player;
    player.PathToDLL = Folder("complete");
    player.InitLibrary();
    EXPECT_TRUE(IsLoaded("complete"));
    // A second handle on the file the player has already loaded. Both share one set of globals, so
    // the functions resolved here see the player's calls and its end byte.
    QLibrary fake(Folder("complete") + QStringLiteral("/mpegdll"));
    const auto calls = reinterpret_cast<const char* (*)()>(fake.resolve("FakeCalls"));
    const auto end = reinterpret_cast<void (*)()>(fake.resolve("FakeEnd"));
    ASSERT_NE(calls, nullptr);

    // Refused before the library is reached: the journal compared below starts with the song's
    // Open and holds no earlier entry.
    EXPECT_EQ(ErrorOf([&] { player.Open(); }),
              (std::pair<std::string, int>{"Can't play non-specified stream", 254}));
    player.SetStreamName("/music/song.mp3");
    player.Open();
    player.Play();
    // The whole journal is compared, so an additional, lacking or reordered recorded call fails
    // the test.
    EXPECT_EQ(std::string(calls()), "Open /music/song.mp3 0;GetLength;SetPriority 0;"
                                    "SetOutputDevice 0 '';Play 0 0;");
    EXPECT_TRUE(player.Playing());
    EXPECT_EQ(player.CurrentPos(), 1234);

    EXPECT_FALSE(player.CheckPlayEnd());
    // Writes 1 to the byte that Play handed over. The player notices when CheckPlayEnd looks at
    // it, so Playing is asked after that.
    end();
    EXPECT_TRUE(player.CheckPlayEnd());
    EXPECT_FALSE(player.Playing());

    player.SetStreamName("/music/missing.mp3"); // closes the open stream
    EXPECT_FALSE(player.Opened());
    EXPECT_EQ(ErrorOf([&] { player.Open(); }),
              (std::pair<std::string, int>{"Input stream error", 3}));
    EXPECT_EQ(player.LastErrorCode(), 3);
    EXPECT_FALSE(player.Opened());
}

} // namespace
