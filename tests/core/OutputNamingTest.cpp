// Names of the output tree, the progress line, and where the tools are found.

#include "core/output/OutputNaming.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using output::Naming;

TEST(OutputNaming, AlbumFoldersAndTitleFiles) {
    struct Case {
        const char* what;
        int albumIndex;
        int rootOffset;
        std::string subDir;
        Naming naming;
        int runningNumber;
        std::string fileName;
        std::string folder;
        std::string base;
    };
    const Case cases[] = {
        {"root album", 0, 1, "", Naming::Number, 1, "a.mp3", "/out/", "/out/0001"},
        {"A after the root", 1, 1, "A/", Naming::Number, 3, "x.mp3", "/out/0001/",
         "/out/0001/0003"},
        {"B after the root", 2, 1, "B/", Naming::Number, 9, "y.mp3", "/out/0002/",
         "/out/0002/0009"},
        {"A without a root album", 0, 0, "A/", Naming::Number, 1, "x.mp3", "/out/0001/",
         "/out/0001/0001"},
        {"number and name", 0, 0, "A/", Naming::NumberName, 7, "Intro.mp3", "/out/0001-A/",
         "/out/0001-A/0007-Intro"},
        {"root album with names", 0, 1, "", Naming::NumberName, 2, "Song.Live.MP3", "/out/",
         "/out/0002-Song.Live"},
        {"numbers past four digits", 10000, 0, "Z/", Naming::Number, 12345, "z.mp3", "/out/10001/",
         "/out/10001/12345"},
        {"a deep album stays one level", 0, 0, "Artist/Album/", Naming::NumberName, 4, "a.mp3",
         "/out/0001-Artist - Album/", "/out/0001-Artist - Album/0004-a"},
        {"a deep album by number", 1, 1, "Artist/Album/", Naming::Number, 4, "a.mp3", "/out/0001/",
         "/out/0001/0004"},
    };
    for (const Case& c : cases) {
        const std::string number = output::AlbumNumber(c.albumIndex, c.rootOffset);
        const std::string folder = output::AlbumOutputDir("/out/", c.subDir, number, c.naming);
        EXPECT_EQ(folder, c.folder) << c.what;
        EXPECT_EQ(output::TitleBasePath(folder, c.runningNumber, c.fileName, c.naming), c.base)
            << c.what;
    }
    EXPECT_EQ(output::AlbumOutputDir("/out", "", "0000", Naming::Number), "/out/");
}

// An album's video is named by its folder's number, also when the folder has a name; the
// root's own album is album 0000.
TEST(OutputNaming, AlbumVideos) {
    const std::pair<const char*, const char*> cases[] = {
        {"/out/0001/", "/out/0001/0001.mp4"},
        {"/out/0003-A/", "/out/0003-A/0003.mp4"},
        {"/out/0001-Artist - Album/", "/out/0001-Artist - Album/0001.mp4"},
        {"/out/10001", "/out/10001/10001.mp4"},
        {"/out/", "/out/0000.mp4"},
        {"/music/Jazz/", "/music/Jazz/0000.mp4"},
    };
    for (const auto& [folder, video] : cases) {
        EXPECT_EQ(output::AlbumVideoPath(folder), video) << folder;
    }
}

TEST(OutputNaming, ProgressLineAfterATitle) {
    // Ten titles to go, the last took 4 s, one minute so far.
    EXPECT_EQ(output::ProgressLine({"Elapsed", "Remaining", "Total"}, 60, 10 * 4.0),
              "Elapsed 00:01:00 - Remaining 00:00:40 - Total 00:01:40");
}

TEST(OutputNaming, ToolsAreFoundBesideTheProgramThenOnThePathNeverHere) {
    TempDir dir;
    const auto tool = [&](const std::string& folder, const std::string& name, bool executable) {
        fs::create_directories(dir.Path() / folder);
        const std::string path = dir.Write(folder + "/" + name, "#!/bin/sh\n");
        fs::permissions(path, executable ? fs::perms::owner_all : fs::perms::owner_read);
        return path;
    };
    const std::string program = (dir.Path() / "program").string();
    const std::string onPath = (dir.Path() / "bin").string();
    const std::string mklogo = tool("program", "MKLogo", true);
    const std::string c2bin = tool("bin", "c2bin", true);
    tool("bin", "mklogo", true);
    tool("program", "c2bin", false); // not runnable: passed over

    const std::string path = "relative:.::" + onPath;
    EXPECT_EQ(output::FindTool("mklogo", program, path), mklogo);
    EXPECT_EQ(output::FindTool("c2bin", program, path), c2bin);
    EXPECT_EQ(output::FindTool("c2bin", program, "."), "");

    const fs::path before = fs::current_path();
    fs::current_path(dir.Path() / "bin");
    EXPECT_EQ(output::FindTool("c2bin", "", ""), ""); // the current folder is never searched
    fs::current_path(before);
}

} // namespace

// In place a title keeps its own extension as written; a name without one has none.
TEST(OutputNaming, AFileNamesExtensionIsKeptAsWritten) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Song.mp3", ".mp3"},      {"Song.FLAC", ".FLAC"},
        {"01. Intro.m4a", ".m4a"}, {"Archive.tar.opus", ".opus"},
        {"NoExtension", ""},       {".hidden", ""},
        {"CD1.x/Song", ""},
    };
    for (const auto& [name, extension] : cases) {
        EXPECT_EQ(output::FileExtension(name), extension) << name;
    }
}
