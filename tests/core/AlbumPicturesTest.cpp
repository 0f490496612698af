// The names the two picture kinds are stored under, and copying a picture into place.

#include "core/album/AlbumPictures.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using album::PictureKind;

TEST(AlbumPictures, NamesOfTheTwins) {
    TrackRecord a;
    a.AlbumDir = "/music/Best Of/";
    a.FileName = "a.song.mp3";
    struct Case {
        PictureKind kind;
        const char* albumFile;
        const char* titleFile;
        const char* proposed;
    };
    const Case cases[] = {
        {PictureKind::Cover, "/music/Best Of/album.JPG", "/music/Best Of/a.song.JPG", "a.song"},
        {PictureKind::Background, "/music/Best Of/backgr.JPG", "/music/Best Of/!a.song.JPG",
         "!a.song"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(album::AlbumPictureFile(a.AlbumDir, c.kind, ".JPG"), c.albumFile);
        EXPECT_EQ(album::TitlePictureFile(a, c.kind, ".JPG"), c.titleFile);
        EXPECT_EQ(album::ProposedPictureName(a, c.kind), c.proposed);
    }
    EXPECT_TRUE(album::IsAlbumPictureName("/x/Album.bmp", PictureKind::Cover));
    EXPECT_TRUE(album::IsAlbumPictureName("/x/BACKGR.jpg", PictureKind::Background));
    EXPECT_FALSE(album::IsAlbumPictureName("/x/album.jpg", PictureKind::Background));
    EXPECT_FALSE(album::IsAlbumPictureName("/x/albums.jpg", PictureKind::Cover));
    EXPECT_EQ(album::ExtensionOf("/x.y/cover.JPG"), ".JPG");
    EXPECT_EQ(album::ExtensionOf("/x.y/cover"), "");
}

TEST(AlbumPictures, CopyIntoPlaceReplacesWholeOrNotAtAll) {
    TempDir dir;
    const std::string source = dir.Write("cover.jpg", "new picture");
    const std::string target = dir.Write("album.jpg", "old picture");
    std::string error;

    ASSERT_TRUE(album::CopyIntoPlace(source, target, error)) << error;
    EXPECT_EQ(ReadFileBytes(target), "new picture");

    // Onto itself: nothing happens, the file stays whole.
    EXPECT_TRUE(album::CopyIntoPlace(target, dir.File("./album.jpg"), error));
    EXPECT_EQ(ReadFileBytes(target), "new picture");

    // A source that cannot be read leaves the target as it was, and no stray file.
    EXPECT_FALSE(album::CopyIntoPlace(dir.File("missing.jpg"), target, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadFileBytes(target), "new picture");
    // A folder that does not exist cannot take the copy.
    EXPECT_FALSE(album::CopyIntoPlace(source, dir.File("nowhere/album.jpg"), error));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.Path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 2u);
}

} // namespace
