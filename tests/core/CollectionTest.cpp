#include "core/album/CollectionLoader.h"

#include "core/io/AtomicFile.h"

#include "support/HalfWrittenFile.h"
#include "support/Mp3Builder.h"
#include "support/TempDir.h"

#include <QThread>

#include <gtest/gtest.h>

#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using album::CollectionRules;
using album::DiscNumber;
using album::FindAlbums;
using album::ListMp3Files;
using album::LoadCallbacks;
using album::LoadCollection;
using album::PictureKind;

const std::string kBrokenPicture = "not a picture";

// The longest path the system opens, in bytes.
constexpr std::size_t kMaxPath = 4095;

// Makes nested folders inside top, one for each of names, writing a small MP3 file into each
// folder that files names for its level (1 is the first folder). Made through folder
// descriptors: the deepest folders lie below paths longer than the system opens.
void MakeChain(const std::string& top, const std::vector<std::string>& names,
               const std::map<std::size_t, std::vector<std::string>>& files,
               const std::string& mp3) {
    int folder = ::open(top.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0) << top;
    for (std::size_t level = 1; level <= names.size(); ++level) {
        const char* name = names[level - 1].c_str();
        ASSERT_EQ(::mkdirat(folder, name, 0755), 0) << level;
        const int next = ::openat(folder, name, O_RDONLY | O_DIRECTORY);
        ::close(folder);
        ASSERT_GE(next, 0) << level;
        folder = next;
        const auto here = files.find(level);
        for (const std::string& file :
             here == files.end() ? std::vector<std::string>() : here->second) {
            const int out = ::openat(folder, file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            ASSERT_GE(out, 0) << file;
            EXPECT_EQ(::write(out, mp3.data(), mp3.size()), static_cast<ssize_t>(mp3.size()));
            ::close(out);
        }
    }
    ::close(folder);
}

// Removes a chain of folders (one in each) that starts with the folder name of top, with their
// files, one level at a time and by short paths: the folder below the first one takes its
// place until none is left.
void RemoveChain(const std::string& top, const std::string& name) {
    const fs::path head = fs::path(top) / name;
    const fs::path spare = fs::path(top) / (name + ".below");
    while (fs::exists(head)) {
        bool below = false;
        for (const fs::directory_entry& entry : fs::directory_iterator(head)) {
            if (entry.is_directory()) {
                fs::rename(entry.path(), spare);
                below = true;
            } else {
                fs::remove(entry.path());
            }
        }
        fs::remove(head);
        if (below) {
            fs::rename(spare, head);
        }
    }
}

class FakePicture : public Picture {};

// Decodes nothing: every file is a picture except those holding kBrokenPicture. Counts the
// files it is asked for.
class CountingPictureLoader : public PictureLoader {
public:
    // The call is noted before the content is looked at, so a picture that fails to decode counts
    // as a request too.
    PictureRef Load(const std::string& path, std::string& error) override {
        calls.push_back(path);
        if (ReadFileBytes(path) == kBrokenPicture) {
            error = "cannot decode " + path;
            return nullptr;
        }
        // A new object for each call, so two tracks with equal pointers must have got their
        // picture from the same decoding.
        return std::make_shared<FakePicture>();
    }
    // Goes on through Load, so calls holds the requests made either way.
    PictureRef LoadAs(const std::string& path, PictureKind kind, std::string& error) override {
        kinds[path] = kind;
        return Load(path, error);
    }

    // In the order of the requests and with repeats, so that a file decoded twice shows up twice.
    std::vector<std::string> calls;
    std::map<std::string, PictureKind> kinds; // the kind each file was last asked for as
};

std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

class CollectionTest : public ::testing::Test {
protected:
    // Ends in a slash because the expected paths are made by plain joining: Root() + "A/" + a file
    // name.
    std::string Root() const { return dir.Path().string() + "/"; }

    // A small valid MP3 file; folders on the way are made.
    void Mp3(const std::string& name, const std::string& bytes = SmallMp3()) const {
        Make(name, bytes);
    }

    void Make(const std::string& name, const std::string& bytes) const {
        fs::create_directories(fs::path(dir.File(name)).parent_path());
        dir.Write(name, bytes);
    }

    // Carries no tag, so tests that use it see the texts the loader falls back on.
    static std::string SmallMp3() { return Mp3Builder().Frames(Mpeg1Layer3(), 3).Bytes(); }

    // Leaves the rules to LoadCollection's default, which reads one folder level:
    // AFolderWithoutAlbumsGivesNothing gets no album from Sub/deeper/x.mp3.
    std::optional<AlbumList> Load(const LoadCallbacks& callbacks = {}) {
        return LoadCollection(Root(), pictures, callbacks);
    }

    TempDir dir;
    CountingPictureLoader pictures;
};

TEST_F(CollectionTest, AlbumsAreTheRootAndItsImmediateSubFoldersInCaseInsensitiveOrder) {
    Mp3("top.mp3");
    Mp3("b/x.mp3");
    Mp3("C/x.mp3");
    Mp3("A/x.mp3");
    Mp3("A/deeper/x.mp3");
    Mp3(".hidden/x.mp3");
    // Makes a folder "c" beside "C", so the test needs a file system that tells upper and lower
    // case apart.
    Mp3("c/deeper/x.mp3"); // only a deeper folder holds music
    Make("d/readme.txt", "no music");
    // The link leads to a folder with music but must not become an album of its own, or the tracks
    // of A would be there twice.
    fs::create_directory_symlink(dir.File("A"), dir.File("link"));
    // A folder whose only MP3 file is a link to a file elsewhere.
    const TempDir elsewhere;
    elsewhere.Write("x.mp3", SmallMp3());
    fs::create_directory(dir.File("e"));
    fs::create_symlink(elsewhere.File("x.mp3"), dir.File("e/linked.mp3"));

    const album::FoundAlbums found = FindAlbums(Root());
    // The root comes first, with an empty sub-folder name. Plain byte order would put "C/" before
    // "b/".
    EXPECT_EQ(found.dirs,
              (std::vector<std::string>{Root(), Root() + "A/", Root() + "b/", Root() + "C/"}));
    EXPECT_EQ(found.subDirs, (std::vector<std::string>{"", "A/", "b/", "C/"}));

    // Without music of its own the root is no album; a missing root has none.
    fs::remove(dir.File("top.mp3"));
    EXPECT_EQ(FindAlbums(Root()).subDirs, (std::vector<std::string>{"A/", "b/", "C/"}));
    EXPECT_TRUE(FindAlbums(Root() + "missing/").dirs.empty());
}

TEST_F(CollectionTest, Mp3FilesAreOrdinaryVisibleFilesEndingInMp3InAnyCase) {
    // Of these, ".hidden.mp3" fails for its leading dot, "x.mp3.txt" for its ending, and "mp3"
    // because it has no dot before the letters.
    for (const char* name : {"Song.MP3", "x.mp3", "y.Mp3", ".hidden.mp3", "x.mp3.txt", "mp3"}) {
        Mp3(name);
    }
    // The folder and the link have fitting names and are left out for what they are.
    fs::create_directory(dir.File("folder.mp3"));
    fs::create_symlink(dir.File("x.mp3"), dir.File("link.mp3"));

    // Sorted here, so the test asks nothing about the order in which ListMp3Files returns the
    // names.
    EXPECT_EQ(Sorted(ListMp3Files(Root())),
              (std::vector<std::string>{"Song.MP3", "x.mp3", "y.Mp3"}));
}

TEST_F(CollectionTest, TracksAreSortedByNameAndNumberedThroughAllAlbums) {
    for (const char* name : {"10.mp3", "2.mp3", "1.mp3", "Sub/b.mp3", "Sub/Song.MP3"}) {
        Mp3(name);
    }
    std::vector<int> started;
    std::vector<std::pair<int, int>> done;
    LoadCallbacks callbacks;
    callbacks.started = [&](int total) { started.push_back(total); };
    callbacks.fileDone = [&](int processed, int total, double seconds) {
        // Checked inside the callback: the total must have been announced, exactly once, before
        // the first file is reported.
        EXPECT_EQ(started.size(), 1u);
        EXPECT_GE(seconds, 0.0);
        done.emplace_back(processed, total);
    };

    const std::optional<AlbumList> albums = Load(callbacks);
    ASSERT_TRUE(albums.has_value());
    EXPECT_EQ(albums->CurrentAlbum, 0);
    EXPECT_EQ(albums->AlbumDirs, (std::vector<std::string>{Root(), Root() + "Sub/"}));
    EXPECT_EQ(started, std::vector<int>{5});
    EXPECT_EQ(done, (std::vector<std::pair<int, int>>{{1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}}));

    struct Expected {
        std::string fileName, baseName, subDir;
        int runningNumber, trackNo;
    };
    // Names sort as text, not as numbers, so "10" comes before "2"; and without regard to case, so
    // "b" comes before "Song". The running number goes on from 3 to 4 at the second album, while
    // the track number starts again at 1.
    const std::vector<std::vector<Expected>> expected = {
        {{"1.mp3", "1", "", 1, 1}, {"10.mp3", "10", "", 2, 2}, {"2.mp3", "2", "", 3, 3}},
        {{"b.mp3", "b", "Sub/", 4, 1}, {"Song.MP3", "Song", "Sub/", 5, 2}},
    };
    // The sizes are asserted before the loops index both tables side by side, since a shorter list
    // would otherwise be read past its end.
    ASSERT_EQ(albums->Tracks.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(albums->Tracks[i].size(), expected[i].size());
        for (std::size_t j = 0; j < expected[i].size(); ++j) {
            const TrackRecord& track = albums->Tracks[i][j];
            const Expected& want = expected[i][j];
            EXPECT_EQ(track.FileName, want.fileName);
            EXPECT_EQ(track.BaseName, want.baseName);
            EXPECT_EQ(track.SubDir, want.subDir);
            EXPECT_EQ(track.AlbumDir, albums->AlbumDirs[i]);
            EXPECT_EQ(track.RunningNumber, want.runningNumber) << want.fileName;
            EXPECT_EQ(track.TrackNo, want.trackNo) << want.fileName;
        }
    }
}

TEST_F(CollectionTest, RecordsHoldTheFactsAndTextsOfTheAnalysis) {
    const FrameHeader joint = Mpeg1Layer3(9, 0, 1);
    // 160000 bytes of audio at 128 kbit/s play 10 seconds.
    Mp3("tagged.mp3", Mp3Builder()
                          .Frames(joint, 3)
                          .PadTo(160000)
                          .Raw(Id3v1Block("A Title", "An Artist", "An Album", "2001", "", 1, 0))
                          .Bytes());
    Mp3("untagged.mp3");
    // The frame count in the Xing frame must set the playing time, not the size at a constant
    // rate: at 128 kbit/s the 500000 bytes would play only about 31 seconds. The shown rate is
    // then the average, 4000000 bits / 261.2 s = about 15300 bit/s.
    Mp3("vbr.mp3", Mp3Builder()
                       .XingFrame(Mpeg1Layer3(), 417, 36, 0x0F, 10000)
                       .Frames(Mpeg1Layer3(), 1)
                       .PadTo(500000)
                       .Bytes());
    Mp3("zzz broken.mp3", "no audio in here");

    const std::optional<AlbumList> albums = Load();
    ASSERT_TRUE(albums.has_value());
    ASSERT_EQ(albums->Tracks[0].size(), 4u);
    // Looked up by name, so the checks below do not depend on the sorting.
    std::map<std::string, TrackRecord> byName;
    for (const TrackRecord& track : albums->Tracks[0]) {
        byName[track.FileName] = track;
    }

    const TrackRecord& tagged = byName["tagged.mp3"];
    EXPECT_EQ(tagged.Album, "An Album");
    EXPECT_EQ(tagged.Artist, "An Artist");
    EXPECT_EQ(tagged.Title, "A Title");
    EXPECT_EQ(tagged.TimeText, "( 00:10 )");
    EXPECT_EQ(tagged.VersionInfo, "1.0 Layer III");
    EXPECT_EQ(tagged.ModeInfo, "Joint-Stereo");
    EXPECT_EQ(tagged.BitRateInfo, "128 kBit/s");
    EXPECT_EQ(tagged.SampleRateInfo, "44100 Hz");

    // Under the default rules a file without a tag gets fixed texts;
    // ADiscAlbumLoadsAsOneAlbumNumberedOnThroughItsDiscs shows today's rules taking them from the
    // folders.
    const TrackRecord& untagged = byName["untagged.mp3"];
    EXPECT_EQ(untagged.Album, "[notag]");
    EXPECT_EQ(untagged.Artist, "Unknown Artist");
    EXPECT_EQ(untagged.Title, "Unknown Title");
    EXPECT_EQ(untagged.ModeInfo, "Stereo");

    const TrackRecord& vbr = byName["vbr.mp3"];
    // 500000 bytes over 10000 frames of 1152 samples at 44100 Hz (261.2 s).
    EXPECT_EQ(vbr.BitRateInfo, "15 kBit/s");
    EXPECT_EQ(vbr.TimeText, "( 04:21 )");

    // A file that is no MP3 still gets its record, with what the analysis reports.
    const TrackRecord& broken = byName["zzz broken.mp3"];
    EXPECT_EQ(broken.BaseName, "zzz broken");
    EXPECT_EQ(broken.BitRateInfo, "0 kBit/s");
    EXPECT_EQ(broken.VersionInfo, "Unknown Layer"); // cut to its 13 bytes
    // The broken file takes a number like any other: it sorts last of the four and is number 4.
    EXPECT_EQ(broken.RunningNumber, 4);
}

TEST_F(CollectionTest, LaterPictureNamesWinAndOnlyTheWinnerIsDecoded) {
    // For a track song.mp3 a cover named after the track beats one named album, and a jpg beats a
    // bmp of the same name. For the background, "!" and the track's name beats backgr. Case does
    // not matter in any of these names.
    struct Case {
        std::vector<std::string> files;
        std::string cover, background;
    } const cases[] = {
        {{}, "", ""},
        {{"ALBUM.BMP"}, "ALBUM.BMP", ""},
        {{"ALBUM.BMP", "album.jpg"}, "album.jpg", ""},
        {{"album.jpg", "Song.BMP"}, "Song.BMP", ""},
        {{"song.bmp", "SONG.jpg", "Album.Bmp"}, "SONG.jpg", ""},
        {{"Backgr.bmp"}, "", "Backgr.bmp"},
        {{"BACKGR.JPG", "!song.bmp"}, "", "!song.bmp"},
        {{"!Song.JPG", "!song.bmp", "song.jpg"}, "song.jpg", "!Song.JPG"},
        {{"ALBUM.JPG/", "song.jpg.bmp", "other.jpg"}, "", ""}, // a folder, other names
    };
    for (const Case& c : cases) {
        // Each case needs a folder of its own, since a picture left from an earlier one could win
        // in a later one.
        TempDir caseDir;
        const std::string root = caseDir.Path().string() + "/";
        caseDir.Write("song.mp3", SmallMp3());
        for (const std::string& file : c.files) {
            // A trailing slash in the table asks for a folder, to show that ALBUM.JPG as a folder
            // is not taken for a picture.
            if (file.back() == '/') {
                fs::create_directory(caseDir.File(file));
            } else {
                caseDir.Write(file, "picture");
            }
        }
        CountingPictureLoader loader;
        const std::optional<AlbumList> albums = LoadCollection(root, loader, {});
        ASSERT_TRUE(albums.has_value());
        const TrackRecord& song = albums->Tracks[0][0];
        const std::string files = ::testing::PrintToString(c.files);

        // The path keeps the spelling found on the disk, such as "SONG.jpg" for song.mp3, not the
        // name that was searched for.
        EXPECT_EQ(song.CoverPath, c.cover.empty() ? "" : root + c.cover) << files;
        EXPECT_EQ(song.Cover != nullptr, !c.cover.empty()) << files;
        EXPECT_EQ(song.BackgroundPath, c.background.empty() ? "" : root + c.background) << files;
        EXPECT_EQ(song.Background != nullptr, !c.background.empty()) << files;
        std::vector<std::string> winners;
        for (const std::string& name : {c.cover, c.background}) {
            if (!name.empty()) {
                winners.push_back(root + name);
            }
        }
        // Losing files must not be decoded at all: with ALBUM.BMP and album.jpg both there, the
        // loader is called once, for album.jpg. Without a winner it is not called.
        EXPECT_EQ(Sorted(loader.calls), Sorted(winners)) << files;
    }
}

TEST_F(CollectionTest, APictureFileIsDecodedOnceAndSharedByItsTracks) {
    for (const char* name : {"a.mp3", "b.mp3", "song.mp3", "Sub/c.mp3", "Sub/d.mp3"}) {
        Mp3(name);
    }
    for (const char* name : {"ALBUM.BMP", "song.jpg", "!song.bmp", "Sub/album.jpg"}) {
        Make(name, "picture");
    }

    const std::optional<AlbumList> albums = Load();
    ASSERT_TRUE(albums.has_value());
    const std::vector<TrackRecord>& root = albums->Tracks[0];
    const std::vector<TrackRecord>& sub = albums->Tracks[1];
    ASSERT_EQ(root.size(), 3u);
    ASSERT_EQ(sub.size(), 2u);

    EXPECT_EQ(root[0].CoverPath, Root() + "ALBUM.BMP");
    EXPECT_EQ(root[1].CoverPath, Root() + "ALBUM.BMP");
    // Equal pointers, not just equal paths: both tracks hold the same decoded picture.
    EXPECT_EQ(root[0].Cover, root[1].Cover);
    EXPECT_EQ(root[2].CoverPath, Root() + "song.jpg");
    EXPECT_NE(root[2].Cover, root[0].Cover);
    // "!song.bmp" belongs to the track named song alone and is no background for the rest of the
    // album.
    EXPECT_EQ(root[0].BackgroundPath, "");
    EXPECT_EQ(root[2].BackgroundPath, Root() + "!song.bmp");
    EXPECT_EQ(sub[0].CoverPath, Root() + "Sub/album.jpg");
    EXPECT_EQ(sub[0].Cover, sub[1].Cover);
    EXPECT_NE(sub[0].Cover, nullptr);

    // The five tracks use a picture six times, five covers and one background, yet there are only
    // four decodings, one for each file.
    EXPECT_EQ(Sorted(pictures.calls), Sorted({Root() + "ALBUM.BMP", Root() + "song.jpg",
                                              Root() + "!song.bmp", Root() + "Sub/album.jpg"}));
    // Each is asked for as what the page draws it as, which bounds the size it is held at.
    EXPECT_EQ(pictures.kinds,
              (std::map<std::string, PictureKind>{{Root() + "ALBUM.BMP", PictureKind::Cover},
                                                  {Root() + "song.jpg", PictureKind::Cover},
                                                  {Root() + "!song.bmp", PictureKind::Background},
                                                  {Root() + "Sub/album.jpg", PictureKind::Cover}}));
}

TEST_F(CollectionTest, AnUndecodablePictureIsReportedOnceAndTheLoadGoesOn) {
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) {
        Mp3(name);
    }
    // This one file would be the cover of all three tracks. Unless the failure is remembered, it
    // would be decoded and reported three times.
    Make("ALBUM.JPG", kBrokenPicture);
    Make("!b.bmp", "picture");
    std::vector<std::string> errors;
    LoadCallbacks callbacks;
    callbacks.pictureError = [&](const std::string& message) { errors.push_back(message); };

    const std::optional<AlbumList> albums = Load(callbacks);
    ASSERT_TRUE(albums.has_value());
    EXPECT_EQ(errors, std::vector<std::string>{"cannot decode " + Root() + "ALBUM.JPG"});
    ASSERT_EQ(albums->Tracks[0].size(), 3u);
    for (const TrackRecord& track : albums->Tracks[0]) {
        EXPECT_EQ(track.Cover, nullptr) << track.FileName;
        // The path is emptied together with the picture, so a record does not name a cover it
        // could not get.
        EXPECT_EQ(track.CoverPath, "") << track.FileName;
    }
    // The failed cover does not cost the track its background.
    EXPECT_EQ(albums->Tracks[0][1].BackgroundPath, Root() + "!b.bmp");
    EXPECT_NE(albums->Tracks[0][1].Background, nullptr);
}

