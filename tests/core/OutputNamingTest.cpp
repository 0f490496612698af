// Names of the output tree, the progress line, and where the tools are found.

#include "core/output/OutputNaming.h"
#include "core/output/InPlaceOrder.h"
#include "core/output/OutputTree.h"
#include "core/output/PlaylistText.h"

#include "support/TempDir.h"

#include <QString>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <vector>

namespace {

namespace fs = std::filesystem;
using output::Naming;

// Chains the three helpers as an output path is built: album number, then folder, then title path
// without extension. The number is albumIndex + 1 - rootOffset, so with a root album index 0
// becomes 0000 and index 1 becomes 0001; without one index 0 is already 0001.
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
    // An empty subDir adds no folder, even when names are wanted. Slashes inside subDir become " -
    // ", and only the last extension is dropped, in either case of letters: "Song.Live.MP3" gives
    // "Song.Live". Four digits are a minimum, so 10001 and 12345 stay whole.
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
    // A root without a closing slash gets one, because title names are appended directly to the
    // folder.
    EXPECT_EQ(output::AlbumOutputDir("/out", "", "0000", Naming::Number), "/out/");
}

// An album's video is named by its folder's number and the texts of its page's header, as
// FAT and exFAT take a name: what they refuse becomes "_", no dot or space at the end, and a
// long name cut in its texts, between two characters, to 255 bytes.
TEST(OutputNaming, AlbumVideoNames) {
    const std::string a120(120, 'a');
    const std::string umlauts = [] {
        std::string text;
        for (int i = 0; i < 200; ++i) {
            text += "\xC3\xA4"; // ä: two bytes, one UTF-16 code unit
        }
        return text;
    }();
    const std::string notes = [] {
        std::string text;
        for (int i = 0; i < 100; ++i) {
            text += "\xF0\x9F\x8E\xB5"; // U+1F3B5: four bytes, two UTF-16 code units
        }
        return text;
    }();
    struct Case {
        const char* what;
        std::string number;
        std::string artist;
        std::string album;
        std::string name;
    };
    const Case cases[] = {
        {"artist and album", "0001", "Artist", "Album", "0001 Artist - Album.mp4"},
        {"the root's own album", "0000", "Ella", "Live", "0000 Ella - Live.mp4"},
        {"five digits", "10001", "A", "B", "10001 A - B.mp4"},
        {"what FAT refuses", "0002", "AC/DC", "What? <Live> \"79\": a*b|c\\d",
         "0002 AC_DC - What_ _Live_ _79__ a_b_c_d.mp4"},
        {"control characters", "0003", "Tab\tNew\nline\x7F", "x", "0003 Tab_New_line_ - x.mp4"},
        {"bytes that are no UTF-8", "0004", "Gr\xFC\xDF", "e", "0004 Gr__ - e.mp4"},
        {"dots and spaces at the end", "0005", "  Artist ", "Vol. 2... . ",
         "0005 Artist - Vol. 2.mp4"},
        {"no artist", "0006", "", "Album", "0006 Album.mp4"},
        {"no album", "0007", "Artist", " ", "0007 Artist.mp4"},
        {"neither", "0008", "", "...", "0008.mp4"},
        {"a long name that just fits", "0009", a120, std::string(123, 'b'),
         "0009 " + a120 + " - " + std::string(123, 'b') + ".mp4"},
        {"one byte more is cut", "0010", a120, std::string(124, 'b'),
         "0010 " + a120 + " - " + std::string(123, 'b') + ".mp4"},
        {"a cut that ends in a space", "0011", std::string(245, 'a'), "b",
         "0011 " + std::string(245, 'a') + ".mp4"},
        {"two-byte characters", "0012", umlauts, "x", "0012 " + umlauts.substr(0, 246) + ".mp4"},
        {"four-byte characters", "0013", notes, "", "0013 " + notes.substr(0, 244) + ".mp4"},
        {"a longer number leaves less", "12345678", umlauts, "",
         "12345678 " + umlauts.substr(0, 242) + ".mp4"},
    };
    for (const Case& c : cases) {
        const std::string name = output::AlbumVideoName(c.number, c.artist, c.album);
        EXPECT_EQ(name, c.name) << c.what;
        const QString utf16 = QString::fromStdString(name);
        EXPECT_LE(name.size(), 255u) << c.what;
        EXPECT_LE(utf16.size(), 255) << c.what;
        EXPECT_EQ(utf16.toStdString(), name) << c.what << ": whole characters";
        EXPECT_TRUE(output::IsAlbumVideoName(name)) << c.what;
    }
}

