// Project files: the collection written as its records and read back into albums, the
// checks that refuse a damaged file before anything is built, and the pictures found again.

#include "core/album/ProjectFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using album::LoadProject;
using album::SaveProject;

// A picture that carries nothing but the path it was made from, so a test can tell which file a
// record's cover came from without decoding image data.
class FilePicture : public Picture {
public:
    explicit FilePicture(std::string from)
        : path(std::move(from)) {}
    std::string path;
};

// Decodes any file except those named "broken*", and counts how often each is decoded.
class CountingLoader : public PictureLoader {
public:
    PictureRef Load(const std::string& path, std::string& error) override {
        // Counted before the outcome is known, so a failed decode counts like a successful one;
        // the picture test relies on this to see that a broken file is tried once.
        ++loads[path];
        // With 0 as the start position, rfind can match only at the beginning of the name, which
        // makes this a prefix test on the file name and not on its folders.
        if (fs::path(path).filename().string().rfind("broken", 0) == 0) {
            error = "Cannot read the picture " + path;
            return nullptr;
        }
        // A new object on every call: two records holding the same pointer therefore prove that
        // the load shared one decoded picture.
        return std::make_shared<FilePicture>(path);
    }
    std::map<std::string, int> loads;
};

// Builds a sound record whose texts fit their fields. RunningNumber, TrackNo and the picture paths
// are left for the caller to set.
TrackRecord Track(const std::string& albumDir, const std::string& baseName) {
    TrackRecord record;
    record.AlbumDir = albumDir;
    // The trailing slash of albumDir makes parent_path() drop just that slash: "/m/a/" gives
    // "/m/a", whose last part makes SubDir "a/". This fits albums one level below the root; deeper
    // ones need At, which sets SubDir explicitly.
    record.SubDir = fs::path(albumDir).parent_path().filename().string() + "/";
    record.BaseName = baseName;
    record.FileName = baseName + ".mp3";
    // The umlaut and the euro sign take two and three bytes, so a round trip also covers
    // characters longer than one byte.
    record.Title = "Titel " + baseName + " \xC3\xA4\xE2\x82\xAC"; // "ä€"
    record.Artist = "K\xC3\xBCnstler";                            // "Künstler"
    record.Album = "Album";
    record.TimeText = "( 03:25 )";
    record.VersionInfo = "1.0 Layer III";
    record.ModeInfo = "Joint-Stereo";
    record.BitRateInfo = "128 kBit/s";
    record.SampleRateInfo = "44100 Hz";
    return record;
}

// A record of fileName in the album albumDir, whose folder below the collection is subDir.
TrackRecord At(const std::string& albumDir, const std::string& subDir,
               const std::string& fileName) {
    TrackRecord record = Track(albumDir, "t");
    record.SubDir = subDir;
    record.FileName = fileName;
    return record;
}

// Eighty characters of three bytes: a folder name that fits the disk, not a project record.
std::string LongName() {
    // 80 times 3 is 240 bytes. A text's length in the record is a single byte, so at most 255
    // bytes can be stored, and the folders in front of this name push the whole path past that.
    std::string name;
    for (int i = 0; i < 80; ++i) {
        name += "\xE9\x9F\xB3";
    }
    return name;
}

std::string Bytes(const TrackRecord& record) {
    const TrackBytes bytes = SerializeTrack(record);
    // The size is passed because a record contains zero bytes; built from the pointer alone, the
    // string would end at the first of them.
    return std::string(bytes.data(), bytes.size());
}

// The AlbumDir text of record `index` of a project file's bytes.
std::string AlbumDirAt(const std::string& file, std::size_t index) {
    // Byte 1608 of a record holds the length of AlbumDir and the text follows it. For index 1 the
    // length is at 2380 + 1608 = 3988 and the text starts at 3989.
    const std::size_t at = index * TrackRecord::kSize + 1608;
    // The cast matters for paths longer than 127 bytes: as a signed char the length would be
    // negative, become a huge count, and substr would return the rest of the file.
    return file.substr(at + 1, static_cast<unsigned char>(file[at]));
}

// The fixture is built anew for each test, so every test starts with its own folder and with a
// loader that has counted nothing.
class ProjectFileTest : public ::testing::Test {
protected:
    // Three albums of 10, 12 and 1 tracks; each album's tracks stand in reverse name order,
    // as an edit of the names may leave them, and number from 100.
    AlbumList Collection() const {
        AlbumList albums;
        const int sizes[] = {10, 12, 1};
        // The names already stand in the order a load gives the albums, with the Ü after the Z, so
        // AlbumDirs can be compared directly after a round trip. The last literal is split because
        // the "b" of "berall" is a hex digit and would be read as part of the escape before it.
        const char* names[] = {"Caf\xC3\xA9 Sonne", "Zugabe",
                               "\xC3\x9C"
                               "berall"};
        int running = 100;
        for (int a = 0; a < 3; ++a) {
            albums.AlbumDirs.push_back(dir.File("music") + "/" + names[a] + "/");
            albums.Tracks.emplace_back();
            for (int t = sizes[a]; t >= 1; --t) {
                // The padding makes text order equal number order. The first album starts with
                // "10" as TrackNo 1 and RunningNumber 100 and ends with "01" as TrackNo 10 and
                // RunningNumber 109.
                TrackRecord record =
                    Track(albums.AlbumDirs.back(), (t < 10 ? "0" : "") + std::to_string(t));
                record.RunningNumber = running++;
                record.TrackNo = sizes[a] - t + 1;
                albums.Tracks.back().push_back(record);
            }
        }
        return albums;
    }