TEST_F(CollectionTest, AFolderWithoutAlbumsGivesNothing) {
    Make("readme.txt", "no music");
    Mp3("Sub/deeper/x.mp3");
    bool started = false;
    LoadCallbacks callbacks;
    callbacks.started = [&](int) { started = true; };

    // A load without albums returns no list at all rather than an empty one, and does not announce
    // a total either. A missing root ends the same way.
    EXPECT_FALSE(Load(callbacks).has_value());
    EXPECT_FALSE(LoadCollection(Root() + "missing/", pictures, callbacks).has_value());
    EXPECT_FALSE(started);
}

// A folder that cannot be read may hold an album: the load names it (and why) and goes on
// with the others. The load runs as an ordinary user, to whom permissions apply.
TEST_F(CollectionTest, FoldersThatCannotBeReadAreNamedAndTheLoadGoesOn) {
    Mp3("A/x.mp3");
    Mp3("Locked/x.mp3");
    Mp3("Open/x.mp3");
    fs::permissions(dir.Path() / "Locked", fs::perms::none);
    // The user the load changes to must be able to list and enter the root; the bits are added, so
    // the owner keeps its own.
    fs::permissions(dir.Path(), fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);

    // Must run inside EXPECT_EXIT, in a child process: it changes the user and never returns. The
    // result goes back as albums * 10 + errors, so 21 means two albums and one error; the errors
    // must stay below 10 and the whole below 256 to fit an exit code.
    const auto load = [this](const std::string& root) {
        BecomeOrdinaryUser();
        LoadCallbacks callbacks;
        int errors = 0;
        callbacks.folderError = [&](const std::string& message) {
            std::fprintf(stderr, "%s\n", message.c_str());
            ++errors;
        };
        const std::optional<AlbumList> albums = LoadCollection(root, pictures, callbacks);
        // _Exit does not flush the streams, so this is done by hand. It runs no destructors
        // either, so the child does not remove the temporary folder the parent still uses.
        std::fflush(stderr);
        std::_Exit((albums ? static_cast<int>(albums->AlbumDirs.size()) : 0) * 10 + errors);
    };
    // The pattern is anchored at both ends: this message must be all that is written to stderr.
    EXPECT_EXIT(load(Root()), ::testing::ExitedWithCode(21),
                "^Cannot read the folder " + Root() + "Locked/: Permission denied\n$");

    // An unreadable root holds no album that can be loaded, and is named too.
    fs::permissions(dir.Path() / "Locked", fs::perms::owner_all);
    // Replaces the whole mode: the owner may pass through the root but not list it, and others may
    // do neither. Reading therefore fails whether or not the changed user owns the folder.
    fs::permissions(dir.Path(), fs::perms::owner_exec);
    // No album and one error: 0 * 10 + 1.
    EXPECT_EXIT(load(Root()), ::testing::ExitedWithCode(1),
                "^Cannot read the folder " + Root() + ": Permission denied\n$");
    // Given back so that the folder can be listed and emptied when the test is over.
    fs::permissions(dir.Path(), fs::perms::owner_all);
}

