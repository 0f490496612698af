// The covers a title takes from the files beside it and from its own tag: the classic names,
// the usual "cover"/"folder"/"front" files of today's albums, disc folders, and embedded
// pictures decoded once however many titles repeat them.

#include "core/album/AlbumCovers.h"
#include "core/album/CollectionLoader.h"
#include "core/album/PictureCache.h"
#include "core/album/ProjectFile.h"

#include "support/Mp3Builder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using album::AlbumFolder;
using album::CollectionRules;
using album::PictureCache;
using album::PictureKind;
using album::TitlePlace;

const std::string kBroken = "broken picture";

class NamedPicture : public Picture {
public:
    explicit NamedPicture(std::string from)
        : name(std::move(from)) {}
    std::string name;
};

// Decodes anything but kBroken; a picture from bytes is named by them. Counts what it decodes.
class FakeLoader : public PictureLoader {
public:
    PictureRef Load(const std::string& path, std::string& error) override {
        static_cast<void>(error);
        files.push_back(path);
        return std::make_shared<NamedPicture>(path);
    }
    PictureRef LoadBytes(const std::string& bytes, const std::string& source, PictureKind kind,
                         std::string& error) override {
        static_cast<void>(kind);
        decodedBytes.push_back(bytes);
        if (bytes == kBroken) {
            error = "cannot decode the picture in " + source;
            return nullptr;
        }
        return std::make_shared<NamedPicture>(bytes);
    }

    std::vector<std::string> files;
    std::vector<std::string> decodedBytes;
};

std::string NameOf(const PictureRef& picture) {
    const auto* named = dynamic_cast<const NamedPicture*>(picture.get());
    return named != nullptr ? named->name : std::string();
}

std::string Syncsafe(std::size_t size) {
    std::string bytes;
    for (int shift : {21, 14, 7, 0}) {
        bytes += static_cast<char>((size >> shift) & 0x7F);
    }
    return bytes;
}

// An ID3v2.4 APIC frame of the picture type (3 = front cover, 0 = other).
std::string PictureFrame(const std::string& data, int type) {
    std::string body = std::string(1, '\0') + "image/jpeg" + '\0' + static_cast<char>(type) +
                       std::string(1, '\0') + data;
    return "APIC" + Syncsafe(body.size()) + std::string(2, '\0') + body;
}

// A small MP3 file whose ID3v2.4 tag holds the frames.
std::string TaggedMp3(const std::string& frames) {
    return Mp3Builder().Id3v2(frames).Frames(Mpeg1Layer3(), 3).Bytes();
}

class AlbumCoversTest : public ::testing::Test {
protected:
    std::string Root() const { return dir.Path().string() + "/"; }

    void Make(const std::string& name, const std::string& bytes = "x") const {
        fs::create_directories(fs::path(dir.File(name)).parent_path());
        dir.Write(name, bytes);
    }

    // The record of the title "song" lying in the folder below the root ("" for the root),
    // inside a disc folder when albumFolder names the album folder above it.
    TrackRecord Pick(const std::string& folder, CollectionRules rules,
                     const std::string& embedded = {}, const std::string& albumFolder = {}) {
        const std::string dirPath = Root() + folder;
        const std::string albumPath = albumFolder.empty() ? dirPath : Root() + albumFolder;
        const AlbumFolder listing(dirPath);
        const AlbumFolder above(albumPath);
        const TitlePlace title{listing, albumFolder.empty() ? nullptr : &above,
                               dirPath, albumPath,
                               "song",  dirPath + "song.mp3"};
        TrackRecord record;
        album::PickTitlePictures(title, embedded, rules, cache, record);
        wantsEmbedded = album::WantsEmbeddedCover(title, rules);
        return record;
    }

    TempDir dir;
    FakeLoader loader;
    std::vector<std::string> reports;
    PictureCache cache{loader, [this](const std::string& message) { reports.push_back(message); }};
    bool wantsEmbedded = false;
};