    // Loads with the default rules, which put the tracks of an album in name order. A test that
    // needs the saved order calls LoadProject itself with CollectionRules::Today.
    std::optional<album::LoadedProject> Load(const std::string& path, std::string& error) {
        return LoadProject(path, loader, error);
    }

    TempDir dir;
    CountingLoader loader;
};

// Checks the saved bytes first and the loaded albums afterwards, so a mistake in writing is not
// hidden by a matching mistake in reading.
TEST_F(ProjectFileTest, ARoundTripKeepsTheTextsSortsEachAlbumAndNumbersFromOne) {
    const AlbumList saved = Collection();
    const std::string path = dir.File("work.lrp");
    std::string error;
    ASSERT_TRUE(SaveProject(saved, path, error)) << error;

    const std::string file = ReadFileBytes(path);
    // 23 records of 2380 bytes and nothing else: the file has neither a header nor a trailer.
    ASSERT_EQ(file.size(), 54740u);
    for (std::size_t i = 0; i < 23; ++i) {
        // Records 0 to 9 belong to the first album, 10 to 21 to the second and 22 to the third, so
        // the albums are written one after the other in list order.
        EXPECT_EQ(AlbumDirAt(file, i), saved.AlbumDirs[i < 10 ? 0 : i < 22 ? 1 : 2]) << i;
    }
    EXPECT_EQ(file.substr(0, TrackRecord::kSize), Bytes(saved.Tracks[0][0]))
        << "the records are written as they are";

    const auto loaded = Load(path, error);
    ASSERT_TRUE(loaded) << error;
    const AlbumList& albums = loaded->albums;
    EXPECT_EQ(albums.AlbumDirs, saved.AlbumDirs);
    EXPECT_EQ(albums.CurrentAlbum, 0);
    EXPECT_TRUE(loaded->pictureErrors.empty());
    int running = 0;
    for (std::size_t a = 0; a < 3; ++a) {
        ASSERT_EQ(albums.Tracks[a].size(), saved.Tracks[a].size());
        for (std::size_t t = 0; t < albums.Tracks[a].size(); ++t) {
            const TrackRecord& track = albums.Tracks[a][t];
            // Saved in reverse name order, read back in name order.
            const TrackRecord& original = saved.Tracks[a][saved.Tracks[a].size() - 1 - t];
            EXPECT_EQ(track.BaseName, original.BaseName);
            EXPECT_EQ(track.Title, original.Title);
            EXPECT_EQ(track.Artist, original.Artist);
            EXPECT_EQ(track.SubDir, original.SubDir);
            EXPECT_EQ(track.TimeText, original.TimeText);
            // The running number goes on across albums, 1 to 10, 11 to 22 and 23, while TrackNo
            // starts at 1 in each album. The saved numbers from 100 upwards are discarded.
            EXPECT_EQ(track.RunningNumber, ++running);
            EXPECT_EQ(track.TrackNo, static_cast<int>(t) + 1);
        }
    }
    EXPECT_EQ(albums.Tracks[1][0].BaseName, "01");
    EXPECT_EQ(albums.Tracks[1][11].BaseName, "12");
}

// Today's order comes from the tags, which a project does not hold: the order it was saved in
// stays, numbered from 1.
TEST_F(ProjectFileTest, TodaysRulesKeepTheOrderTheProjectWasSavedIn) {
    const AlbumList saved = Collection();
    const std::string path = dir.File("work.lrp");
    std::string error;
    ASSERT_TRUE(SaveProject(saved, path, error)) << error;
    const auto loaded = LoadProject(path, loader, error, album::CollectionRules::Today);
    ASSERT_TRUE(loaded) << error;
    ASSERT_EQ(loaded->albums.AlbumDirs, saved.AlbumDirs);
    int running = 0;
    for (std::size_t a = 0; a < saved.Tracks.size(); ++a) {
        ASSERT_EQ(loaded->albums.Tracks[a].size(), saved.Tracks[a].size());
        for (std::size_t t = 0; t < saved.Tracks[a].size(); ++t) {
            const TrackRecord& track = loaded->albums.Tracks[a][t];
            // The same index on both sides: the first track is still "10", though its running
            // number changes from 100 to 1.
            EXPECT_EQ(track.BaseName, saved.Tracks[a][t].BaseName);
            EXPECT_EQ(track.RunningNumber, ++running);
            EXPECT_EQ(track.TrackNo, static_cast<int>(t) + 1);
        }
    }
}