TEST(DiscNumber, NamesOfDiscFoldersAndNamesThatAreNot) {
    // In these cases cd, disc or disk in any case starts the name, a space, "_" or "-" may follow,
    // and then the number. Three digits still count ("cd 100") but four look like a year
    // ("CD1982"). A letter straight after the number makes it no disc, also one outside ASCII
    // ("CD2ä"). -1 stands for no number.
    const std::vector<std::pair<std::string, int>> cases = {
        {"CD1", 1},          {"CD 2", 2},
        {"cd03", 3},         {"Disc 1", 1},
        {"Disk2", 2},        {"DISC 1 - Name", 1},
        {"disc_4", 4},       {"CD-10", 10},
        {"CD1 (Bonus)", 1},  {"Disc 12.Live", 12},
        {"cd 100", 100},     {"CDs", -1},
        {"Discography", -1}, {"CD1982 Live", -1},
        {"CD1a", -1},        {"CD", -1},
        {"Disc", -1},        {"My CD1", -1},
        {"CD1982", -1},      {"Diskette 1", -1},
        {"CD2ä", -1},        {"", -1}};
    for (const auto& [name, number] : cases) {
        EXPECT_EQ(DiscNumber(name).value_or(-1), number) << name;
    }
}

// Today's rules read every folder level; a disc folder joins the album above it.
TEST_F(CollectionTest, TodaysScanFindsAlbumsAtAnyDepthWithTheirDiscs) {
    // subDirs and discs run side by side: discs[i] lists the disc folders of album subDirs[i],
    // relative to that album and empty where it has none.
    struct Layout {
        const char* what;
        std::vector<std::string> files;
        std::vector<std::string> subDirs;
        std::vector<std::vector<std::string>> discs;
    };
    // Discs sort by their number: as text CD10 would come before CD2. CD3 is left out because it
    // holds no MP3 file. In the last layout Out/0001 is no album although it holds an MP3 file,
    // while 0002 directly under the root is one.
    const std::vector<Layout> layouts = {
        {"artist and album folders",
         {"Music/b artist/Album/x.mp3", "Music/Artist/Live/x.mp3", "Music/Artist/album/x.mp3",
          "Music/Solo/x.mp3", "Music/Artist/cover.jpg"},
         {"Artist/album/", "Artist/Live/", "b artist/Album/", "Solo/"},
         {{}, {}, {}, {}}},
        {"discs in number order, the parent without files",
         {"Music/A/CD10/x.mp3", "Music/A/CD2/x.mp3", "Music/A/cd1/x.mp3", "Music/A/CD3/notes.txt"},
         {"A/"},
         {{"cd1/", "CD2/", "CD10/"}}},
        {"discs beside the album's own files, and of the root",
         {"Music/x.mp3", "Music/Disc 1 - Live/x.mp3", "Music/A/x.mp3", "Music/A/Disk2/x.mp3"},
         {"", "A/"},
         {{"Disc 1 - Live/"}, {"Disk2/"}}},
        {"names that are no discs",
         {"Music/A/CDs/x.mp3", "Music/A/Discography/x.mp3", "Music/A/CD1982 Live/x.mp3"},
         {"A/CD1982 Live/", "A/CDs/", "A/Discography/"},
         {{}, {}, {}}},
        {"hidden folders at every level",
         {"Music/A/x.mp3", "Music/.B/x.mp3", "Music/A/.CD1/x.mp3", "Music/C/.D/x.mp3"},
         {"A/"},
         {{}}},
        {"an output inside the collection, and one in place",
         {"Music/Out/0001/0001.mp3", "Music/Out/0001/0001.bin", "Music/0002/0003.mp3",
          "Music/0002/0003.bin"},
         {"0002/"},
         {{}}},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.what);
        // Clears the files of the layout before; in the first round there is nothing to remove,
        // which is no error.
        fs::remove_all(dir.File("Music"));
        for (const std::string& file : layout.files) {
            Make(file, file.ends_with(".mp3") ? SmallMp3() : "x");
        }
        const std::string music = Root() + "Music/";
        const album::FoundAlbums found = FindAlbums(music, CollectionRules::Today);
        EXPECT_EQ(found.subDirs, layout.subDirs);
        EXPECT_EQ(found.discs, layout.discs);
        // Stops the test here if the lengths differ, since the loop indexes layout.subDirs by the
        // length of found.dirs.
        ASSERT_EQ(found.dirs.size(), layout.subDirs.size());
        for (std::size_t i = 0; i < found.dirs.size(); ++i) {
            EXPECT_EQ(found.dirs[i], music + layout.subDirs[i]);
        }
        EXPECT_TRUE(found.unreadable.empty());
    }
}