TEST_F(AlbumCoversTest, TheFirstOfTheUsualNamesOrTheClassicNamesGiveTheCover) {
    struct Case {
        std::vector<std::string> files;
        const char* cover; // the file the cover comes from; "" for none
    };
    const Case cases[] = {
        {{"front.JPEG", "folder.png", "cover.jpg"}, "cover.jpg"},
        {{"front.JPEG", "folder.png"}, "folder.png"},
        {{"front.JPEG"}, "front.JPEG"},
        {{"Cover.BMP", "cover.jpeg"}, "cover.jpeg"},
        {{"FOLDER.bmp"}, "FOLDER.bmp"},
        {{"cover.jpg", "ALBUM.JPG"}, "ALBUM.JPG"},
        {{"cover.jpg", "song.bmp"}, "song.bmp"},
        {{"cover.gif", "covers.jpg", "back.jpg"}, ""},
    };
    for (const Case& c : cases) {
        const std::string folder = "album" + std::to_string(&c - cases) + "/";
        for (const std::string& file : c.files) {
            Make(folder + file);
        }
        const TrackRecord record = Pick(folder, CollectionRules::Today, "embedded");
        const std::string expected = *c.cover != '\0' ? Root() + folder + c.cover : "";
        EXPECT_EQ(record.CoverPath, expected.empty() ? Root() + folder + "song.mp3" : expected)
            << c.files.front();
        EXPECT_EQ(wantsEmbedded, expected.empty()) << c.files.front();
    }
}

TEST_F(AlbumCoversTest, ADiscFolderTakesTheAlbumFoldersCoverUnlessItHasItsOwn) {
    Make("Album/folder.jpg");
    Make("Album/CD1/song.mp3");
    Make("Album/CD2/song.mp3");
    Make("Album/CD2/cover.png");
    EXPECT_EQ(Pick("Album/CD1/", CollectionRules::Today, "embedded", "Album/").CoverPath,
              Root() + "Album/folder.jpg");
    EXPECT_FALSE(wantsEmbedded);
    EXPECT_EQ(Pick("Album/CD2/", CollectionRules::Today, "embedded", "Album/").CoverPath,
              Root() + "Album/CD2/cover.png");
}

TEST_F(AlbumCoversTest, ClassicRulesIgnoreTheUsualNamesAndEmbeddedPictures) {
    Make("Album/folder.jpg");
    Make("Album/CD1/cover.jpg");
    Make("Album/CD1/backgr.bmp");
    const TrackRecord record = Pick("Album/CD1/", CollectionRules::Classic, "embedded", "Album/");
    EXPECT_EQ(record.Cover, nullptr);
    EXPECT_EQ(record.CoverPath, "");
    EXPECT_EQ(record.BackgroundPath, Root() + "Album/CD1/backgr.bmp");
    EXPECT_FALSE(wantsEmbedded);
    EXPECT_TRUE(loader.decodedBytes.empty());
}

TEST_F(AlbumCoversTest, TitlesSharingAnEmbeddedPictureShareOneDecodedPicture) {
    Make("a/x");
    std::vector<TrackRecord> titles;
    for (int i = 0; i < 20; ++i) {
        titles.push_back(Pick("a/", CollectionRules::Today, i == 7 ? "own art" : "shop art"));
    }
    EXPECT_EQ(loader.decodedBytes, (std::vector<std::string>{"shop art", "own art"}));
    for (const TrackRecord& title : titles) {
        EXPECT_EQ(title.CoverPath, Root() + "a/song.mp3");
    }
    EXPECT_EQ(titles[0].Cover, titles[19].Cover);
    EXPECT_EQ(NameOf(titles[7].Cover), "own art");
    EXPECT_EQ(NameOf(titles[19].Cover), "shop art");
}

TEST_F(AlbumCoversTest, ADamagedEmbeddedPictureIsReportedOnce) {
    Make("a/x");
    for (int i = 0; i < 20; ++i) {
        const TrackRecord record = Pick("a/", CollectionRules::Today, kBroken);
        EXPECT_EQ(record.Cover, nullptr);
        EXPECT_EQ(record.CoverPath, "");
    }
    EXPECT_EQ(reports,
              std::vector<std::string>{"cannot decode the picture in " + Root() + "a/song.mp3"});
}

TEST_F(AlbumCoversTest, AnMp3PathMeansTheFrontCoverEmbeddedInIt) {
    Make("front.mp3", TaggedMp3(PictureFrame("other art", 0) + PictureFrame("front art", 3)));
    Make("other.mp3", TaggedMp3(PictureFrame("other art", 0)));
    Make("none.mp3", TaggedMp3(""));
    EXPECT_EQ(NameOf(cache.Get(Root() + "front.mp3", PictureKind::Cover)), "front art");
    EXPECT_EQ(NameOf(cache.Get(Root() + "other.mp3", PictureKind::Cover)), "other art");
    EXPECT_EQ(cache.Get(Root() + "none.mp3", PictureKind::Cover), nullptr);
    EXPECT_TRUE(reports.empty());
}

