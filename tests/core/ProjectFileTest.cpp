// Project files: the collection written as its records and read back into albums, the
// checks that refuse a damaged file before anything is built, and the pictures found again.

#include "core/album/ProjectFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using album::LoadProject;
using album::SaveProject;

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
        ++loads[path];
        if (fs::path(path).filename().string().rfind("broken", 0) == 0) {
            error = "Cannot read the picture " + path;
            return nullptr;
        }
        return std::make_shared<FilePicture>(path);
    }
    std::map<std::string, int> loads;
};

TrackRecord Track(const std::string& albumDir, const std::string& baseName) {
    TrackRecord record;
    record.AlbumDir = albumDir;
    record.SubDir = fs::path(albumDir).parent_path().filename().string() + "/";
    record.BaseName = baseName;
    record.FileName = baseName + ".mp3";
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

std::string Bytes(const TrackRecord& record) {
    const TrackBytes bytes = SerializeTrack(record);
    return std::string(bytes.data(), bytes.size());
}

// The AlbumDir text of record `index` of a project file's bytes.
std::string AlbumDirAt(const std::string& file, std::size_t index) {
    const std::size_t at = index * TrackRecord::kSize + 1608;
    return file.substr(at + 1, static_cast<unsigned char>(file[at]));
}

class ProjectFileTest : public ::testing::Test {
protected:
    // Three albums of 10, 12 and 1 tracks; each album's tracks stand in reverse name order,
    // as an edit of the names may leave them, and number from 100.
    AlbumList Collection() const {
        AlbumList albums;
        const int sizes[] = {10, 12, 1};
        const char* names[] = {"Caf\xC3\xA9 Sonne", "Zugabe",
                               "\xC3\x9C"
                               "berall"};
        int running = 100;
        for (int a = 0; a < 3; ++a) {
            albums.AlbumDirs.push_back(dir.File("music") + "/" + names[a] + "/");
            albums.Tracks.emplace_back();
            for (int t = sizes[a]; t >= 1; --t) {
                TrackRecord record =
                    Track(albums.AlbumDirs.back(), (t < 10 ? "0" : "") + std::to_string(t));
                record.RunningNumber = running++;
                record.TrackNo = sizes[a] - t + 1;
                albums.Tracks.back().push_back(record);
            }
        }
        return albums;
    }

    std::optional<album::LoadedProject> Load(const std::string& path, std::string& error) {
        return LoadProject(path, loader, error);
    }

    TempDir dir;
    CountingLoader loader;
};

TEST_F(ProjectFileTest, ARoundTripKeepsTheTextsSortsEachAlbumAndNumbersFromOne) {
    const AlbumList saved = Collection();
    const std::string path = dir.File("work.lrp");
    std::string error;
    ASSERT_TRUE(SaveProject(saved, path, error)) << error;

    const std::string file = ReadFileBytes(path);
    ASSERT_EQ(file.size(), 54740u);
    for (std::size_t i = 0; i < 23; ++i) {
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
            EXPECT_EQ(track.RunningNumber, ++running);
            EXPECT_EQ(track.TrackNo, static_cast<int>(t) + 1);
        }
    }
    EXPECT_EQ(albums.Tracks[1][0].BaseName, "01");
    EXPECT_EQ(albums.Tracks[1][11].BaseName, "12");
}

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
    EXPECT_EQ(albums.AlbumDirs, (std::vector<std::string>{"/m/alpha/", "/m/Beat/", "/m/Rock/"}));
    ASSERT_EQ(albums.Tracks[2].size(), 3u);
    EXPECT_EQ(albums.Tracks[2][0].BaseName, "a");
    EXPECT_EQ(albums.Tracks[2][0].AlbumDir, "/m/ROCK/") << "a record keeps its own text";
    EXPECT_EQ(albums.Tracks[2][2].BaseName, "c");
    EXPECT_EQ(albums.Tracks[2][2].RunningNumber, 5);
}

TEST_F(ProjectFileTest, ADamagedFileIsRefusedWithItsNameAndTheRecord) {
    const std::string good = Bytes(Track("/m/a/", "01"));
    // A copy of the good record with some bytes replaced.
    const auto patched = [&good](std::size_t at, const std::string& bytes) {
        std::string record = good;
        record.replace(at, bytes.size(), bytes);
        return record;
    };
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
        fs::remove(path);
        if (c.bytes == "-") {
            // nothing written
        } else if (c.bytes.empty()) {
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
    EXPECT_EQ(loader.loads, (std::map<std::string, int>{{cover, 1}, {own, 1}, {broken, 1}}));
    ASSERT_EQ(loaded->pictureErrors.size(), 1u);
    EXPECT_NE(loaded->pictureErrors[0].find(broken), std::string::npos);
}

TEST_F(ProjectFileTest, AFailedSaveSaysWhyAndLeavesAnExistingProjectAsItWas) {
    std::string error;
    EXPECT_FALSE(SaveProject(Collection(), dir.File("nowhere/p.lrp"), error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(dir.File("nowhere")));

    // The file may be written, its folder not: writing it in place would succeed, but would
    // no longer be a save that either completes or leaves the old project.
    const fs::path folder = dir.Path() / "locked";
    fs::create_directory(folder);
    const std::string path = (folder / "p.lrp").string();
    AlbumList old = Collection();
    old.Tracks.resize(1);
    old.AlbumDirs.resize(1);
    ASSERT_TRUE(SaveProject(old, path, error)) << error;
    const std::string before = ReadFileBytes(path);
    fs::permissions(dir.Path(), fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    fs::permissions(folder, fs::perms::owner_write, fs::perm_options::remove);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(path.c_str(), kOrdinaryUserId, kOrdinaryUserId), 0);
    }
    EXPECT_EXIT(
        {
            BecomeOrdinaryUser();
            std::string reason;
            std::_Exit(!SaveProject(Collection(), path, reason) && !reason.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

} // namespace