TEST_F(CollectionTest, ADiscAlbumLoadsAsOneAlbumNumberedOnThroughItsDiscs) {
    // The discs and the tracks of CD1 are written out of order, so the order checked below has to
    // come from the loader.
    Mp3("Artist/Album/CD10/01 Ten.mp3");
    Mp3("Artist/Album/CD2/01 Two.mp3");
    Mp3("Artist/Album/CD2/02 Two.mp3");
    Mp3("Artist/Album/CD1/02 One.mp3");
    Mp3("Artist/Album/CD1/01 One.mp3");
    Mp3("Artist/Other/x.mp3");

    const auto albums = LoadCollection(Root(), pictures, {}, CollectionRules::Today);
    ASSERT_TRUE(albums);
    EXPECT_EQ(albums->AlbumDirs,
              (std::vector<std::string>{Root() + "Artist/Album/", Root() + "Artist/Other/"}));
    std::vector<std::string> where;
    std::vector<int> numbers;
    for (const TrackRecord& record : albums->Tracks[0]) {
        where.push_back(record.SubDir + record.FileName);
        // Each record names the disc folder its file lies in, while AlbumDirs holds the album
        // folder above the discs.
        EXPECT_EQ(record.AlbumDir, Root() + record.SubDir);
        // The files carry no tag, so both texts come from the folders: the album from the last one
        // above the discs, the artist from the one above that.
        EXPECT_EQ(record.Album, "Album");
        EXPECT_EQ(record.Artist, "Artist");
        numbers.push_back(record.RunningNumber * 10 + record.TrackNo);
    }
    EXPECT_EQ(where, (std::vector<std::string>{
                         "Artist/Album/CD1/01 One.mp3", "Artist/Album/CD1/02 One.mp3",
                         "Artist/Album/CD2/01 Two.mp3", "Artist/Album/CD2/02 Two.mp3",
                         "Artist/Album/CD10/01 Ten.mp3"}));
    // Each number is RunningNumber * 10 + TrackNo. The track number does not start again at a new
    // disc: the only file of CD10 is track 5, which gives 55.
    EXPECT_EQ(numbers, (std::vector<int>{11, 22, 33, 44, 55}));
    // The album's own folder, although its first record lies in CD1/.
    EXPECT_EQ(AlbumSubDir(*albums, 0), "Artist/Album/");
    // The running number goes on into the next album after the five tracks of the discs.
    EXPECT_EQ(albums->Tracks[1].front().RunningNumber, 6);

    // The classic rules keep to one folder level: nothing here is an album for them.
    EXPECT_FALSE(LoadCollection(Root(), pictures, {}, CollectionRules::Classic));
}