// Albums are formed by comparing folders without regard to case, so records far apart in the file
// can end up in one album.
TEST_F(ProjectFileTest, AlbumsAreFolderNamesInCaseFreeOrderAndCaseDoesNotSplitThem) {
    // Written by hand in an order no save makes: albums are found only by their folders.
    std::string file;
    for (const auto& [albumDir, name] :
         std::vector<std::pair<std::string, std::string>>{{"/m/Rock/", "b"},
                                                          {"/m/alpha/", "x"},
                                                          {"/m/ROCK/", "a"},
                                                          {"/m/Rock/", "c"},
                                                          {"/m/Beat/", "y"}}) {
        file += Bytes(Track(albumDir, name));
    }
    std::string error;
    const auto loaded = Load(dir.Write("hand.lrp", file), error);
    ASSERT_TRUE(loaded) << error;
    const AlbumList& albums = loaded->albums;
    // Comparing bytes would put "Beat" and "Rock" before "alpha", since capitals come first there.
    // The merged album is called "/m/Rock/", although its first track after sorting says
    // "/m/ROCK/".
    EXPECT_EQ(albums.AlbumDirs, (std::vector<std::string>{"/m/alpha/", "/m/Beat/", "/m/Rock/"}));
    ASSERT_EQ(albums.Tracks[2].size(), 3u);
    EXPECT_EQ(albums.Tracks[2][0].BaseName, "a");
    EXPECT_EQ(albums.Tracks[2][0].AlbumDir, "/m/ROCK/") << "a record keeps its own text";
    EXPECT_EQ(albums.Tracks[2][2].BaseName, "c");
    // "alpha" and "Beat" take the numbers 1 and 2, so the three tracks of the last album get 3, 4
    // and 5.
    EXPECT_EQ(albums.Tracks[2][2].RunningNumber, 5);
}