// The names of the album videos, new and as earlier versions wrote them, against the titles'
// files and the user's own videos.
TEST(OutputNaming, WhatPassesForAnAlbumVideo) {
    const std::pair<const char*, bool> cases[] = {
        {"0001 Artist - Album.mp4", true}, {"0000.mp4", true},    {"12345 x.MP4", true},
        {"0001-Intro.mp4", false},         {"0001 .mp4", false},  {"001 Short.mp4", false},
        {"Holiday 2024.mp4", false},       {"0001 x.mkv", false}, {".mp4", false},
    };
    for (const auto& [name, albumVideo] : cases) {
        EXPECT_EQ(output::IsAlbumVideoName(name), albumVideo) << name;
    }
}

// An album's playlist is named as its video is, after "00", which no title's file and no
// album folder has and which sorts before them; the whole output's is "Lumora.m3u8". The
// names the output makes are told from the user's playlists and from the titles' files.
TEST(OutputNaming, PlaylistNames) {
    const std::string a200(200, 'a');
    const std::pair<std::string, std::string> names[] = {
        {output::AlbumPlaylistName("Artist", "Album"), "00 Artist - Album.m3u8"},
        {output::AlbumPlaylistName("AC/DC", "Live?. "), "00 AC_DC - Live_.m3u8"},
        {output::AlbumPlaylistName("", ""), "00.m3u8"},
        {output::AlbumPlaylistName(a200, a200),
         "00 " + a200 + " - " + a200.substr(0, 44) + ".m3u8"},
    };
    for (const auto& [name, expected] : names) {
        EXPECT_EQ(name, expected);
        EXPECT_LE(name.size(), 255u);
        EXPECT_TRUE(output::IsAlbumPlaylistName(name)) << name;
        EXPECT_FALSE(output::IsOutputPlaylistName(name)) << name;
        EXPECT_LT(name, "0001.mp3") << "listed before the album's titles";
    }
    EXPECT_TRUE(output::IsOutputPlaylistName(output::kOutputPlaylistName));
    EXPECT_TRUE(output::IsOutputPlaylistName("LUMORA.M3U8"));
    for (const char* other : {"00 x.m3u", "001 x.m3u8", "0001.m3u8", "00x.m3u8", "00 .m3u8",
                              "Party.m3u8", "Lumora.m3u", "x00 y.m3u8"}) {
        EXPECT_FALSE(output::IsAlbumPlaylistName(other) || output::IsOutputPlaylistName(other))
            << other;
    }
    EXPECT_TRUE(output::IsAlbumPlaylistName("00 Mix.M3U8"));
}

// A title's time as the page shows it, in whole seconds for the playlist.
TEST(Playlist, SecondsOfAShownTime) {
    const std::pair<const char*, int> cases[] = {
        {"( 03:25 )", 205}, {"( 00:00 )", 0}, {"( 125:07 )", 7507}, {"(03:25)", 205},    {"", -1},
        {"( ??:?? )", -1},  {"( 03:5 )", -1}, {"( 03:61 )", -1},    {"( 03:25 ) x", -1},
    };
    for (const auto& [text, seconds] : cases) {
        EXPECT_EQ(output::PlaylistSeconds(text), seconds) << text;
    }
}

// Paths below the playlist's folder are relative to it with "/" between folders, others
// whole; a text never breaks its line, and a title without an artist shows its title alone.
TEST(Playlist, TextOfAPlaylist) {
    const std::vector<output::PlaylistTitle> titles = {
        {205, "Chor \xC3\x89lan", "Abendlied", "/out/0001/0003.mp3"},
        {-1, "", "Ohne\nZeit", "/out/0002/0004.mp3"},
        {61, "Band", "", "/elsewhere/0005.mp3"},
    };
    EXPECT_EQ(output::PlaylistText(titles, "/out/"),
              "#EXTM3U\n"
              "#EXTINF:205,Chor \xC3\x89lan - Abendlied\n0001/0003.mp3\n"
              "#EXTINF:-1,Ohne Zeit\n0002/0004.mp3\n"
              "#EXTINF:61,Band\n/elsewhere/0005.mp3\n");
    EXPECT_EQ(output::PlaylistText(titles, "/out/0001"),
              "#EXTM3U\n"
              "#EXTINF:205,Chor \xC3\x89lan - Abendlied\n0003.mp3\n"
              "#EXTINF:-1,Ohne Zeit\n/out/0002/0004.mp3\n"
              "#EXTINF:61,Band\n/elsewhere/0005.mp3\n");
    EXPECT_EQ(output::PlaylistText({}, "/out/"), "#EXTM3U\n");
}