// Links to folders are not followed: one that leads back up is a loop, one to music elsewhere is
// named so that it can be chosen, one to another folder of the collection is read there.
TEST_F(CollectionTest, FolderLinksAreNamedAndNeverFollowed) {
    Mp3("A/x.mp3");
    // Leads back to the root: a scan that followed it would come to A again and again.
    fs::create_directory_symlink(dir.Path(), dir.File("A/loop"));
    // Leads to an album the scan reaches anyway, so nothing is lost and no message is due.
    fs::create_directory_symlink(dir.File("A"), dir.File("again"));
    const TempDir elsewhere;
    elsewhere.Write("y.mp3", SmallMp3());
    fs::create_directory_symlink(elsewhere.Path(), dir.File("music elsewhere"));
    fs::create_directory(dir.File("empty"));
    // A link to a folder without music needs no message either.
    fs::create_directory_symlink(dir.File("empty"), dir.File("no music"));

    std::vector<std::string> messages;
    LoadCallbacks callbacks;
    callbacks.folderError = [&](const std::string& message) { messages.push_back(message); };
    const auto albums = LoadCollection(Root(), pictures, callbacks, CollectionRules::Today);
    ASSERT_TRUE(albums);
    EXPECT_EQ(albums->AlbumDirs, std::vector<std::string>{Root() + "A/"});
    // Just two messages for four links: the loop and the music elsewhere. The links "again" and
    // "no music" stay silent.
    ASSERT_EQ(messages.size(), 2u) << ::testing::PrintToString(messages);
    // Counts the messages that hold a path, so the checks do not depend on their order or wording.
    const auto names = [&](const std::string& path) {
        return std::count_if(messages.begin(), messages.end(), [&](const std::string& message) {
            return message.find(path) != std::string::npos;
        });
    };
    EXPECT_EQ(names(Root() + "A/loop"), 1);
    EXPECT_EQ(names(Root() + "again"), 0);
    EXPECT_EQ(names(Root() + "music elsewhere"), 1);
}