TEST_F(AlbumCoversTest, APictureSeenLongAgoIsComparedWithItsFileAndStillShared) {
    // Many pictures come between, so the first one's bytes are no longer held.
    Make("first.mp3", TaggedMp3(PictureFrame("first art", 3)));
    const PictureRef first =
        cache.GetEmbedded(Root() + "first.mp3", "first art", PictureKind::Cover);
    for (int i = 0; i < 20; ++i) {
        cache.GetEmbedded(Root() + "other.mp3", "art " + std::to_string(100 + i),
                          PictureKind::Cover);
    }
    EXPECT_EQ(cache.GetEmbedded(Root() + "later.mp3", "first art", PictureKind::Cover), first);
    EXPECT_EQ(std::count(loader.decodedBytes.begin(), loader.decodedBytes.end(), "first art"), 1);
    // The first file's picture changed meanwhile: the same bytes can no longer be confirmed
    // against it, so they are a picture of their own.
    Make("first.mp3", TaggedMp3(PictureFrame("changed", 3)));
    for (int i = 0; i < 20; ++i) {
        cache.GetEmbedded(Root() + "other.mp3", "art " + std::to_string(200 + i),
                          PictureKind::Cover);
    }
    const PictureRef again =
        cache.GetEmbedded(Root() + "late.mp3", "first art", PictureKind::Cover);
    EXPECT_NE(again, first);
    EXPECT_EQ(NameOf(again), "first art");
}

TEST_F(AlbumCoversTest, AProjectShowsAnEmbeddedCoverAgain) {
    Make("Album/song.mp3", TaggedMp3(PictureFrame("front art", 3)));
    AlbumList albums;
    albums.AlbumDirs.push_back(Root() + "Album/");
    TrackRecord& record = albums.Tracks.emplace_back().emplace_back();
    record.AlbumDir = Root() + "Album/";
    record.SubDir = "Album/";
    record.FileName = "song.mp3";
    record.BaseName = "song";
    record.CoverPath = Root() + "Album/song.mp3";
    std::string error;
    ASSERT_TRUE(album::SaveProject(albums, dir.File("p.lum"), error)) << error;
    const auto loaded = album::LoadProject(dir.File("p.lum"), loader, error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(NameOf(loaded->albums.Tracks[0][0].Cover), "front art");
    EXPECT_EQ(loaded->albums.Tracks[0][0].CoverPath, Root() + "Album/song.mp3");
}

TEST_F(AlbumCoversTest, ALoadWithTodaysRulesFindsTheUsualCoversAndClassicDoesNot) {
    Make("Album/01 One.mp3", TaggedMp3(""));
    Make("Album/folder.JPG");
    Make("Discs/CD1/01 One.mp3", TaggedMp3(""));
    Make("Discs/Cover.png");
    const auto today = album::LoadCollection(Root(), loader, {}, CollectionRules::Today);
    ASSERT_TRUE(today);
    ASSERT_EQ(today->Tracks.size(), 2u);
    EXPECT_EQ(today->Tracks[0].at(0).CoverPath, Root() + "Album/folder.JPG");
    EXPECT_EQ(today->Tracks[1].at(0).CoverPath, Root() + "Discs/Cover.png");
    const auto classic = album::LoadCollection(Root(), loader, {}, CollectionRules::Classic);
    ASSERT_TRUE(classic);
    EXPECT_EQ(classic->Tracks.at(0).at(0).CoverPath, "");
}

TEST_F(AlbumCoversTest, ALoadWithTodaysRulesGivesATitleItsEmbeddedCover) {
    Make("Album/01 One.mp3", TaggedMp3(PictureFrame("shop art", 3)));
    Make("Album/02 Two.mp3", TaggedMp3(PictureFrame("shop art", 3)));
    Make("Album/03 Three.mp3", TaggedMp3(""));
    const auto albums = album::LoadCollection(Root(), loader, {}, CollectionRules::Today);
    ASSERT_TRUE(albums);
    const std::vector<TrackRecord>& titles = albums->Tracks.at(0);
    ASSERT_EQ(titles.size(), 3u);
    EXPECT_EQ(titles[0].CoverPath, Root() + "Album/01 One.mp3");
    EXPECT_EQ(NameOf(titles[0].Cover), "shop art");
    EXPECT_EQ(titles[0].Cover, titles[1].Cover);
    EXPECT_EQ(titles[2].Cover, nullptr);
    EXPECT_EQ(loader.decodedBytes, std::vector<std::string>{"shop art"});
}

} // namespace
