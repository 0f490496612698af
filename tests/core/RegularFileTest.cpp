// Opening files by name without waiting, and only when they are regular files: the helpers
// themselves, and every reader of a file named in the settings or chosen by the user.

#include "core/io/RegularFile.h"
#include "core/album/AlbumPictures.h"
#include "core/colours/ElementColours.h"
#include "core/config/IniFile.h"
#include "core/i18n/LanguageFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The link is followed and judged by the file it points to. A returned descriptor belongs to the
// caller, who has to close it.
TEST(RegularFile, OpensRegularFilesOnlyAndBlockingAgain) {
    TempDir dir;
    const std::string file = dir.Write("file", "bytes");
    fs::create_directory(dir.File("folder"));
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
    fs::create_symlink(file, dir.File("link"));

    for (const char* name : {"file", "link"}) {
        SCOPED_TRACE(name);
        std::string error;
        const int fd = io::OpenRegularFile(dir.File(name), error);
        ASSERT_GE(fd, 0) << error;
        // A non-blocking open keeps a FIFO from holding up the caller, but the flag must be off
        // again before the descriptor is handed out, so that readers get an ordinary one.
        EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "the descriptor still does not wait";
        close(fd);
    }
    struct Refused {
        const char* name;
        const char* reason;
    };
    for (const Refused& c :
         {Refused{"folder", "not a regular file"}, Refused{"fifo", "not a regular file"},
          Refused{"missing", "No such file"}}) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(io::OpenRegularFile(dir.File(c.name), error), -1);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// The cap is inclusive: ten bytes pass with a cap of 10 and are refused with 9. An empty file
// gives an empty string, which is a result, while a refusal gives no value and a message.
TEST(RegularFile, ReadsTheWholeFileUpToTheCap) {
    TempDir dir;
    const std::string tenBytes = dir.Write("ten", "0123456789");
    struct Case {
        const char* what;
        std::string path;
        std::int64_t cap;
        const char* content; // null when refused
    };
    const Case cases[] = {
        {"a file of the cap's size", tenBytes, 10, "0123456789"},
        {"a file over the cap", tenBytes, 9, nullptr},
        {"an empty file", dir.Write("empty", ""), 10, ""},
        {"no file", dir.File("missing"), 10, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        const std::optional<std::string> bytes = io::ReadRegularFile(c.path, c.cap, error);
        if (c.content == nullptr) {
            EXPECT_FALSE(bytes.has_value());
            EXPECT_FALSE(error.empty());
        } else {
            // An optional without a value is unequal to any text, so a refused file fails here
            // too, even when the expected content is empty.
            EXPECT_EQ(bytes, c.content) << error;
        }
    }

    // A file whose size says nothing (the system's own files say 0) is read to its end, and
    // still not past the cap.
    std::string error;
    const std::optional<std::string> status =
        io::ReadRegularFile("/proc/self/status", 1 << 20, error);
    ASSERT_TRUE(status.has_value()) << error;
    EXPECT_NE(status->find("Name:"), std::string::npos);
    // With a reported size of 0 a check made before reading would let this file through, so the
    // cap has to be enforced on the bytes as they arrive.
    EXPECT_FALSE(io::ReadRegularFile("/proc/self/status", 16, error).has_value());
    EXPECT_NE(error.find("larger than 16 bytes"), std::string::npos) << error;
}

// Runs a reader in a child process that an alarm ends after a few seconds: a reader that
// waits for a FIFO's writer fails the test instead of holding it up.
void ExpectRefusedAtOnce(const std::function<bool()>& refuses) {
    EXPECT_EXIT(
        {
            alarm(5);
            std::_Exit(refuses() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// Readers without an error text show the refusal through their fallback: the default "d", an empty
// list or kTranslationNotFound. The others must name the reason or the path, and the picture copy
// must leave no target behind.
TEST(FilesReadByName, AFifoIsRefusedAtOnce) {
    TempDir dir;
    const std::string fifo = dir.File("named.lrf");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir.Path().string() + "/";
    struct Case {
        const char* reader;
        std::function<bool()> refuses;
    };
    // The lambdas run later, inside the child, and capture the paths by reference, so those
    // variables have to outlive the loop below.
    const Case cases[] = {
        {"settings read", [&] { return ini::IniFile(fifo).ReadString("s", "k", "d") == "d"; }},
        {"settings write", [&] { return !ini::IniFile(fifo).WriteString("s", "k", "v"); }},
        {"settings sections", [&] { return ini::IniFile(fifo).ReadSections().empty(); }},
        {"language file",
         [&] {
             return i18n::LanguageFile(fifo).Lookup("English", "D1") == i18n::kTranslationNotFound;
         }},
        {"scheme read",
         [&] {
             const colours::SchemeColours scheme = colours::ReadScheme(fifo);
             return scheme.colours.empty() &&
                    scheme.error.find("not a regular file") != std::string::npos;
         }},
        {"scheme list", [&] { return colours::FindColourSchemes(folder).empty(); }},
        {"picture copied into place",
         [&] {
             std::string error;
             return !album::CopyIntoPlace(fifo, dir.File("album.jpg"), error) &&
                    error.find(fifo) != std::string::npos && !fs::exists(dir.File("album.jpg"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reader);
        ExpectRefusedAtOnce(c.refuses);
    }
    // The children share the disk with this process, so a settings write that replaced the FIFO
    // with a new file would show here even if it had reported failure.
    EXPECT_TRUE(fs::is_fifo(fifo)) << "the FIFO was written over";
}

} // namespace
