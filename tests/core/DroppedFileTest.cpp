/*
 * Checks how app::KindOfDrop sorts a dropped path, using real entries in a temporary directory:
 * what the path is on disk comes first, and the ending, in upper or lower case, decides only for
 * regular files.
 */
#include "core/app/DroppedFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

TEST(DroppedFile, KindByWhatThePathIsAndItsEnding) {
    TempDir dir;
    std::filesystem::create_directories(dir.File("Album.lrp"));
    for (const char* name : {"a.LRP", "b.lrp", "c.jpg", "d.JPEG", "e.bmp", "f.Png", "g.mp3",
                             "h.lrf", "lrp", "i.jpg.txt"}) {
        // Equal contents everywhere, so only the name can make the difference.
        std::ofstream(dir.File(name)) << "x";
    }
    struct Case {
        std::string name;
        app::DropKind kind;
    };
    using K = app::DropKind;
    // "lrp" has no dot and so no ending; "missing.jpg" is never created, so a picture's ending
    // alone is not enough.
    const Case cases[] = {
        {"", K::Folder},          // the folder itself
        {"Album.lrp", K::Folder}, // a folder, whatever its name
        {"a.LRP", K::Project},     {"b.lrp", K::Project},       {"c.jpg", K::Picture},
        {"d.JPEG", K::Picture},    {"e.bmp", K::Picture},       {"f.Png", K::Picture},
        {"g.mp3", K::Nothing},     {"h.lrf", K::Nothing},       {"lrp", K::Nothing},
        {"i.jpg.txt", K::Nothing}, {"missing.jpg", K::Nothing},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(app::KindOfDrop(dir.File(c.name)), c.kind) << c.name;
    }
    EXPECT_EQ(app::KindOfDrop("/dev/null"), K::Nothing); // no regular file
}

} // namespace
