// The colour table and colour-scheme files.

#include "core/colours/ElementColours.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Checks the colour table, the scheme files that hold one colour for each of its entries, and the
// search of a folder for such files. Colours travel as a plain vector of ints in which only the
// position tells them apart, so this list serves both as the expected defaults and as the scheme
// written to disk. The paths found in a folder form the list in which a scheme's index is then
// looked up. Tests that touch the disk each use their own temporary folder and share nothing but
// this constant.
const std::vector<int> kDefaults = {16711680, 0,   12632256, 0,     16711935, 65280,   16776960,
                                    65535,    255, 12632256, 32768, 16776960, 12632256};

TEST(ElementColours, TheTableInStoringOrderWithTheSettingsDefaults) {
    std::vector<int> defaults;
    for (const colours::ElementColour& colour : colours::ElementColours()) {
        defaults.push_back(InfoOf(colour.key).number);
        // Compares addresses, so the lookup must return the table's own entry; looping by value
        // would make this fail.
        EXPECT_EQ(colours::FindColourCommand(colour.command), &colour);
    }
    EXPECT_EQ(defaults, kDefaults);
    EXPECT_EQ(colours::FindColourCommand("Exit1"), nullptr);
}

TEST(ElementColours, ASchemeIsThirteenLinesEndedByCrLf) {
    TempDir dir;
    std::string error;
    std::vector<int> scheme = kDefaults;
    scheme[0] = -1; // colours are signed decimals
    ASSERT_TRUE(colours::WriteScheme(dir.File("a.lrf"), scheme, error)) << error;
    std::string expected;
    for (const int colour : scheme) {
        expected += std::to_string(colour) + "\r\n";
    }
    EXPECT_EQ(ReadFileBytes(dir.File("a.lrf")), expected);
    EXPECT_EQ(colours::ReadScheme(dir.File("a.lrf")).colours, scheme);
    // Writing creates no missing folder: it reports failure instead.
    EXPECT_FALSE(colours::WriteScheme(dir.File("nowhere/a.lrf"), scheme, error));
}

