// What an earlier output left in an output folder, and what is the user's own.

#include "core/output/StaleOutput.h"
#include "core/io/AtomicFile.h"
#include "core/io/TemporaryLock.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(StaleOutput, FindsWhatAnEarlierOutputLeftAndNothingOfTheUsers) {
    TempDir dir;
    const std::string out = dir.File("out");
    for (const char* folder :
         {"0001", "0002", "0003-Old", "0004", "0005/inner", "2024-Photos", "Photos", "123"}) {
        fs::create_directories(fs::path(out) / folder);
    }
    for (const char* file :
         {// The output root: this run's title, an earlier one with its picture names in
          // another case, one named by number and name, one of five digits.
          "0001.bin", "0001.mp3", "0002.bin", "0002.BMP", "0002.jpg", "0002.Mp3",
          "0003-Old Song.bin", "0003-Old Song.mp3", "12345.bin", "12345.mp3",
          // The user's: no ".bin" beside it, too few digits, not named by number.
          "2023-report.jpg", "123.bin", "123.mp3", "notes.txt", "0099.txt",
          // An album folder this run writes into, with an earlier title and a picture.
          "0001/0003.bin", "0001/0003.mp3", "0001/0004.bin", "0001/0004.jpg", "0001/cover.jpg",
          // An earlier album folder; one with a stranger in it; folders that are the user's.
          "0002/0005.bin", "0002/0005.mp3", "0004/0006.bin", "0004/0006.mp3", "0004/Thumbs.db",
          "0004/.DS_Store", "2024-Photos/0001.jpg", "Photos/0001.bin", "123/0001.bin"}) {
        dir.Write("out/" + std::string(file), "x");
    }
    const std::set<std::string> written = {
        out,           out + "/0001.bin",      out + "/0001.mp3",
        out + "/0001", out + "/0001/0003.bin", out + "/0001/0003.mp3"};

    const output::StaleOutput stale = output::FindStaleOutput(out + "/", written);
    EXPECT_EQ(stale.entries,
              (std::vector<std::string>{
                  out + "/0001/0004.bin", out + "/0001/0004.jpg", out + "/0002", out + "/0002.BMP",
                  out + "/0002.Mp3", out + "/0002.bin", out + "/0002.jpg", out + "/0003-Old",
                  out + "/0003-Old Song.bin", out + "/0003-Old Song.mp3", out + "/0004/0006.bin",
                  out + "/0004/0006.mp3", out + "/12345.bin", out + "/12345.mp3"}));
    // The strangers in an earlier album folder are named and stay.
    EXPECT_EQ(stale.strangers,
              (std::vector<std::string>{out + "/0004/.DS_Store", out + "/0004/Thumbs.db"}));
    // The same without the trailing "/"; nothing in a folder that does not exist.
    EXPECT_EQ(output::FindStaleOutput(out, written).entries.size(), 14u);
    EXPECT_TRUE(output::FindStaleOutput(dir.File("nowhere"), {}).entries.empty());
}

// Videos of an earlier output go with its titles: a title's beside its logo, an album's
// named by its folder's number. Other videos are the user's.
TEST(StaleOutput, VideosOfAnEarlierOutput) {
    TempDir dir;
    const std::string out = dir.File("out");
    for (const char* file :
         {"0001.bin", "0001.mp4", "0002.mp4", "0003/0003.bin", "0003/0003.mp4", "0003/0004.bin",
          "0003/0004.MP4", "0004-Jazz/0005.bin", "0004-Jazz/0004.mp4", "0005/0006.bin",
          "0005/0001.mp4", "Videos/0001.mp4"}) {
        fs::create_directories(fs::path(dir.File("out/" + std::string(file))).parent_path());
        dir.Write("out/" + std::string(file), "x");
    }
    const output::StaleOutput stale = output::FindStaleOutput(out, {out});
    EXPECT_EQ(stale.entries,
              (std::vector<std::string>{out + "/0001.bin", out + "/0001.mp4", out + "/0003",
                                        out + "/0004-Jazz", out + "/0005/0006.bin"}));
    EXPECT_EQ(stale.strangers, (std::vector<std::string>{out + "/0005/0001.mp4"}));
}