TEST_F(CollectionTest, TodaysScanNamesUnreadableFoldersAtAnyDepth) {
    Mp3("Artist/Album/x.mp3");
    Mp3("Artist/Locked/x.mp3");
    fs::permissions(dir.Path() / "Artist/Locked", fs::perms::none);
    fs::permissions(dir.Path(), fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    // The permissions are needed on every folder along the way: without them on Artist the scan
    // would stop there and never come to Locked.
    fs::permissions(dir.Path() / "Artist", fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    // Ends the child process with the same exit code as the load in
    // FoldersThatCannotBeReadAreNamedAndTheLoadGoesOn, so the 11 below is one album and one error.
    const auto load = [this] {
        BecomeOrdinaryUser();
        LoadCallbacks callbacks;
        int errors = 0;
        callbacks.folderError = [&](const std::string& message) {
            std::fprintf(stderr, "%s\n", message.c_str());
            ++errors;
        };
        const auto albums = LoadCollection(Root(), pictures, callbacks, CollectionRules::Today);
        std::fflush(stderr);
        std::_Exit((albums ? static_cast<int>(albums->AlbumDirs.size()) : 0) * 10 + errors);
    };
    EXPECT_EXIT(load(), ::testing::ExitedWithCode(11),
                "^Cannot read the folder " + Root() + "Artist/Locked/: Permission denied\n$");
    fs::permissions(dir.Path() / "Artist/Locked", fs::perms::owner_all);
}

// The classic rules read one folder level, and name once what they leave out below it.
TEST_F(CollectionTest, ClassicRulesNameTheDeeperAlbumsTheyLeaveOut) {
    Mp3("A/x.mp3");
    // A disc folder under today's rules; for the classic ones it is just a deeper folder with
    // music, to be named with the others.
    Mp3("A/CD1/x.mp3");
    Mp3("B/C/x.mp3");
    Mp3("B/C/D/x.mp3");
    Mp3("B/.hidden/x.mp3");
    // The bytes are a valid MP3 file but the name is not, and the name decides: E is neither an
    // album nor left out.
    Mp3("E/notes.txt");
    std::vector<std::string> messages;
    LoadCallbacks callbacks;
    // A notice, not a failure: nothing there was unreadable.
    callbacks.notice = [&](const std::string& message) { messages.push_back(message); };
    // An album left out by the rules must not arrive as an unreadable folder; a call here fails
    // the test.
    callbacks.folderError = [](const std::string& message) { ADD_FAILURE() << message; };
    const auto albums = LoadCollection(Root(), pictures, callbacks, CollectionRules::Classic);
    ASSERT_TRUE(albums);
    EXPECT_EQ(albums->AlbumDirs, std::vector<std::string>{Root() + "A/"});
    // One message covers all three folders, rather than one message for each.
    ASSERT_EQ(messages.size(), 1u);
    for (const std::string left : {"A/CD1/", "B/C/", "B/C/D/"}) {
        EXPECT_NE(messages[0].find(Root() + left), std::string::npos) << left;
    }
    EXPECT_EQ(messages[0].find(".hidden"), std::string::npos);

    // Nothing is left out, nothing is said.
    fs::remove_all(dir.File("A/CD1"));
    fs::remove_all(dir.File("B"));
    messages.clear();
    // The same callbacks are used again, with A still an album, so the list cleared above would
    // show a notice.
    EXPECT_TRUE(LoadCollection(Root(), pictures, callbacks, CollectionRules::Classic));
    EXPECT_TRUE(messages.empty());
}

// A tree thousands of folders deep loads, on a thread with a small stack: the scan keeps no
// frame per folder level. Its folders below a path longer than the system opens cannot be
// read; the first of them is named.
TEST_F(CollectionTest, ADeepTreeLoadsAndItsFoldersBeyondTheLongestPathAreNamed) {
    constexpr std::size_t kDepth = 5000;
    const auto deep = [&](std::size_t level) {
        std::string path = Root();
        for (std::size_t i = 0; i < level; ++i) {
            path += "d/";
        }
        return path;
    };
    MakeChain(Root(), std::vector<std::string>(kDepth, "d"),
              {{1, {"x.mp3"}}, {1500, {"x.mp3"}}, {kDepth, {"x.mp3"}}}, SmallMp3());
    std::size_t first = 1;
    while (deep(first).size() <= kMaxPath) {
        ++first;
    }

    struct Run {
        CollectionRules rules;
        std::vector<std::string> albums;
        std::vector<std::string> errors;
        std::string noticed; // a folder the notice names
    };
    const std::vector<Run> runs = {
        {CollectionRules::Today,
         {deep(1), deep(1500)},
         {"The folder " + deep(first) +
          " is not read: its path is longer than the 4095 bytes "
          "the system allows for a path"},
         ""},
        {CollectionRules::Classic, {deep(1)}, {}, deep(1500)},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.rules == CollectionRules::Today ? "today" : "classic");
        std::vector<std::string> errors;
        std::vector<std::string> notices;
        LoadCallbacks callbacks;
        callbacks.folderError = [&](const std::string& message) { errors.push_back(message); };
        callbacks.notice = [&](const std::string& message) { notices.push_back(message); };
        std::optional<AlbumList> albums;
        std::unique_ptr<QThread> thread(QThread::create(
            [&] { albums = LoadCollection(Root(), pictures, callbacks, run.rules); }));
        thread->setStackSize(512 * 1024);
        thread->start();
        ASSERT_TRUE(thread->wait());
        ASSERT_TRUE(albums);
        EXPECT_EQ(albums->AlbumDirs, run.albums);
        EXPECT_EQ(errors, run.errors);
        if (!run.noticed.empty()) {
            ASSERT_EQ(notices.size(), 1u);
            EXPECT_NE(notices[0].find(run.noticed), std::string::npos);
        }
    }
    RemoveChain(Root(), "d");
}

// A file below a folder that can be read, whose own path is longer than the system opens, is
// no title that could be analysed, shown or written: it is named, and its album loads without
// it.
TEST_F(CollectionTest, AnMp3FileWhosePathIsTooLongIsNamedAndLeftOut) {
    // The album folder's path is 4000 bytes long; a file name of 100 bytes makes a path that
    // is too long.
    std::vector<std::string> names{"Top"};
    std::string album = Root() + "Top/";
    while (album.size() < 4000) {
        names.push_back(std::string(std::min<std::size_t>(200, 4000 - album.size() - 1), 'n'));
        album += names.back() + "/";
    }
    ASSERT_EQ(album.size(), 4000u);
    const std::string tooLong = std::string(96, 't') + ".mp3";
    MakeChain(Root(), names, {{names.size(), {"a.mp3", tooLong}}}, SmallMp3());
    const std::string parent = album.substr(0, album.rfind('/', album.size() - 2) + 1);

    for (const auto& [rules, root] :
         {std::pair{CollectionRules::Today, Root()}, std::pair{CollectionRules::Classic, parent}}) {
        SCOPED_TRACE(rules == CollectionRules::Today ? "today" : "classic");
        std::vector<std::string> errors;
        LoadCallbacks callbacks;
        callbacks.folderError = [&](const std::string& message) { errors.push_back(message); };
        int skipped = 0;
        callbacks.skipped = [&](int files) { skipped += files; };
        const std::optional<AlbumList> albums = LoadCollection(root, pictures, callbacks, rules);
        ASSERT_TRUE(albums);
        EXPECT_EQ(skipped, 1); // counted for the summary of a batch run
        ASSERT_EQ(albums->AlbumDirs, std::vector<std::string>{album});
        ASSERT_EQ(albums->Tracks[0].size(), 1u);
        EXPECT_EQ(albums->Tracks[0][0].FileName, "a.mp3");
        EXPECT_EQ(errors, std::vector<std::string>{
                              "The MP3 file " + album + tooLong +
                              " is not read: its path is longer than the 4095 bytes the system "
                              "allows for a path"});
        EXPECT_EQ(album::ListMp3Files(album), std::vector<std::string>{"a.mp3"});
    }
    RemoveChain(Root(), "Top");
}

// A write killed half-way leaves its temporary file beside the title; the next load removes
// it from the album and disc folders and names it, and leaves what is still being written and
// every name that is not the temporary files' own.
TEST_F(CollectionTest, TheLoadRemovesAndNamesTheLeftoversOfKilledWrites) {
    Mp3("Album/01 a.mp3");
    Mp3("Album/CD2/01 b.mp3");
    Mp3("Other/01 c.mp3");
    Make("Album/CD2/.lumab12cd.part", "half");
    Make("Album/x.lum123456.part", "x");
    HalfWrittenFile killed(dir.File("Album/01 a.mp3"));
    ASSERT_FALSE(killed.TemporaryPath().empty());
    killed.Kill();
    io::AtomicFile writing(dir.File("Other/01 c.mp3"));
    ASSERT_TRUE(writing.Open() && writing.Write("new tags"));

    std::vector<std::string> messages;
    LoadCallbacks callbacks;
    callbacks.notice = [&](const std::string& message) { messages.push_back(message); };
    callbacks.folderError = [](const std::string& message) { ADD_FAILURE() << message; };
    const auto albums = LoadCollection(Root(), pictures, callbacks, CollectionRules::Today);
    ASSERT_TRUE(albums);
    EXPECT_EQ(albums->AlbumCount(), 2);
    const auto removed = [](const std::string& path) {
        return "Removed " + path + ": a temporary file that an interrupted write left behind.";
    };
    EXPECT_EQ(Sorted(messages), Sorted({removed(killed.TemporaryPath()),
                                        removed(dir.File("Album/CD2/.lumab12cd.part"))}));
    EXPECT_FALSE(fs::exists(killed.TemporaryPath()));
    EXPECT_FALSE(fs::exists(dir.File("Album/CD2/.lumab12cd.part")));
    for (const std::string& stays : {dir.File("Album/x.lum123456.part"), writing.TemporaryPath()}) {
        EXPECT_TRUE(fs::exists(stays)) << stays;
    }
    ASSERT_TRUE(writing.Commit()) << writing.Error();
    EXPECT_EQ(ReadFileBytes(dir.File("Other/01 c.mp3")), "new tags");
}

// ID3v2.4 frames for the tags below: a text in ISO-8859-1, a picture, and a text packed with
// zlib (compressed, with its unpacked length given before the data).
std::string V24Frame(const std::string& id, const std::string& body, char format = 0) {
    std::string size;
    for (const int shift : {21, 14, 7, 0}) {
        size += static_cast<char>((body.size() >> shift) & 0x7F);
    }
    return id + size + '\0' + format + body;
}

std::string V24Text(const std::string& id, const std::string& text) {
    return V24Frame(id, '\0' + text);
}

std::string V24Picture(const std::string& bytes) {
    return V24Frame("APIC", std::string(1, '\0') + "image/jpeg" + '\0' + '\x03' + '\0' + bytes);
}

std::string V24Packed(const std::string& id, const std::string& text) {
    const std::string body = '\0' + text;
    uLongf size = compressBound(body.size());
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size,
             reinterpret_cast<const Bytef*>(body.data()), body.size());
    packed.resize(size);
    std::string length;
    for (const int shift : {21, 14, 7, 0}) {
        length += static_cast<char>((body.size() >> shift) & 0x7F);
    }
    return V24Frame(id, length + packed, '\x09');
}

