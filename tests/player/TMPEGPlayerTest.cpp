// The player component over stand-in decoder libraries.

#include "page/player/TMPEGPlayer.h"

#include <QLibrary>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include <dlfcn.h>

namespace {

using page::TMPEGError;
using page::TMPEGFault;
using page::TMPEGPlayer;

QString Folder(const char* kind) {
    return QStringLiteral(FAKE_LIBRARIES "/") + QString::fromLatin1(kind);
}

// What an action raised: the player's text, the library's code, the fault and the language
// key of the text the user reads.
struct Raised {
    std::string text;
    int code;
    TMPEGFault fault;
    std::string key;
    bool operator==(const Raised&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Raised& raised) {
        return out << raised.text << " / " << raised.code << " / " << static_cast<int>(raised.fault)
                   << " / " << raised.key;
    }
};

// Catches TMPEGError only; another exception type leaves the helper and fails the test. An action
// that raises nothing yields code -1 and an empty key, which match none of the expected values
// below.
Raised ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const TMPEGError& error) {
        return {error.what(), error.ErrorCode, error.Fault, page::TextKeyOf(error.Fault)};
    }
    return {"no error", -1, TMPEGFault::Other, ""};
}

// Whether the process holds the library now (asked without loading it).
bool IsLoaded(const char* kind) {
    const QByteArray path = (Folder(kind) + QStringLiteral("/libmpegdll.so")).toLocal8Bit();
    // RTLD_NOLOAD gives a handle only if the library is already resident, but that handle counts
    // as one more reference. Without the dlclose below, the check itself would keep the library
    // loaded.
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
              (Raised{"MPEG library not loaded", 0, TMPEGFault::NotLoaded, "E110"}));
    EXPECT_FALSE(missing.IsLoaded());
    EXPECT_FALSE(IsLoaded("missing")); // released again

    TMPEGPlayer noDevice;
    noDevice.PathToDLL = Folder("initfails");
    EXPECT_EQ(ErrorOf([&] { noDevice.InitLibrary(); }),
              (Raised{"Output device failure", 5, TMPEGFault::OutputDevice, "E115"}));
    EXPECT_FALSE(noDevice.IsLoaded());
    EXPECT_FALSE(IsLoaded("initfails"));

    TMPEGPlayer none;
    none.PathToDLL = Folder("nowhere");
    EXPECT_EQ(ErrorOf([&] { none.InitLibrary(); }),
              (Raised{"Can't load MPEG library", 0, TMPEGFault::CannotLoad, "E116"}));
    // After a failed load, a call that needs the library raises an error too.
    EXPECT_EQ(ErrorOf([&] { (void)none.CurrentPos(); }),
              (Raised{"MPEG library not loaded", 0, TMPEGFault::NotLoaded, "E110"}));
}

TEST(TMPEGPlayer, OpensPlaysAndReportsTheEnd) {
    TMPEGPlayer player;
    player.PathToDLL = Folder("complete");
    player.InitLibrary();
    EXPECT_TRUE(IsLoaded("complete"));
    // Resolving through the same file reaches the copy the player uses, so both share the call log
    // and the end byte.
    QLibrary fake(Folder("complete") + QStringLiteral("/mpegdll"));
    const auto calls = reinterpret_cast<const char* (*)()>(fake.resolve("FakeCalls"));
    const auto end = reinterpret_cast<void (*)()>(fake.resolve("FakeEnd"));
    ASSERT_NE(calls, nullptr);

    EXPECT_EQ(ErrorOf([&] { player.Open(); }),
              (Raised{"Can't play non-specified stream", 254, TMPEGFault::NoStream, "E117"}));
    player.SetStreamName("/music/song.mp3");
    player.Open();
    player.Play();
    // The log is never cleared. That it starts with this Open shows that the refused Open above
    // recorded no call in the library.
    EXPECT_EQ(std::string(calls()), "Open /music/song.mp3 0;GetLength;SetPriority 0;"
                                    "SetOutputDevice 0 '';Play 0 0;");
    EXPECT_TRUE(player.Playing());
    EXPECT_EQ(player.CurrentPos(), 1234);

    EXPECT_FALSE(player.CheckPlayEnd());
    // Play stored the address of the player's end byte and set it to 0; this call writes 1 there,
    // which CheckPlayEnd then reports.
    end();
    EXPECT_TRUE(player.CheckPlayEnd());
    EXPECT_FALSE(player.Playing());

    player.SetStreamName("/music/missing.mp3"); // closes the open stream
    EXPECT_FALSE(player.Opened());
    EXPECT_EQ(ErrorOf([&] { player.Open(); }),
              (Raised{"Input stream error", 3, TMPEGFault::InputStream, "E113"}));
    EXPECT_EQ(player.LastErrorCode(), 3);
    EXPECT_FALSE(player.Opened());

    // A code the player has no text for is named by its number.
    player.SetStreamName("/music/strange.mp3");
    EXPECT_EQ(ErrorOf([&] { player.Open(); }),
              (Raised{"MPEG library error 9", 9, TMPEGFault::Other, "E118"}));
}

} // namespace