// The playlists an output writes are its own: an album's in the root or an album folder, the
// whole output's in the root. Other playlists, and these names elsewhere, are the user's.
TEST(StaleOutput, PlaylistsOfAnEarlierOutput) {
    TempDir dir;
    const std::string out = dir.File("out");
    for (const char* file :
         {"00 Ella - Live.m3u8", "00.M3U8", "Lumora.m3u8", "Party.m3u8", "001 Mix.m3u8",
          "0001/0001.bin", "0001/0001.mp3", "0001/00 New.m3u8", "0001/00 Old.m3u8", "0002/0002.bin",
          "0002/0002.mp3", "0002/00 Gone.m3u8", "0003/00 Only.m3u8", "0003/Lumora.m3u8",
          "Mixes/00 Mine.m3u8"}) {
        fs::create_directories(fs::path(dir.File("out/" + std::string(file))).parent_path());
        dir.Write("out/" + std::string(file), "#EXTM3U\n");
    }
    const std::set<std::string> written = {out,
                                           out + "/0001",
                                           out + "/0001/0001.bin",
                                           out + "/0001/0001.mp3",
                                           out + "/0001/00 New.m3u8",
                                           out + "/Lumora.m3u8"};
    const output::StaleOutput stale = output::FindStaleOutput(out, written);
    EXPECT_EQ(stale.entries, (std::vector<std::string>{out + "/00 Ella - Live.m3u8",
                                                       out + "/00.M3U8", out + "/0001/00 Old.m3u8",
                                                       out + "/0002", out + "/0003/00 Only.m3u8"}));
    EXPECT_EQ(stale.strangers, (std::vector<std::string>{out + "/0003/Lumora.m3u8"}));
}