// A collection of the root's own album and three below it, one of them a compilation and
// one at two folder levels.
AlbumList VideoCollection() {
    const auto title = [](const std::string& subDir, const std::string& artist,
                          const std::string& albumArtist, const std::string& album) {
        TrackRecord record;
        record.AlbumDir = "/music/" + subDir;
        record.SubDir = subDir;
        record.FileName = artist + ".mp3";
        record.Artist = artist;
        record.AlbumArtist = albumArtist;
        record.Album = album;
        return record;
    };
    AlbumList albums;
    albums.AlbumDirs = {"/music/", "/music/A/", "/music/Hits/", "/music/Band/Live/"};
    albums.Tracks = {
        {title("", "Ella", "", "At Home")},
        {title("A/", "Solo", "", "First"), title("A/", "Solo", "", "First")},
        {title("Hits/", "One", "", "Hits: 1999?"), title("Hits/", "Two", "", "Hits: 1999?")},
        {title("Band/Live/", "Singer", "The Band", "Live")},
    };
    NumberAlbumTracks(albums);
    return albums;
}

// The album videos lie together at the top of the output, named by the numbers of the albums'
// folders (0000 for the root's own album) whatever the naming, and by the header's texts.
TEST(OutputNaming, AlbumVideosAtTheTopOfTheOutput) {
    const AlbumList albums = VideoCollection();
    const std::vector<std::string> expected = {
        "/out/Video/0000 Ella - At Home.mp4",
        "/out/Video/0001 Solo - First.mp4",
        "/out/Video/0002 Various Artists - Hits_ 1999_.mp4",
        "/out/Video/0003 The Band - Live.mp4",
    };
    for (const Naming naming : {Naming::Number, Naming::NumberName}) {
        const std::vector<std::string> dirs = output::AlbumOutputDirs(albums, "/out", naming);
        for (int album = 0; album < albums.AlbumCount(); ++album) {
            EXPECT_EQ(output::AlbumVideoPath(albums, album, "/out",
                                             dirs[static_cast<std::size_t>(album)]),
                      expected[static_cast<std::size_t>(album)]);
        }
        const std::set<std::string> paths =
            output::OutputPaths(albums, "/out/", naming, false, false, output::VideoFiles::Albums);
        EXPECT_EQ(paths.count("/out/Video"), 1u);
        for (const std::string& video : expected) {
            EXPECT_EQ(paths.count(video), 1u) << video;
        }
        EXPECT_EQ(paths.count("/out/0001/0001.mp4") + paths.count("/out/0000.mp4"), 0u);
    }
    // In place the folder lies at the top of the collection.
    EXPECT_EQ(output::AlbumVideoPath(albums, 1, "/music/", "/music/0001/"),
              "/music/Video/0001 Solo - First.mp4");
    const std::set<std::string> titleVideos = output::OutputPaths(
        albums, "/out/", Naming::Number, false, false, output::VideoFiles::Titles);
    EXPECT_EQ(titleVideos.count("/out/Video"), 0u);
}