// A text frame that unpacks to 8 MB, far beyond what a tag's text may take.
std::string Bomb() {
    return V24Packed("TXXX", std::string(8 << 20, 'x'));
}

// A tag that costs too much to read is named with its reason, and its title still loads: with
// the texts of its ID3v1 tag, else with those of its names.
TEST_F(CollectionTest, ATagTooCostlyToReadIsNamedAndItsTitleStillLoads) {
    const std::string tag = V24Text("TIT2", "Tag title") + V24Text("TPE1", "Tag artist") + Bomb();
    Mp3("Album/01 Packed.mp3",
        Mp3Builder()
            .Id3v2(tag)
            .Frames(Mpeg1Layer3(), 3)
            .Raw(Id3v1Block("V1 title", "V1 artist", "V1 album", "2001", "", 1, 0))
            .Bytes());
    Mp3("Album/02 Nameless.mp3", Mp3Builder().Id3v2(tag).Frames(Mpeg1Layer3(), 3).Bytes());
    Mp3("Album/03 Fine.mp3",
        Mp3Builder().Id3v2(V24Text("TIT2", "Fine")).Frames(Mpeg1Layer3(), 3).Bytes());

    std::vector<std::string> messages;
    LoadCallbacks callbacks;
    callbacks.notice = [&](const std::string& message) { messages.push_back(message); };
    const auto albums = LoadCollection(Root(), pictures, callbacks, CollectionRules::Today);
    ASSERT_TRUE(albums);
    const auto refused = [this](const std::string& name) {
        return Root() + "Album/" + name +
               ": the ID3v2 tag is not read: a text frame of more than 1048576 bytes";
    };
    EXPECT_EQ(Sorted(messages),
              (std::vector<std::string>{refused("01 Packed.mp3"), refused("02 Nameless.mp3")}));
    ASSERT_EQ(albums->Tracks.at(0).size(), 3u);
    const TrackRecord& packed = albums->Tracks[0][0];
    EXPECT_EQ(packed.Title, "V1 title");
    EXPECT_EQ(packed.Artist, "V1 artist");
    EXPECT_EQ(packed.Album, "V1 album");
    const TrackRecord& nameless = albums->Tracks[0][1];
    EXPECT_EQ(nameless.Title, "Nameless");
    EXPECT_EQ(nameless.Album, "Album");
    EXPECT_EQ(albums->Tracks[0][2].Title, "Fine");
}