// The album videos have a folder of their own at the top of the output; those of earlier
// versions, in the album folders and "0000.mp4" in the root, go as an earlier output. What
// is not named as an album video is the user's.
TEST(StaleOutput, AlbumVideosOldAndNew) {
    struct Case {
        const char* what;
        std::vector<std::string> files;   // below the output root
        std::vector<std::string> written; // the run's, besides the root
        std::vector<std::string> stale;
        std::vector<std::string> strangers = {};
    };
    const std::vector<std::string> oldOutput = {"0000.mp4",      "0001.bin",      "0001.mp3",
                                                "0001/0002.bin", "0001/0002.mp3", "0001/0001.mp4"};
    const auto with = [&oldOutput](std::vector<std::string> more) {
        more.insert(more.end(), oldOutput.begin(), oldOutput.end());
        return more;
    };
    const std::vector<std::string> titles = {"0001.bin", "0001.mp3", "0001", "0001/0002.bin",
                                             "0001/0002.mp3"};
    const auto plus = [&titles](std::vector<std::string> more) {
        more.insert(more.end(), titles.begin(), titles.end());
        return more;
    };
    const std::vector<Case> cases = {
        {"the earlier kind goes for the new",
         oldOutput,
         plus({"Video", "Video/0000 Ella - Home.mp4", "Video/0001 Solo - First.mp4"}),
         {"0000.mp4", "0001/0001.mp4"}},
        {"videos the run does not write go, the user's files stay",
         with({"Video/0000 Ella - Home.mp4", "Video/0001 Old - Gone.mp4", "Video/0002.mp4",
               "Video/notes.txt", "Video/0003-Title.mp4"}),
         plus({"Video", "Video/0000 Ella - Home.mp4"}),
         {"0000.mp4", "0001/0001.mp4", "Video/0001 Old - Gone.mp4", "Video/0002.mp4"}},
        {"without album videos the folder goes whole",
         with({"Video/0000 Ella - Home.mp4", "Video/0001 Solo - First.MP4"}),
         titles,
         {"0000.mp4", "0001/0001.mp4", "Video"}},
        {"an empty video folder goes", {"Video/"}, {}, {"Video"}},
        {"a video folder with strangers keeps them",
         {"Video/0001 Solo - First.mp4", "Video/Holiday.mp4", "Video/Clips/a.mp4"},
         {},
         {"Video/0001 Solo - First.mp4"},
         {"Video/Clips", "Video/Holiday.mp4"}},
        {"the user's folders of other names", {"Videos/0001 x.mp4", "video/0001 x.mp4"}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string out = dir.File("out");
        for (const std::string& file : c.files) {
            fs::create_directories(fs::path(out + "/" + file).parent_path());
            if (file.back() != '/') {
                dir.Write("out/" + file, "x");
            }
        }
        std::set<std::string> written = {out};
        for (const std::string& path : c.written) {
            written.insert(out + "/" + path);
        }
        const auto full = [&out](const std::vector<std::string>& paths) {
            std::vector<std::string> sorted;
            for (const std::string& path : paths) {
                sorted.push_back(out + "/" + path);
            }
            std::sort(sorted.begin(), sorted.end());
            return sorted;
        };
        const output::StaleOutput stale = output::FindStaleOutput(out, written);
        EXPECT_EQ(stale.entries, full(c.stale));
        EXPECT_EQ(stale.strangers, full(c.strangers));
    }
}

// The temporary files of writes killed in an earlier run are Lumora's own: the run removes
// them and names them, whether or not the earlier output goes to the trash, and they neither
// block the run nor stay as strangers. A file still being written stays, unnamed, and keeps
// its folder.
TEST(StaleOutput, LeftoversOfKilledWritesAreRemovedAndNamedNotCounted) {
    TempDir dir;
    const std::string out = dir.File("out");
    for (const char* file :
         {"0001.bin", "0001.mp3", ".lumaaaaaa.part", "0002/.lumbbbbbb.part", "0003/0005.bin",
          "0003/0005.mp3", "0003/.lumcccccc.part", "0004/0006.bin", "0004/0006.mp3",
          "Photos/.lumdddddd.part", "Photos/x.lum123456.part", "0005/.lum123456.journal",
          "Video/.lumeeeeee.part"}) {
        fs::create_directories(fs::path(dir.File("out/" + std::string(file))).parent_path());
        dir.Write("out/" + std::string(file), "x");
    }
    io::AtomicFile writing(out + "/0004/0007.mp3");
    ASSERT_TRUE(writing.Open() && writing.Write("still being written"));
    const std::set<std::string> written = {out, out + "/0001.bin", out + "/0001.mp3"};

    const std::vector<std::string> removed =
        output::RemoveOutputLeftovers(AlbumList{}, out, false, output::Naming::Number);
    const auto named = [](const std::string& path) {
        return "Removed " + path + ": a temporary file that an interrupted write left behind.";
    };
    EXPECT_EQ(removed, (std::vector<std::string>{named(out + "/.lumaaaaaa.part"),
                                                 named(out + "/0002/.lumbbbbbb.part"),
                                                 named(out + "/0003/.lumcccccc.part"),
                                                 named(out + "/Video/.lumeeeeee.part")}));
    EXPECT_TRUE(fs::exists(out + "/Photos/.lumdddddd.part")); // no folder of an output
    EXPECT_TRUE(fs::exists(out + "/Photos/x.lum123456.part"));
    EXPECT_TRUE(fs::exists(out + "/0005/.lum123456.journal"));
    EXPECT_FALSE(fs::exists(out + "/Video/.lumeeeeee.part"));
    EXPECT_TRUE(fs::exists(writing.TemporaryPath()));

    // Cleaned, the earlier album folders go whole, the emptied ones as empty album and video
    // folders; the folder with a file being written gives its title files one by one.
    const output::StaleOutput stale = output::FindStaleOutput(out, written);
    EXPECT_EQ(stale.entries,
              (std::vector<std::string>{out + "/0002", out + "/0003", out + "/0004/0006.bin",
                                        out + "/0004/0006.mp3", out + "/Video"}));
    EXPECT_TRUE(stale.strangers.empty()) << stale.strangers.front();
    ASSERT_TRUE(writing.Commit()) << writing.Error();
}

// The hidden folder a killed run wrote its titles' files into goes whole once no process holds
// its lock; the folder of a run that still goes on stays, and so does a folder of another name.
TEST(StaleOutput, TheFolderOfAKilledRunsTitlesGoesWhole) {
    TempDir dir;
    const std::string out = dir.File("out");
    for (const char* file : {".lumkilled.part/0003-a.bin", ".lumkilled.part/.lumaaaaaa.part",
                             ".lumrunnin.part/0004.bin", ".lumother/0005.bin"}) {
        fs::create_directories(fs::path(dir.File("out/" + std::string(file))).parent_path());
        dir.Write("out/" + std::string(file), "x");
    }
    std::string lockPath;
    const int lock =
        io::CreateLockedTemporary(out + "/.lumrunnin.part/lock", O_WRONLY, 0600, lockPath);
    ASSERT_GE(lock, 0);
    const std::vector<std::string> removed =
        output::RemoveOutputLeftovers(AlbumList{}, out, false, output::Naming::Number);
    EXPECT_FALSE(fs::exists(out + "/.lumkilled.part"));
    EXPECT_TRUE(fs::exists(out + "/.lumrunnin.part/0004.bin"));
    EXPECT_TRUE(fs::exists(lockPath));
    EXPECT_TRUE(fs::exists(out + "/.lumother/0005.bin"));
    ASSERT_FALSE(removed.empty());
    EXPECT_NE(removed.back().find(out + "/.lumkilled.part"), std::string::npos) << removed.back();
    ::close(lock);
}

// In place the collection's own album and disc folders are the output's.
TEST(StaleOutput, InPlaceTheCollectionsFoldersAreCleaned) {
    TempDir dir;
    const std::string root = dir.Path().string() + "/";
    for (const char* file : {"Album/CD1/01 a.mp3", "Album/CD1/.lumaaaaaa.part",
                             "Album/.lumbbbbbb.part", "Else/.lumcccccc.part"}) {
        fs::create_directories(fs::path(dir.File(file)).parent_path());
        dir.Write(file, "x");
    }
    AlbumList albums;
    albums.AlbumDirs = {root + "Album/"};
    TrackRecord record;
    record.AlbumDir = root + "Album/CD1/";
    record.SubDir = "Album/CD1/";
    record.FileName = "01 a.mp3";
    record.RunningNumber = 1;
    albums.Tracks = {{record}};
    const std::vector<std::string> removed =
        output::RemoveOutputLeftovers(albums, root, true, output::Naming::Number);
    EXPECT_EQ(removed.size(), 2u);
    EXPECT_FALSE(fs::exists(root + "Album/CD1/.lumaaaaaa.part"));
    EXPECT_FALSE(fs::exists(root + "Album/.lumbbbbbb.part"));
    EXPECT_TRUE(fs::exists(root + "Else/.lumcccccc.part"));
}

} // namespace
