// The colour table and colour-scheme files.

#include "core/colours/ElementColours.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The order matters: these are compared as a whole with the table's defaults, and they also serve
// as a complete scheme for the file test below.
const std::vector<int> kDefaults = {16711680, 0,   12632256, 0,     16711935, 65280,   16776960,
                                    65535,    255, 12632256, 32768, 16776960, 12632256};

TEST(ElementColours, TheTableInStoringOrderWithTheSettingsDefaults) {
    std::vector<int> defaults;
    for (const colours::ElementColour& colour : colours::ElementColours()) {
        defaults.push_back(InfoOf(colour.key).number);
        // Addresses are compared, so the lookup must return the table's own entry and not a copy.
        // A command used twice would fail here too, as one pointer cannot equal both entries.
        EXPECT_EQ(colours::FindColourCommand(colour.command), &colour);
    }
    EXPECT_EQ(defaults, kDefaults);
    EXPECT_EQ(colours::FindColourCommand("Exit1"), nullptr);
}

TEST(ElementColours, ASchemeIsThirteenLinesEndedByCrLf) {
    TempDir dir;
    std::string error;
    std::vector<int> scheme = kDefaults;
    // A negative value makes the round trip below cover the sign as well.
    scheme[0] = -1; // colours are signed decimals
    ASSERT_TRUE(colours::WriteScheme(dir.File("a.lrf"), scheme, error)) << error;
    std::string expected;
    for (const int colour : scheme) {
        expected += std::to_string(colour) + "\r\n";
    }
    // Comparing raw bytes shows the line ends, including the CR LF after the last colour, which
    // reading alone would not prove.
    EXPECT_EQ(ReadFileBytes(dir.File("a.lrf")), expected);
    EXPECT_EQ(colours::ReadScheme(dir.File("a.lrf")).colours, scheme);
    // The folder does not exist, and writing must report that and not create it.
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
        if (*c.error == '\0') {
            EXPECT_TRUE(scheme.error.empty()) << scheme.error;
        } else {
            EXPECT_NE(scheme.error.find(c.error), std::string::npos) << scheme.error;
            EXPECT_NE(scheme.error.find(path), std::string::npos) << scheme.error;
        }
    }
    // A file that cannot be opened gives no colours and an error with its path, but no exception.
    const colours::SchemeColours missing = colours::ReadScheme(dir.File("gone.lrf"));
    EXPECT_TRUE(missing.colours.empty());
    EXPECT_NE(missing.error.find(dir.File("gone.lrf")), std::string::npos);
}

TEST(ElementColours, SchemesOfAFolderInCaseInsensitiveOrder) {
    TempDir dir;
    for (const char* name : {"b.lrf", "A.LRF", "c.Lrf", "notes.txt", "d.lrf.bak"}) {
        // One line is no complete scheme, so the listing must go by the name's ending and not by
        // the contents.
        dir.Write(name, "0\r\n");
    }
    const std::vector<std::string> schemes = colours::FindColourSchemes(dir.Path().string() + "/");
    EXPECT_EQ(schemes,
              (std::vector<std::string>{dir.File("A.LRF"), dir.File("b.lrf"), dir.File("c.Lrf")}));
    // The index refers to the sorted list: "a.lrf" matches "A.LRF" at 0, and -1 means no match in
    // any case.
    EXPECT_EQ(colours::SchemeIndex(schemes, dir.File("a.lrf")), 0);
    EXPECT_EQ(colours::SchemeIndex(schemes, dir.File("C.LRF")), 2);
    EXPECT_EQ(colours::SchemeIndex(schemes, dir.File("x.lrf")), -1);
    EXPECT_TRUE(colours::FindColourSchemes(dir.File("nowhere")).empty());
}

// Names that differ only in case are different schemes here: the exact name wins, and a name
// of another case is taken only when no scheme has the exact one.
TEST(ElementColours, ASchemeIsFoundByItsExactNameBeforeOneOfAnotherCase) {
    TempDir dir;
    for (const char* name : {"x.lrf", "X.lrf", "Y.LRF"}) {
        dir.Write(name, "0\r\n");
    }
    const std::vector<std::string> schemes = colours::FindColourSchemes(dir.Path().string() + "/");
    // This needs a file system that tells case apart; elsewhere "x.lrf" and "X.lrf" would be one
    // file and the list would have two entries.
    ASSERT_EQ(schemes.size(), 3U);
    for (const char* name : {"x.lrf", "X.lrf", "Y.LRF"}) {
        SCOPED_TRACE(name);
        // The order of "x.lrf" and "X.lrf" is left open, so the name at the returned index is
        // checked and not the index itself.
        const int index = colours::SchemeIndex(schemes, dir.File(name));
        ASSERT_GE(index, 0);
        EXPECT_EQ(schemes[static_cast<std::size_t>(index)], dir.File(name));
    }
    // No scheme is called exactly "y.lrf", so "Y.LRF" is taken; it sorts after both x names, hence
    // 2.
    EXPECT_EQ(colours::SchemeIndex(schemes, dir.File("y.lrf")), 2);
}

} // namespace