// A cover taken from a file's tag is read when it is drawn: a picture too large to read is
// passed over and named, and so is a tag that has grown too costly to read since the load,
// through the picture errors: the load's while it runs, the console after it.
TEST_F(CollectionTest, ACoverFromATagBeyondItsBoundsIsNamedThroughThePictureErrors) {
    const std::string large = V24Picture(std::string((32 << 20) + 1, 'p'));
    Mp3("A/01 Large.mp3", Mp3Builder()
                              .Id3v2(V24Text("TIT2", "Large") + large + V24Picture("small"))
                              .Frames(Mpeg1Layer3(), 3)
                              .Bytes());
    Mp3("B/01 Later.mp3", Mp3Builder()
                              .Id3v2(V24Text("TIT2", "Later") + V24Picture("cover"))
                              .Frames(Mpeg1Layer3(), 3)
                              .Bytes());

    std::vector<std::string> errors;
    LoadCallbacks callbacks;
    callbacks.pictureError = [&](const std::string& message) { errors.push_back(message); };
    const auto albums = LoadCollection(Root(), pictures, callbacks, CollectionRules::Today);
    ASSERT_TRUE(albums);
    // The first album's cover is decoded with the load. The loader here decodes no embedded
    // picture and names the file for the small one it is given.
    const std::string largePath = Root() + "A/01 Large.mp3";
    EXPECT_EQ(errors, (std::vector<std::string>{largePath + ": an embedded picture of " +
                                                    std::to_string(large.size() - 10) +
                                                    " bytes is passed over (at most 33554432)",
                                                largePath}));

    const std::string laterPath = Root() + "B/01 Later.mp3";
    Mp3("B/01 Later.mp3", Mp3Builder()
                              .Id3v2(V24Text("TIT2", "Later") + V24Picture("cover") + Bomb())
                              .Frames(Mpeg1Layer3(), 3)
                              .Bytes());
    const TrackRecord& later = albums->Tracks.at(1).at(0);
    ASSERT_NE(later.Cover, nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(later.Cover->Decoded(), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              laterPath + ": the ID3v2 tag is not read: a text frame of more than 1048576 bytes\n");
}

TEST(SortAlbumTracks, EqualNamesEachKeepOnePlace) {
    AlbumList albums;
    albums.AlbumDirs = {"/m/", "/m/x/"};
    albums.Tracks.resize(2);
    // Given out of order, with one pair of names that differ only in case (b and B) and one that
    // is the same, told apart only by the file name (a.mp3 and a.MP3).
    for (const auto& [base, file] : std::vector<std::pair<std::string, std::string>>{
             {"b", "b.mp3"}, {"a", "a.mp3"}, {"B", "B.mp3"}, {"a", "a.MP3"}, {"C", "C.mp3"}}) {
        TrackRecord track;
        track.BaseName = base;
        track.FileName = file;
        albums.Tracks[0].push_back(track);
    }
    TrackRecord other;
    other.BaseName = "z";
    albums.Tracks[1].push_back(other);

    // Sorts within each album and also sets RunningNumber and TrackNo, which the records made here
    // leave unset.
    SortAlbumTracks(albums);
    std::vector<std::string> files;
    std::vector<int> numbers;
    for (const auto& tracks : albums.Tracks) {
        for (const TrackRecord& track : tracks) {
            files.push_back(track.FileName);
            numbers.push_back(track.RunningNumber * 10 + track.TrackNo);
        }
    }
    // "B" and "b" compare equal without case; both stay, in a fixed order.
    ASSERT_EQ(files.size(), 6u);
    // For the same name the records stay in the order they were given in; by bytes a.MP3 would
    // come first.
    EXPECT_EQ(std::vector<std::string>(files.begin(), files.begin() + 2),
              (std::vector<std::string>{"a.mp3", "a.MP3"}));
    // Sorted before comparing: the test asks that both are there in places 2 and 3, not which of
    // them is first.
    EXPECT_EQ(Sorted({files[2], files[3]}), (std::vector<std::string>{"B.mp3", "b.mp3"}));
    EXPECT_EQ(files[4], "C.mp3");
    // The last number, 61, is the sixth track of all and the first of the second album.
    EXPECT_EQ(numbers, (std::vector<int>{11, 22, 33, 44, 55, 61}));
}

// An MP3 file with an ID3v2.4 tag of these text frames (ID and text), and an ID3v1 block
// after the audio when one is given.
std::string TaggedMp3(const std::vector<std::pair<std::string, std::string>>& frames,
                      const std::string& id3v1 = "") {
    std::string tag;
    for (const auto& [id, text] : frames) {
        tag += V24Text(id, text);
    }
    Mp3Builder file;
    if (!tag.empty()) {
        file.Id3v2(tag);
    }
    return file.Frames(Mpeg1Layer3(), 3).Raw(id3v1).Bytes();
}

// An ID3v1 block whose comment, blank-padded, runs on through the track byte: ID3v1.0.
std::string Id3v10Block() {
    std::string block = Id3v1Block("Old", "Old", "Old", "1990", "", 0, 0);
    std::fill(block.begin() + 97, block.begin() + 127, ' ');
    return block;
}

// Today's rules order an album by disc and track number from the tags (or the disc folders);
// the titles without a number follow those with one, all ties in natural name order. The
// numbering follows the order. The classic rules order by name as they always did and leave
// the numbers unread.
TEST_F(CollectionTest, TodaysOrderFollowsTheDiscAndTrackNumbers) {
    const auto track = [](const std::string& number) {
        return TaggedMp3({{"TIT2", "Song"}, {"TRCK", number}});
    };
    const auto onDisc = [](const std::string& disc, const std::string& number) {
        return TaggedMp3({{"TPOS", disc}, {"TRCK", number}});
    };
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files; // below "Album/"
        std::vector<std::string> today;                         // the album's files in order
        std::vector<std::string> classic;                       // empty: no album for them
    };
    const std::vector<Case> cases = {
        {"titles named without numbers",
         {{"Apple Tree.mp3", track("3")},
          {"Beach House.mp3", track("4/4")},
          {"Midnight Train.mp3", track("2")},
          {"Zebra Crossing.mp3", track("01")}},
         {"Zebra Crossing.mp3", "Midnight Train.mp3", "Apple Tree.mp3", "Beach House.mp3"},
         {"Apple Tree.mp3", "Beach House.mp3", "Midnight Train.mp3", "Zebra Crossing.mp3"}},
        {"unpadded numbers without tags",
         {{"10.mp3", SmallMp3()},
          {"2.mp3", SmallMp3()},
          {"11.mp3", SmallMp3()},
          {"1.mp3", SmallMp3()}},
         {"1.mp3", "2.mp3", "10.mp3", "11.mp3"},
         {"1.mp3", "10.mp3", "11.mp3", "2.mp3"}},
        {"discs from the tags",
         {{"a.mp3", onDisc("2/2", "1")},
          {"b.mp3", onDisc("1/2", "2")},
          {"c.mp3", onDisc("1", "1")}},
         {"c.mp3", "b.mp3", "a.mp3"},
         {"a.mp3", "b.mp3", "c.mp3"}},
        {"discs from the folders, where the tags give none",
         {{"CD2/x.mp3", track("1")},
          {"CD2/w.mp3", SmallMp3()},
          {"CD2/v.mp3", onDisc("1", "3")},
          {"CD1/y.mp3", track("2")},
          {"CD1/z.mp3", track("1")}},
         {"CD1/z.mp3", "CD1/y.mp3", "CD2/v.mp3", "CD2/x.mp3", "CD2/w.mp3"},
         {}},
        {"a track without a disc stands on the first one, a title without numbers after all",
         {{"intro.mp3", SmallMp3()},
          {"CD2/b.mp3", track("1")},
          {"bonus.mp3", track("2")},
          {"CD1/a.mp3", track("1")}},
         {"CD1/a.mp3", "bonus.mp3", "CD2/b.mp3", "intro.mp3"},
         {"bonus.mp3", "intro.mp3"}},
        {"numbers that are none, and names in natural order without regard to case",
         {{"b10.mp3", track("A1")},
          {"B2.mp3", track("")},
          {"a.mp3", track("1")},
          {"b1.mp3", track("x")}},
         {"a.mp3", "b1.mp3", "B2.mp3", "b10.mp3"},
         {"a.mp3", "b1.mp3", "b10.mp3", "B2.mp3"}},
        {"the track of ID3v1.1 where no ID3v2 number is, never a comment's byte",
         {{"w.mp3", TaggedMp3({{"TRCK", "3"}}, Id3v1Block("W", "A", "B", "2001", "", 1, 0))},
          {"x.mp3", TaggedMp3({}, Id3v1Block("X", "A", "B", "2001", "", 2, 0))},
          {"y.mp3", TaggedMp3({{"TIT2", "Y"}}, Id3v1Block("Y", "A", "B", "2001", "", 1, 0))},
          {"v.mp3", TaggedMp3({{"TRCK", "40"}})},
          {"a.mp3", TaggedMp3({}, Id3v10Block())}}, // its blank would be track 32
         {"y.mp3", "x.mp3", "w.mp3", "v.mp3", "a.mp3"},
         {"a.mp3", "v.mp3", "w.mp3", "x.mp3", "y.mp3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir.File("Album"));
        for (const auto& [name, bytes] : c.files) {
            Make("Album/" + name, bytes);
        }
        for (const CollectionRules rules : {CollectionRules::Today, CollectionRules::Classic}) {
            const bool today = rules == CollectionRules::Today;
            SCOPED_TRACE(today ? "today" : "classic");
            const auto albums = LoadCollection(Root(), pictures, {}, rules);
            const std::vector<std::string>& expected = today ? c.today : c.classic;
            if (expected.empty()) {
                EXPECT_FALSE(albums);
                continue;
            }
            ASSERT_TRUE(albums);
            ASSERT_EQ(albums->AlbumCount(), 1);
            std::vector<std::string> files;
            int number = 0;
            for (const TrackRecord& record : albums->Tracks[0]) {
                files.push_back(record.AlbumDir.substr(albums->AlbumDirs[0].size()) +
                                record.FileName);
                ++number;
                EXPECT_EQ(record.RunningNumber, number);
                EXPECT_EQ(record.TrackNo, number);
                if (!today) {
                    EXPECT_EQ(record.DiscNumber, 0);
                    EXPECT_EQ(record.TrackNumber, 0);
                }
            }
            EXPECT_EQ(files, expected);
        }
    }
}

// The album artist and the numbers as the records keep them: from the tag, a disc folder's
// number for a title whose tag gives none.
TEST_F(CollectionTest, TodaysRecordsHoldTheAlbumArtistAndTheNumbers) {
    Mp3("Album/CD2/01.mp3",
        TaggedMp3({{"TPE1", "Solo"}, {"TPE2", " Various Artists "}, {"TRCK", "01/12"}}));
    Mp3("Album/CD2/02.mp3", TaggedMp3({{"TPOS", "3/3"}}));
    Mp3("Album/00.mp3", TaggedMp3({{"TPE2", "Various Artists"}}));
    for (const CollectionRules rules : {CollectionRules::Today, CollectionRules::Classic}) {
        SCOPED_TRACE(rules == CollectionRules::Today ? "today" : "classic");
        const auto albums = LoadCollection(Root(), pictures, {}, rules);
        ASSERT_TRUE(albums);
        struct Held {
            std::string albumArtist;
            int disc, track;
            bool operator==(const Held&) const = default;
        };
        std::vector<Held> held;
        for (const TrackRecord& record : albums->Tracks[0]) {
            held.push_back({record.AlbumArtist, record.DiscNumber, record.TrackNumber});
        }
        if (rules == CollectionRules::Today) {
            // The title without numbers follows the numbered ones.
            EXPECT_EQ(held, (std::vector<Held>{
                                {"Various Artists", 2, 1}, {"", 3, 0}, {"Various Artists", 0, 0}}));
        } else {
            EXPECT_EQ(held, (std::vector<Held>{{"", 0, 0}}));
        }
    }
}

} // namespace
