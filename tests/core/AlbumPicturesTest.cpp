// The names the two picture kinds are stored under, copying a picture into place, and the
// place's other pictures going to the trash.

#include "core/album/AlbumPictures.h"

#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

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
    // Only the last extension is dropped, so "a.song.mp3" keeps its inner dot. The exclamation
    // mark keeps a title's background from taking the name of its cover in the same folder.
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
    // Case does not matter, but the name without its extension must match as a whole: "albums" is
    // not "album", and each kind accepts only its own name.
    EXPECT_TRUE(album::IsAlbumPictureName("/x/Album.bmp", PictureKind::Cover));
    EXPECT_TRUE(album::IsAlbumPictureName("/x/BACKGR.jpg", PictureKind::Background));
    EXPECT_FALSE(album::IsAlbumPictureName("/x/album.jpg", PictureKind::Background));
    EXPECT_FALSE(album::IsAlbumPictureName("/x/albums.jpg", PictureKind::Cover));
    // The dot in the folder's name must not be mistaken for the start of an extension.
    EXPECT_EQ(album::ExtensionOf("/x.y/cover.JPG"), ".JPG");
    EXPECT_EQ(album::ExtensionOf("/x.y/cover"), "");
}

TEST(AlbumPictures, StoredUnderAnExtensionTheLoaderLooksFor) {
    // Extensions the loader knows stay as typed. The longer JPEG spelling is shortened in the case
    // it had, and a .dib or a name without extension is stored as a bitmap.
    const std::pair<const char*, const char*> cases[] = {
        {"/p/a.jpg", ".jpg"},  {"/p/a.JPG", ".JPG"},  {"/p/a.Jpg", ".Jpg"},
        {"/p/a.jpeg", ".jpg"}, {"/p/a.JPEG", ".JPG"}, {"/p/a.bmp", ".bmp"},
        {"/p/a.BMP", ".BMP"},  {"/p/a.dib", ".bmp"},  {"/p/a", ".bmp"},
    };
    for (const auto& [path, stored] : cases) {
        EXPECT_EQ(album::StoredExtension(path), stored) << path;
    }
    EXPECT_TRUE(album::IsJpegName("/p.bmp/a.JPEG"));
    EXPECT_FALSE(album::IsJpegName("/p.jpg/a.bmp"));
}

// Everything the folder holds, by name.
std::set<std::string> Names(const fs::path& folder) {
    // A directory is listed in no fixed order; the set sorts the names so they can be compared.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

TEST(AlbumPictures, ThePlaceKeepsOnePictureAndTheOthersGoToTheTrash) {
    TempDir dir;
    // The trash lies below this folder, so redirecting it keeps the user's real trash untouched.
    // It has to be in force before ClearSlot runs.
    const ScopedEnv data("XDG_DATA_HOME", dir.File("share"));
    fs::create_directories(dir.File("music"));
    dir.Write("music/ALBUM.JPG", "old jpeg");
    dir.Write("music/Album.bmp", "old bmp");
    dir.Write("music/album.jpeg", "never read");
    dir.Write("music/backgr.jpg", "background");
    dir.Write("music/a.jpg", "title");

    // The file there in another case is the one replaced; a name without twin stays.
    EXPECT_EQ(album::SlotFile(dir.File("music/album.jpg")), dir.File("music/ALBUM.JPG"));
    EXPECT_EQ(album::SlotFile(dir.File("music/a.JPG")), dir.File("music/a.jpg"));
    EXPECT_EQ(album::SlotFile(dir.File("music/b.jpg")), dir.File("music/b.jpg"));
    dir.Write("music/Album.jpg", "twin");
    // Two files now match apart from their case, and ALBUM.JPG is the answer as long as no file is
    // preferred. The call after this one names its preference with "./" in the path, so the two
    // paths cannot be compared as plain text.
    EXPECT_EQ(album::SlotFile(dir.File("music/album.jpg")), dir.File("music/ALBUM.JPG"));
    EXPECT_EQ(album::SlotFile(dir.File("music/album.jpg"), dir.File("music/./Album.jpg")),
              dir.File("music/Album.jpg"))
        << "the chosen file itself is kept";

    std::string error;
    // The named file stays and the album's other covers leave, whatever their case or extension.
    // Not touched are album.jpeg, whose extension is not looked for, and the pictures stored under
    // other names.
    ASSERT_TRUE(album::ClearSlot(dir.File("music/Album.bmp"), error)) << error;
    EXPECT_EQ(Names(dir.File("music")),
              (std::set<std::string>{"Album.bmp", "album.jpeg", "backgr.jpg", "a.jpg"}));
    EXPECT_EQ(Names(dir.File("share/Trash/files")),
              (std::set<std::string>{"ALBUM.JPG", "Album.jpg"}));
    // The content shows that the file was moved, not created anew under its name.
    EXPECT_EQ(ReadFileBytes(dir.File("share/Trash/files/ALBUM.JPG")), "old jpeg");

    // Nothing else of the place: nothing to do.
    EXPECT_TRUE(album::ClearSlot(dir.File("music/a.jpg"), error));
    EXPECT_TRUE(fs::exists(dir.File("music/a.jpg")));
}

TEST(AlbumPictures, APictureThatCannotGoToTheTrashIsNamed) {
    TempDir dir;
    // A data folder that cannot be made: the trash is refused.
    dir.Write("share", "a file, not a folder");
    const ScopedEnv data("XDG_DATA_HOME", dir.File("share"));
    dir.Write("album.jpg", "old");
    const std::string kept = dir.Write("album.bmp", "new");
    std::string error;
    // The new picture is the one kept, so the old one would have to leave. With no trash to take
    // it, the call must fail and leave it where it is.
    EXPECT_FALSE(album::ClearSlot(kept, error));
    EXPECT_NE(error.find(dir.File("album.jpg")), std::string::npos) << error;
    EXPECT_EQ(ReadFileBytes(dir.File("album.jpg")), "old") << "never deleted";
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
    // Only cover.jpg and album.jpg may remain; a third entry would be a temporary file left by one
    // of the failed copies.
    EXPECT_EQ(entries, 2u);
}

} // namespace