TEST(ElementColours, ReadingStopsAtTheFirstBadLineAndNamesIt) {
    TempDir dir;
    struct Case {
        const char* what;
        std::string text;
        std::size_t colours;
        const char* error; // part of the message; empty when there is none
    };
    std::string twelve;
    for (int i = 0; i < 12; ++i) {
        twelve += std::to_string(i) + "\r\n";
    }
    const Case cases[] = {
        {"a fourteenth line is ignored", twelve + "12\r\n13\r\nnot read\r\n", 13, ""},
        {"Unix line ends", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13", 13, ""},
        {"twelve lines", twelve, 12, "line 13"},
        {"an empty line", "1\r\n\r\n3\r\n", 1, "line 2"},
        {"not a number", "1\r\n2\r\nblue\r\n", 2, "line 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.Write("s.lrf", c.text);
        const colours::SchemeColours scheme = colours::ReadScheme(path);
        EXPECT_EQ(scheme.colours.size(), c.colours);
        // An empty text is found in any string, so the cases without an error need their own
        // check.
        if (*c.error == '\0') {
            EXPECT_TRUE(scheme.error.empty()) << scheme.error;
        } else {
            EXPECT_NE(scheme.error.find(c.error), std::string::npos) << scheme.error;
            EXPECT_NE(scheme.error.find(path), std::string::npos) << scheme.error;
        }
    }
    const colours::SchemeColours missing = colours::ReadScheme(dir.File("gone.lrf"));
    EXPECT_TRUE(missing.colours.empty());
    EXPECT_NE(missing.error.find(dir.File("gone.lrf")), std::string::npos);
}

TEST(ElementColours, SchemesOfAFolderInCaseInsensitiveOrder) {
    TempDir dir;
    for (const char* name : {"b.lrf", "A.LRF", "c.Lrf", "notes.txt", "d.lrf.bak"}) {
        dir.Write(name, "0\r\n");
    }
    const std::vector<std::string> schemes = colours::FindColourSchemes(dir.Path().string() + "/");
    EXPECT_EQ(schemes,
              (std::vector<std::string>{dir.File("A.LRF"), dir.File("b.lrf"), dir.File("c.Lrf")}));
    // The index ignores case: "a.lrf" finds A.LRF at 0, and a name that is not in the list gives
    // -1.
    EXPECT_EQ(colours::SchemeIndex(schemes, dir.File("a.lrf")), 0);
    EXPECT_EQ(colours::SchemeIndex(schemes, dir.File("C.LRF")), 2);
    EXPECT_EQ(colours::SchemeIndex(schemes, dir.File("x.lrf")), -1);
    EXPECT_TRUE(colours::FindColourSchemes(dir.File("nowhere")).empty());
}

// Reading a FIFO, a socket or a device as a scheme could wait for ever: it is no scheme of
// the list, and the list names it.
TEST(ElementColours, EntriesNamedAsSchemesThatAreNoFilesAreNamed) {
    TempDir dir;
    dir.Write("a.lrf", "0\r\n");
    ASSERT_EQ(::mkfifo(dir.File("Stuck.lrf").c_str(), 0600), 0);
    // A link is judged by what it points to, here a pipe and below a device.
    fs::create_symlink(dir.File("Stuck.lrf"), dir.File("link.LRF"));
    fs::create_symlink("/dev/null", dir.File("null.lrf"));
    // A broken link and a folder appear in neither list, despite their ending.
    fs::create_symlink(dir.File("gone"), dir.File("broken.lrf"));
    fs::create_directory(dir.File("folder.lrf"));
    ASSERT_EQ(::mkfifo(dir.File("other.fifo").c_str(), 0600), 0);
    const std::string folder = dir.Path().string() + "/";

    const colours::SchemeList list = colours::ListColourSchemes(folder);
    EXPECT_EQ(list.schemes, std::vector<std::string>{dir.File("a.lrf")});
    // Sorted without regard to case; by byte value "Stuck.lrf" would come first.
    EXPECT_EQ(list.unusable, (std::vector<std::string>{dir.File("link.LRF"), dir.File("null.lrf"),
                                                       dir.File("Stuck.lrf")}));
    EXPECT_EQ(list.Message(folder),
              "In the colour scheme folder " + folder +
                  " these entries are no ordinary files (a pipe, a socket or a device) and are "
                  "not read as colour schemes: " +
                  dir.File("link.LRF") + ", " + dir.File("null.lrf") + ", " +
                  dir.File("Stuck.lrf"));
    EXPECT_EQ(colours::FindColourSchemes(folder), list.schemes);

    // The broken link, the folder and other.fifo remain, and none of them may cause a message.
    fs::remove(dir.File("Stuck.lrf"));
    fs::remove(dir.File("link.LRF"));
    fs::remove(dir.File("null.lrf"));
    EXPECT_EQ(colours::ListColourSchemes(folder).Message(folder), "");
}

// Names that differ only in case are different schemes here: the exact name wins, and a name
// of another case is taken only when no scheme has the exact one.
TEST(ElementColours, ASchemeIsFoundByItsExactNameBeforeOneOfAnotherCase) {
    TempDir dir;
    for (const char* name : {"x.lrf", "X.lrf", "Y.LRF"}) {
        dir.Write(name, "0\r\n");
    }
    const std::vector<std::string> schemes = colours::FindColourSchemes(dir.Path().string() + "/");
    ASSERT_EQ(schemes.size(), 3U);
    for (const char* name : {"x.lrf", "X.lrf", "Y.LRF"}) {
        SCOPED_TRACE(name);
        const int index = colours::SchemeIndex(schemes, dir.File(name));
        // Stops the test at -1, which the cast below would turn into a huge index.
        ASSERT_GE(index, 0);
        EXPECT_EQ(schemes[static_cast<std::size_t>(index)], dir.File(name));
    }
    // Both x names sort before Y.LRF, so its index is 2 whichever of them comes first.
    EXPECT_EQ(colours::SchemeIndex(schemes, dir.File("y.lrf")), 2);
}

} // namespace