// The names made from texts are names FAT and exFAT take, into a separate folder and in place
// alike: no character they refuse, no dot or blank at the end, at most 255 bytes with room
// for every extension; and the numbers keep names of one folder apart however case is read.
TEST(OutputNaming, NamesFromTextsAreNamesFatTakes) {
    const std::string longName(300, 'x');
    const std::string longWide = [] {
        std::string text;
        for (int i = 0; i < 150; ++i) {
            text += "\xC3\xA4"; // "ä", two bytes each
        }
        return text;
    }();
    struct Case {
        const char* what;
        std::string subDir;
        std::string fileName;
        std::string folder; // the album folder's name
        std::string base;   // the title's name without extension
    };
    const Case cases[] = {
        {"refused characters", "AC/DC: Live?/", "Who*Made<Who>|\"x\"\\.mp3", "0001-AC - DC_ Live_",
         "0002-Who_Made_Who___x__"},
        {"control characters", "Tab\there/", "new\nline.mp3", "0001-Tab_here", "0002-new_line"},
        {"no dot or blank at the end", "Vol. /", "Song. .mp3", "0001-Vol", "0002-Song"},
        {"nothing left of the name", "../", "...mp3", "0001", "0002"},
        {"bytes of another encoding are kept", "Caf\xE9/", "\xFF.mp3", "0001-Caf\xE9", "0002-\xFF"},
        {"a long folder and title", longName + "/", longName + ".mp3",
         "0001-" + std::string(250, 'x'), "0002-" + std::string(246, 'x')},
    };
    for (const Case& c : cases) {
        const std::string folder =
            output::AlbumOutputDir("/out/", c.subDir, "0001", Naming::NumberName);
        EXPECT_EQ(folder, "/out/" + c.folder + "/") << c.what;
        EXPECT_EQ(output::TitleBasePath(folder, 2, c.fileName, Naming::NumberName),
                  "/out/" + c.folder + "/" + c.base)
            << c.what;
    }
    // An album video's name takes no such bytes. A long text of two-byte letters is cut
    // between two of them.
    EXPECT_EQ(output::FatName("Caf\xE9", 255), "Caf_");
    const std::string cut = output::FatName(longWide, 255);
    EXPECT_EQ(cut.size(), 254u);
    EXPECT_EQ(cut, longWide.substr(0, 254));
    EXPECT_LE(QString::fromStdString(cut).size(), 255);

    // In place a name an earlier run gave keeps it, and one FAT refuses is made one.
    AlbumList albums;
    albums.AlbumDirs = {"/music/0001-Li:ve/", "/music/0002-Ok/"};
    albums.Tracks = {{TrackRecord{}}, {TrackRecord{}}};
    albums.Tracks[0][0].AlbumDir = "/music/0001-Li:ve/";
    albums.Tracks[0][0].SubDir = "0001-Li:ve/";
    albums.Tracks[1][0].AlbumDir = "/music/0002-Ok/";
    albums.Tracks[1][0].SubDir = "0002-Ok/";
    const std::vector<std::string> inPlace =
        output::InPlaceAlbumDirs(albums, "/music/", Naming::NumberName);
    EXPECT_EQ(inPlace, (std::vector<std::string>{"/music/0001-Li_ve/", "/music/0002-Ok/"}));
    EXPECT_EQ(output::InPlaceTitleBase("/music/0002-Ok/", 7, "0007-Intro?.mp3", Naming::NumberName),
              "/music/0002-Ok/0007-Intro_");
    EXPECT_EQ(output::InPlaceTitleBase("/music/0002-Ok/", 7, "0007-Intro.mp3", Naming::NumberName),
              "/music/0002-Ok/0007-Intro");

    // Folders and titles whose names differ only in case stay apart.
    AlbumList cased;
    cased.AlbumDirs = {"/music/", "/music/Live/", "/music/LIVE/"};
    cased.Tracks.resize(3);
    for (std::size_t album = 0; album < 3; ++album) {
        for (const char* name : {"Song.mp3", "SONG.mp3", "song.MP3"}) {
            TrackRecord record;
            record.AlbumDir = cased.AlbumDirs[album];
            record.SubDir = album == 0 ? "" : record.AlbumDir.substr(7);
            record.FileName = name;
            cased.Tracks[album].push_back(record);
        }
    }
    NumberAlbumTracks(cased);
    std::set<std::string> folded;
    for (const std::string& path : output::OutputPaths(cased, "/out/", Naming::NumberName, true,
                                                       true, output::VideoFiles::Albums, true)) {
        EXPECT_TRUE(folded.insert(QString::fromStdString(path).toCaseFolded().toStdString()).second)
            << path;
    }
}

// The caller passes the remaining time, 10 * 4 = 40 s; the total is worked out as 60 + 40 = 100 s,
// shown as 00:01:40.
TEST(OutputNaming, ProgressLineAfterATitle) {
    // Ten titles to go, the last took 4 s, one minute so far.
    EXPECT_EQ(output::ProgressLine({"Elapsed", "Remaining", "Total"}, 60, 10 * 4.0),
              "Elapsed 00:01:00 - Remaining 00:00:40 - Total 00:01:40");
}

TEST(OutputNaming, ToolsAreFoundBesideTheProgramThenOnThePathNeverHere) {
    TempDir dir;
    // Creates a real file, with or without the right to execute, and returns its path for
    // comparison with the search result.
    const auto tool = [&](const std::string& folder, const std::string& name, bool executable) {
        fs::create_directories(dir.Path() / folder);
        const std::string path = dir.Write(folder + "/" + name, "#!/bin/sh\n");
        fs::permissions(path, executable ? fs::perms::owner_all : fs::perms::owner_read);
        return path;
    };
    const std::string program = (dir.Path() / "program").string();
    const std::string onPath = (dir.Path() / "bin").string();
    // Spelt with capitals but searched for as "mklogo", so the match must ignore case. The exact
    // spelling in bin still loses, since the program folder comes first.
    const std::string mklogo = tool("program", "MKLogo", true);
    const std::string c2bin = tool("bin", "c2bin", true);
    tool("bin", "mklogo", true);
    tool("program", "c2bin", false); // not runnable: passed over

    // Holds two relative entries and an empty one, which a shell would read as the current folder,
    // ahead of the single absolute folder that may be used.
    const std::string path = "relative:.::" + onPath;
    EXPECT_EQ(output::FindTool("mklogo", program, path), mklogo);
    EXPECT_EQ(output::FindTool("c2bin", program, path), c2bin);
    EXPECT_EQ(output::FindTool("c2bin", program, "."), "");

    const fs::path before = fs::current_path();
    // Moves to where a runnable c2bin lies, so that a search of the current folder would find it.
    // The folder belongs to the whole process and must be restored for later tests; EXPECT rather
    // than ASSERT lets that happen after a failure too.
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