// A fault must be reported with the path and the number of the record, counted from 1. The good
// record in front shows that the check goes on past a sound one and names the second.
TEST_F(ProjectFileTest, ADamagedFileIsRefusedWithItsNameAndTheRecord) {
    const std::string good = Bytes(Track("/m/a/", "01"));
    // A copy of the good record with some bytes replaced.
    const auto patched = [&good](std::size_t at, const std::string& bytes) {
        std::string record = good;
        // As many bytes are put in as are taken out, so the record stays 2380 bytes long;
        // otherwise the size of the file would be refused before the field under test is looked
        // at.
        record.replace(at, bytes.size(), bytes);
        return record;
    };
    // The patches overwrite a text's length byte and what follows, or one of the numbers. C0 AF is
    // a slash in two bytes where one suffices, ED A0 80 encodes the surrogate U+D800, and a C3 at
    // the end of Artist lacks its second byte; UTF-8 forbids these forms. The minimum for
    // RunningNumber needs an explicit length of 4, as its first byte is zero.
    struct Case {
        const char* what;
        std::string bytes; // what the file holds after a good record; "-" for no file
        std::string message;
    } const cases[] = {
        {"no file", "-", "cannot be opened"},
        {"empty", "", "is empty"},
        {"a record and a bit", "x", "2381 bytes"},
        {"TimeText claims 10 bytes", patched(1028, "\x0A"), "record 2: TimeText claims 10"},
        {"SampleRateInfo claims 255", patched(1076, "\xFF"), "record 2: SampleRateInfo"},
        {"negative TrackNo", patched(2376, "\xFF\xFF\xFF\xFF"), "record 2: TrackNo is negative"},
        {"negative RunningNumber", patched(512, std::string("\x00\x00\x00\x80", 4)),
         "record 2: RunningNumber is negative"},
        {"a stray byte in Title",
         patched(516, "\x03"
                      "a\xFF"
                      "b"),
         "record 2: Title is not UTF-8"},
        {"a cut character in Artist",
         patched(256, "\x02"
                      "a\xC3"),
         "record 2: Artist"},
        {"an overlong slash in AlbumDir", patched(1608, "\x02\xC0\xAF"), "record 2: AlbumDir"},
        {"a surrogate in FileName", patched(2120, "\x03\xED\xA0\x80"), "record 2: FileName"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.File("damaged.lrp");
        // The cases share one file name; removing it first keeps the case without a file
        // independent of what ran before it.
        fs::remove(path);
        if (c.bytes == "-") {
            // nothing written
        } else if (c.bytes.empty()) {
            // A branch of its own because the good record must be left out here: good plus nothing
            // would be a sound project of one record.
            dir.Write("damaged.lrp", "");
        } else {
            dir.Write("damaged.lrp", good + c.bytes);
        }
        std::string error;
        EXPECT_FALSE(Load(path, error)) << c.what;
        EXPECT_NE(error.find(path), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
}

TEST_F(ProjectFileTest, AProjectReachingOutsideItsCollectionIsRefused) {
    // An output in place would move every file a project names: it must name none but the
    // MP3 files below the collection's root.
    const std::string music = dir.File("music") + "/";
    const std::string secret = dir.File("secret") + "/";
    // The first record makes music/ the root. The first of these has a SubDir that does not end
    // its AlbumDir, the second gives the folder above music/ as its root, and the third climbs out
    // with "..".
    const std::vector<TrackRecord> seconds = {
        At(secret, "x/", "id_rsa"),                      // a folder beside the collection
        At(secret, "secret/", "id_rsa.mp3"),             // each record sound, the roots differ
        At(music + "../secret/", "../secret/", "a.mp3"), // up from the collection
    };
    for (const TrackRecord& second : seconds) {
        // Only the second record is at fault, so a refusal that names record 2 shows that the
        // sound record in front was accepted.
        const std::string path =
            dir.Write("hostile.lrp", Bytes(At(music, "", "01.mp3")) + Bytes(second));
        std::string error;
        EXPECT_FALSE(Load(path, error)) << second.AlbumDir;
        EXPECT_NE(error.find(path + " is damaged: record 2: "), std::string::npos) << error;
    }
}

TEST_F(ProjectFileTest, ARecordOutsideTheCollectionIsNamedWithItsFault) {
    // Every project below starts with a sound record of the album /m/a/ of the root /m/.
    const std::string ctrl = "\x01";
    const char* const kNoTitleName = "FileName does not end in the extension of a title (.mp3, "
                                     ".flac, .m4a, .ogg, .oga, .opus, .wav)";
    // A record's root is its AlbumDir with SubDir taken off the end, and what remains must itself
    // be a folder. "/m/xb/" does end in "b/", but leaves "/m/x" without a slash and is refused.
    // "/m/b/" with an empty SubDir is consistent in itself, yet its root is then /m/b/ and not
    // /m/.
    struct Case {
        const char* albumDir;
        const char* subDir;
        std::string fileName;
        const char* message;
    } const cases[] = {
        {"", "", "b.mp3", "AlbumDir is empty"},
        {"/m/b/", "b/", "", "FileName is empty"},
        {"m/b/", "b/", "b.mp3", "AlbumDir is not an absolute folder"},
        {"/m/b", "b", "b.mp3", "AlbumDir is not an absolute folder"},
        {"/m/../b/", "b/", "b.mp3", "AlbumDir holds a \".\" or \"..\" folder"},
        {"/m/./b/", "./b/", "b.mp3", "AlbumDir holds a \".\" or \"..\" folder"},
        {"/m/b/..", "b/..", "b.mp3", "AlbumDir is not an absolute folder"},
        {"/m/b/", "/m/b/", "b.mp3", "SubDir is not a relative folder"},
        {"/m/b//", "b//", "b.mp3", "SubDir is not a relative folder"},
        {"/m/b/", "b", "b.mp3", "SubDir is not a relative folder"},
        {"/m/b\n/", "b\n/", "b.mp3", "SubDir holds a control character"},
        {"/m/b/", "x/", "b.mp3", "AlbumDir is not the collection root followed by SubDir"},
        {"/m/xb/", "b/", "b.mp3", "AlbumDir is not the collection root followed by SubDir"},
        {"/m/b/", "b/", "a" + ctrl + ".mp3", "FileName holds a control character"},
        {"/m/b/", "b/", "a\xC2\x85.mp3", "FileName holds a control character"},
        {"/m/b/", "b/", "../../etc/b.mp3", "FileName holds a \"/\""},
        {"/m/b/", "b/", "id_rsa", kNoTitleName},
        {"/m/b/", "b/", "b.mp3.txt", kNoTitleName},
        {"/n/b/", "b/", "b.mp3", "its collection root /n/ is not /m/, the root of record 1"},
        {"/m/b/", "", "b.mp3", "its collection root /m/b/ is not /m/, the root of record 1"},
    };
    const std::string first = Bytes(At("/m/a/", "a/", "a.mp3"));
    for (const Case& c : cases) {
        const std::string path =
            dir.Write("bad.lrp", first + Bytes(At(c.albumDir, c.subDir, c.fileName)));
        std::string error;
        EXPECT_FALSE(Load(path, error)) << c.message;
        // The message is matched from the path through to the fault, so a record refused for a
        // different reason fails the test. This also fixes which fault is named when a record has
        // several.
        EXPECT_NE(error.find(path + " is damaged: record 2: " + c.message), std::string::npos)
            << error;
    }
}

// The counterpart to the refusals: dots are forbidden only as a whole folder name "." or "..", so
// a folder "..." and a file "a..b.MP3" load, and the case of the extension does not matter. The
// root may hold titles itself, and may be "/".
TEST_F(ProjectFileTest, AlbumsAtAnyDepthBelowOneRootLoad) {
    struct Case {
        std::vector<TrackRecord> records;
        std::vector<std::string> albums;
    } const cases[] = {
        {{At("/m/", "", "root.mp3"), At("/m/a/", "a/", "a..b.MP3"),
          At("/m/a/b c/", "a/b c/", "deep.Mp3"), At("/m/.../", ".../", "dots.mp3")},
         {"/m/", "/m/.../", "/m/a/", "/m/a/b c/"}},
        {{At("/", "", "top.mp3"), At("/x/", "x/", "x.mp3")}, {"/", "/x/"}},
    };
    for (const Case& c : cases) {
        std::string file;
        for (const TrackRecord& record : c.records) {
            file += Bytes(record);
        }
        std::string error;
        const auto loaded = Load(dir.Write("good.lrp", file), error);
        ASSERT_TRUE(loaded) << error;
        // The expected lists are in sorted order, not file order: "/m/.../" is the last record but
        // the second album.
        EXPECT_EQ(loaded->albums.AlbumDirs, c.albums);
    }
}

// A disc folder's titles belong to the album above it; a project names only their folders, and
// a load finds the album again by their numbers, which go on through the album. Separate albums
// (of the classic rules) count from 1 each and never merge.
TEST_F(ProjectFileTest, DiscFoldersJoinTheirAlbumAndSeparateAlbumsStaySeparate) {
    const auto record = [](const std::string& root, const std::string& subDir,
                           const std::string& base, int trackNo) {
        // AlbumDir is put together from root and subDir, so each record passes the check on its
        // folders and the cases differ in grouping alone.
        TrackRecord track = At(root + subDir, subDir, base + ".mp3");
        // At gives every record the base name "t"; the real one is needed here because the tracks
        // are sorted by it.
        track.BaseName = base;
        track.TrackNo = trackNo;
        return track;
    };
    struct Case {
        const char* what;
        std::vector<TrackRecord> records;
        std::vector<std::string> albums;
        std::vector<std::string> firstAlbum; // SubDir + FileName in album order
    };
    // Numbering decides the grouping: A/ with 1, CD1 with 2 and CD2 with 3 form one album, whereas
    // the root with 1 and 2 followed by CD1 with 1 stays two. In the deep case name order would
    // put CD10's "a" first and text order would put CD10 before CD2; the expected order is by disc
    // number.
    const std::vector<Case> cases = {
        {"the album's own files, then its discs",
         {record("/m/", "A/", "x", 1), record("/m/", "A/CD1/", "b", 2),
          record("/m/", "A/CD2/", "a", 3), record("/m/", "B/", "y", 1)},
         {"/m/A/", "/m/B/"},
         {"A/x.mp3", "A/CD1/b.mp3", "A/CD2/a.mp3"}},
        {"discs only, deep, in disc order before name order",
         {record("/m/", "Artist/Album/CD1/", "z", 1), record("/m/", "Artist/Album/CD2/", "b", 2),
          record("/m/", "Artist/Album/CD10/", "a", 3)},
         {"/m/Artist/Album/"},
         {"Artist/Album/CD1/z.mp3", "Artist/Album/CD2/b.mp3", "Artist/Album/CD10/a.mp3"}},
        {"discs of the root",
         {record("/m/", "CD1/", "a", 1), record("/m/", "Disc 2/", "b", 2)},
         {"/m/"},
         {"CD1/a.mp3", "Disc 2/b.mp3"}},
        {"classic: the root and its CD1 folder",
         {record("/m/", "", "x", 1), record("/m/", "", "y", 2), record("/m/", "CD1/", "a", 1)},
         {"/m/", "/m/CD1/"},
         {"x.mp3", "y.mp3"}},
        {"classic: two disc folders, each an album",
         {record("/m/", "CD1/", "a", 1), record("/m/", "CD2/", "b", 1)},
         {"/m/CD1/", "/m/CD2/"},
         {"CD1/a.mp3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AlbumList saved;
        for (const TrackRecord& track : c.records) {
            saved.AlbumDirs.push_back(track.AlbumDir);
            // Each record is saved as an entry of its own, even where two share a folder. The
            // grouping found after loading therefore comes from the records and not from the lists
            // handed to the save.
            saved.Tracks.push_back({track});
        }
        std::string error;
        const std::string path = dir.File("discs.lrp");
        ASSERT_TRUE(SaveProject(saved, path, error)) << error;
        const auto loaded = Load(path, error);
        ASSERT_TRUE(loaded) << error;
        EXPECT_EQ(loaded->albums.AlbumDirs, c.albums);
        std::vector<std::string> first;
        int trackNo = 0;
        for (const TrackRecord& track : loaded->albums.Tracks.front()) {
            first.push_back(track.SubDir + track.FileName);
            EXPECT_EQ(track.TrackNo, ++trackNo);
            // Joining an album changes neither AlbumDir nor SubDir of a disc's record, so its file
            // can still be found in the disc folder.
            EXPECT_EQ(track.AlbumDir, "/m/" + track.SubDir) << "a record keeps its own folder";
        }
        EXPECT_EQ(first, c.firstAlbum);
    }
}

// The numbers of a record: the running number is numbered again by the load, whatever it is;
// a track number counts the record's place in its album, never beyond the project's records.
TEST_F(ProjectFileTest, NumbersOutOfRangeAreRefusedAndTheOthersTolerated) {
    // The largest 32-bit number. A disc goes on from the number before it, and nothing in this
    // type follows 2147483647, so the limit by record count has to refuse it first.
    constexpr std::int32_t kLargest = 2147483647;
    const auto record = [](const std::string& subDir, std::int32_t running, std::int32_t trackNo) {
        TrackRecord track = At("/m/" + subDir, subDir, "t.mp3");
        track.RunningNumber = running;
        track.TrackNo = trackNo;
        return track;
    };
    struct Case {
        const char* what;
        std::vector<TrackRecord> records;
        std::string refused; // the fault named; empty when the project loads
        std::vector<std::string> albums;
    };
    // The limit includes the count itself: TrackNo 2 is accepted among two records and refused in
    // a project of one. Zero is accepted as well, and a running number has no upper limit.
    const std::vector<Case> cases = {
        {"a disc after the largest track number",
         {record("A/", 1, kLargest), record("A/CD1/", 2, 1)},
         "record 1: TrackNo is 2147483647, more than the 2 records of the project",
         {}},
        {"a disc with the largest track number",
         {record("A/", 1, 1), record("A/CD1/", 2, kLargest)},
         "record 2: TrackNo is 2147483647, more than the 2 records of the project",
         {}},
        {"one beyond the records", {record("A/", 1, 2)}, "record 1: TrackNo is 2", {}},
        {"the largest running number, no track number",
         {record("A/", kLargest, 0), record("B/", kLargest, 0)},
         "",
         {"/m/A/", "/m/B/"}},
        {"a disc numbered on up to the count of records",
         {record("A/", 7, 1), record("A/CD1/", 8, 2)},
         "",
         {"/m/A/"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes;
        for (const TrackRecord& track : c.records) {
            bytes += Bytes(track);
        }
        const std::string path = dir.Write("numbers.lrp", bytes);
        std::string error;
        const auto loaded = Load(path, error);
        if (!c.refused.empty()) {
            EXPECT_FALSE(loaded);
            EXPECT_NE(error.find("The project " + path + " is damaged: " + c.refused),
                      std::string::npos)
                << error;
            // Nor does a collection holding such a record save as a project that would not load.
            AlbumList albums;
            // The same records go into one album here, since the save is to refuse them for their
            // track number.
            albums.AlbumDirs = {"/m/A/"};
            albums.Tracks = {c.records};
            EXPECT_FALSE(SaveProject(albums, dir.File("saved.lrp"), error));
            EXPECT_NE(error.find("TrackNo"), std::string::npos) << error;
            // A refused project leaves nothing to look at, and the checks below would dereference
            // an empty result.
            continue;
        }
        ASSERT_TRUE(loaded) << error;
        EXPECT_EQ(loaded->albums.AlbumDirs, c.albums);
        int running = 0;
        for (const auto& tracks : loaded->albums.Tracks) {
            for (const TrackRecord& track : tracks) {
                // Two records both saved with 2147483647 come back as 1 and 2.
                EXPECT_EQ(track.RunningNumber, ++running);
            }
        }
    }
}

TEST_F(ProjectFileTest, AProjectOfMoreThanAMillionRecordsIsRefusedBeforeItIsRead) {
    // Sparse files: their size costs no disk, only a reader that believes it.
    struct Case {
        // 64 bits wide because the file sizes need it: 1974789916 records of 2380 bytes are about
        // 4.7 * 10^12 bytes, and even a million records, 2380000000 bytes, exceed a signed 32-bit
        // number.
        std::uint64_t records;
        std::string message;
    } const cases[] = {
        {1974789916, "more than the 1000000 records a project may hold"}, // 4.7 TB
        {1000001, "more than the 1000000 records a project may hold"},
        // Within the limit the records are read: the first, all zeros, names no file.
        {1000000, "record 1: AlbumDir is empty"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.Write("huge.lrp", "");
        // Extending a file with truncate fills it with zeros. The size is a whole number of
        // records, so the check for a partial record cannot be what refuses it.
        ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(c.records * TrackRecord::kSize)), 0);
        std::string error;
        EXPECT_FALSE(Load(path, error)) << c.records;
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// The name ends in .lrp in both cases, so the refusal has to come from the kind of file and not
// from its name.
TEST_F(ProjectFileTest, OnlyARegularFileIsReadAsAProject) {
    // A FIFO without a writer would keep a plain open waiting for ever.
    const std::string fifo = dir.File("pipe.lrp");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir.File("folder.lrp");
    fs::create_directory(folder);
    for (const std::string& path : {fifo, folder}) {
        std::string error;
        EXPECT_FALSE(Load(path, error));
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    }
}

// An exception thrown while a picture is decoded must come back as an ordinary failed load with a
// message; if it left LoadProject, the test would fail.
TEST_F(ProjectFileTest, MemoryRunningOutDuringALoadIsReportedNotThrown) {
    class Exhausted : public PictureLoader {
    public:
        PictureRef Load(const std::string&, std::string&) override { throw std::bad_alloc(); }
    };
    AlbumList albums = Collection();
    // The file has to exist, because a path whose file is gone is not passed to the loader and the
    // exception would not be thrown.
    albums.Tracks[0][0].CoverPath = dir.Write("album.jpg", "a picture too large to decode");
    const std::string path = dir.File("p.lrp");
    std::string error;
    ASSERT_TRUE(SaveProject(albums, path, error)) << error;
    Exhausted pictures;
    EXPECT_FALSE(LoadProject(path, pictures, error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find("memory"), std::string::npos) << error;
}

// Problems of several albums are gathered into one message, and they are found before the existing
// project is touched.
TEST_F(ProjectFileTest, ASaveNamesTheAlbumsWhosePathsDoNotFitAndWritesNothing) {
    const std::string path = dir.File("p.lrp");
    std::string error;
    ASSERT_TRUE(SaveProject(Collection(), path, error)) << error;
    const std::string before = ReadFileBytes(path);

    AlbumList albums = Collection();
    const std::string longDir = dir.File("music") + "/" + LongName() + "/";
    albums.AlbumDirs[1] = longDir;
    for (TrackRecord& record : albums.Tracks[1]) {
        record.AlbumDir = longDir;
        // SubDir is changed together with AlbumDir, so the folders still agree on the root and the
        // length is the one fault left.
        record.SubDir = LongName() + "/";
    }
    // The folder of this album fits; just the path of its cover is too long, which must be enough
    // to have the album named.
    albums.Tracks[2][0].CoverPath = albums.AlbumDirs[2] + LongName() + ".jpg";
    EXPECT_FALSE(SaveProject(albums, path, error));
    EXPECT_NE(error.find(longDir), std::string::npos) << error;
    EXPECT_NE(error.find(albums.AlbumDirs[2]), std::string::npos) << "its cover's path: " << error;
    EXPECT_EQ(error.find(albums.AlbumDirs[0]), std::string::npos) << "it fits: " << error;
    EXPECT_EQ(ReadFileBytes(path), before);
    // The project is the one entry in the folder, so the failed save left no temporary file. The
    // music folder does not count: it is named in the records but was not created.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

// Texts an edit made longer than their fields are saved shortened, and the save names each
// with its title's file and what is left of it; the record keeps its layout.
TEST_F(ProjectFileTest, ASaveNamesTheTextsItHoldsShortened) {
    AlbumList albums = Collection();
    EXPECT_EQ(album::CutTextsNotice(albums), "");

    std::string japanese;
    for (int i = 0; i < 200; ++i) {
        // 200 characters make 600 bytes. A field holds 255, which is exactly 85 whole characters,
        // so the cut falls between two of them.
        japanese += "\xE9\x9F\xB3"; // three bytes each
    }
    TrackRecord& first = albums.Tracks[0][0];
    first.Title = japanese;
    first.Artist = std::string(300, 'a');
    const std::string file = first.AlbumDir + first.FileName;
    const std::string path = dir.File("p.lrp");
    std::string error;
    ASSERT_TRUE(SaveProject(albums, path, error)) << error;
    // The counts are in characters, not bytes: 85 of 200 for the title, and 255 of 300 for the
    // artist, whose letters take one byte each.
    EXPECT_EQ(album::CutTextsNotice(albums),
              "These texts are longer than a project holds and were saved shortened: the artist "
              "of " +
                  file + " (255 of 300 characters kept), the title of " + file +
                  " (85 of 200 characters kept)");
    CountingLoader loader;
    // Today's rules keep the saved order, so the edited record is still at index 0. Sorted by name
    // it would move to the end of its album, its base name being "10".
    const std::optional<album::LoadedProject> loaded =
        LoadProject(path, loader, error, album::CollectionRules::Today);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(loaded->albums.Tracks[0][0].Title, japanese.substr(0, 255));
    // Shortened texts leave the size alone: 23 records of 2380 bytes, as with texts that fit.
    EXPECT_EQ(ReadFileBytes(path).size(), 23 * TrackRecord::kSize);

    // Past ten texts the rest are counted.
    for (TrackRecord& record : albums.Tracks[1]) {
        // One byte more than the field holds, in each of the 12 tracks. With the artist and title
        // from above that makes 14 shortened texts, of which ten are named and 4 counted.
        record.Album = std::string(256, 'b');
    }
    const std::string many = album::CutTextsNotice(albums);
    EXPECT_NE(many.find(" and 4 more"), std::string::npos) << many;
}

// The save applies the rule of the load, so it cannot produce a project that is refused later. The
// folders agree with each other here; what is wrong is the missing leading slash.
TEST_F(ProjectFileTest, ACollectionThatWouldNotLoadAgainIsNotSaved) {
    // A folder named relative to where the program was started.
    AlbumList albums;
    albums.AlbumDirs = {"music/a/"};
    albums.Tracks = {{At("music/a/", "a/", "01.mp3")}};
    const std::string path = dir.File("p.lrp");
    std::string error;
    EXPECT_FALSE(SaveProject(albums, path, error));
    EXPECT_NE(error.find("music/a/"), std::string::npos) << error;
    EXPECT_NE(error.find("AlbumDir is not an absolute folder"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(path));
}

// Covers three outcomes for a picture path: decoded and shared, present but unreadable, and gone.
// None of them makes the load fail. The base names are already in order, so the indexes are the
// same before and after.
TEST_F(ProjectFileTest, PicturesAreFoundAgainByTheirPathsAndDecodedOncePerFile) {
    const std::string cover = dir.Write("album.jpg", "picture");
    const std::string own = dir.Write("02.jpg", "picture");
    const std::string broken = dir.Write("broken.jpg", "no picture");
    const std::string gone = dir.File("gone.jpg");
    AlbumList albums;
    albums.AlbumDirs = {"/m/a/"};
    albums.Tracks.emplace_back();
    for (const char* name : {"01", "02", "03", "04"}) {
        albums.Tracks[0].push_back(Track("/m/a/", name));
        albums.Tracks[0].back().CoverPath = cover;
    }
    albums.Tracks[0][1].CoverPath = own;
    albums.Tracks[0][0].BackgroundPath = gone;
    albums.Tracks[0][2].BackgroundPath = broken;
    albums.Tracks[0][3].BackgroundPath = broken;
    std::string error;
    ASSERT_TRUE(SaveProject(albums, dir.File("p.lrp"), error)) << error;

    const auto loaded = Load(dir.File("p.lrp"), error);
    ASSERT_TRUE(loaded) << error;
    const std::vector<TrackRecord>& tracks = loaded->albums.Tracks[0];
    ASSERT_NE(tracks[0].Cover, nullptr);
    EXPECT_EQ(tracks[0].Cover, tracks[2].Cover) << "one decoded picture for one file";
    EXPECT_EQ(tracks[0].Cover, tracks[3].Cover);
    EXPECT_EQ(dynamic_cast<const FilePicture&>(*tracks[1].Cover).path, own);
    EXPECT_EQ(tracks[0].Background, nullptr) << "a picture file that is gone";
    EXPECT_EQ(tracks[0].BackgroundPath, gone) << "the record itself is kept";
    EXPECT_EQ(tracks[2].Background, nullptr);
    // Three records share the cover and two the broken file, yet each was decoded once, so a
    // failure is remembered too. The missing file does not appear, as it was not handed to the
    // loader.
    EXPECT_EQ(loader.loads, (std::map<std::string, int>{{cover, 1}, {own, 1}, {broken, 1}}));
    // One message for the broken file despite two records naming it, and none for the file that is
    // gone.
    ASSERT_EQ(loaded->pictureErrors.size(), 1u);
    EXPECT_NE(loaded->pictureErrors[0].find(broken), std::string::npos);
}

TEST_F(ProjectFileTest, AFailedSaveSaysWhyAndLeavesAnExistingProjectAsItWas) {
    std::string error;
    // The parent folder does not exist, and the save must report that instead of creating it.
    EXPECT_FALSE(SaveProject(Collection(), dir.File("nowhere/p.lrp"), error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(dir.File("nowhere")));

    // The file may be written, its folder not: writing it in place would succeed, but would
    // no longer be a save that either completes or leaves the old project.
    const fs::path folder = dir.Path() / "locked";
    fs::create_directory(folder);
    const std::string path = (folder / "p.lrp").string();
    AlbumList old = Collection();
    // The old project keeps a single album of 10 tracks, so its bytes differ from the full
    // collection the later save tries to write, and an overwrite would show.
    old.Tracks.resize(1);
    old.AlbumDirs.resize(1);
    ASSERT_TRUE(SaveProject(old, path, error)) << error;
    const std::string before = ReadFileBytes(path);
    // Lets the other user reach the locked folder; if the path were already blocked here, the save
    // would fail for the wrong reason.
    fs::permissions(dir.Path(), fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    // Without write permission on the folder no file can be created, renamed or removed in it,
    // while the project file inside keeps its own permissions.
    fs::permissions(folder, fs::perms::owner_write, fs::perm_options::remove);
    // Permission bits do not stop root, so the save must run as an ordinary user. That user is
    // given the file, which keeps it writable and leaves the folder as the obstacle.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(path.c_str(), kOrdinaryUserId, kOrdinaryUserId), 0);
    }
    // Runs in a child process, so the change of user does not carry over to the remaining tests.
    // The child exits with 0 only if the save failed and gave a reason.
    EXPECT_EXIT(
        {
            BecomeOrdinaryUser();
            std::string reason;
            std::_Exit(!SaveProject(Collection(), path, reason) && !reason.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFileBytes(path), before);
    // One entry means that no partly written file was left beside the old project.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

} // namespace
