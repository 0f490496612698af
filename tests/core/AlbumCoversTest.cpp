// The covers a title takes from the files beside it and from its own tag: the classic names,
// the usual "cover"/"folder"/"front" files of today's albums, disc folders, and embedded
// pictures decoded when first drawn, once however many titles repeat them.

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
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using album::AlbumFolder;
using album::CollectionRules;
using album::PictureCache;
using album::PictureKind;
using album::TitlePlace;

const std::string kBroken = "broken picture";

// Carries the file path or the embedded bytes it was made from, so a test can tell which source a
// cover came from without any real image data.
class NamedPicture : public Picture {
public:
    explicit NamedPicture(std::string from)
        : name(std::move(from)) {}
    std::string name;
};

// Decodes anything but the broken bytes; a picture from bytes is named by them. Counts what it
// decodes, from any thread, and keeps track of the pictures it made.
class FakeLoader : public PictureLoader {
public:
    // Succeeds for any path and never opens the file, so the cover files in these tests need no
    // valid picture in them.
    PictureRef Load(const std::string& path, std::string& error) override {
        static_cast<void>(error);
        files.push_back(path);
        return std::make_shared<NamedPicture>(path);
    }
    album::BytesDecoder EmbeddedDecoder() const override {
        // The function keeps a pointer to this loader, so the loader must outlive whatever may
        // still decode with it. EmbeddedDecoder is const, which is why the members written here
        // are mutable.
        return [this](const std::string& bytes, const std::string& source, PictureKind,
                      std::string& error) -> PictureRef {
            // Held for the whole call, because several drawing threads may be in here at once and
            // both lists are changed.
            const std::lock_guard<std::mutex> lock(mutex);
            // Noted before the check for broken bytes, so failed attempts are counted as well.
            decodedBytes.push_back(bytes);
            if (std::find(broken.begin(), broken.end(), bytes) != broken.end()) {
                error = "cannot decode the picture in " + source;
                return nullptr;
            }
            auto picture = std::make_shared<NamedPicture>(bytes);
            // Only a weak reference is kept, so the loader does not prolong a picture's life and a
            // test can see when the last owner has let go.
            made.push_back(picture);
            return picture;
        };
    }

    std::vector<std::string> files;
    std::vector<std::string> broken = {kBroken}; // the bytes it cannot decode
    mutable std::mutex mutex;
    mutable std::vector<std::string> decodedBytes;
    mutable std::vector<std::weak_ptr<const Picture>> made;
};

// The name of the picture as the page draws it, decoding it if it waits for that.
std::string NameOf(const PictureRef& picture) {
    // A missing picture, a failed decode and a picture of another class all end in a null pointer
    // here and so in an empty name.
    const auto* named =
        dynamic_cast<const NamedPicture*>(picture != nullptr ? picture->Decoded() : nullptr);
    return named != nullptr ? named->name : std::string();
}

// Four bytes of seven bits each, the highest first, with the top bit of each byte clear, as
// ID3v2.4 writes sizes. 300 is 2 * 128 + 44 and gives 00 00 02 2C. Sizes of 2^28 and above do not
// fit and would lose their upper bits.
std::string Syncsafe(std::size_t size) {
    std::string bytes;
    for (int shift : {21, 14, 7, 0}) {
        bytes += static_cast<char>((size >> shift) & 0x7F);
    }
    return bytes;
}

// An ID3v2.4 APIC frame of the picture type (3 = front cover, 0 = other).
std::string PictureFrame(const std::string& data, int type) {
    // In order: text encoding 0, the MIME type with its closing NUL, the picture type, an empty
    // description (just its NUL) and the data. That is 14 bytes before the data, so "front art"
    // makes a body of 23. The first operand is a std::string so that each NUL is appended as a
    // character.
    std::string body = std::string(1, '\0') + "image/jpeg" + '\0' + static_cast<char>(type) +
                       std::string(1, '\0') + data;
    // The size counts the body only, not the ten bytes of the frame's header; the two zero bytes
    // are the frame's flags.
    return "APIC" + Syncsafe(body.size()) + std::string(2, '\0') + body;
}

// A small MP3 file whose ID3v2.4 tag holds the frames.
std::string TaggedMp3(const std::string& frames) {
    // With empty frames the file serves as a title that has no embedded picture.
    return Mp3Builder().Id3v2(frames).Frames(Mpeg1Layer3(), 3).Bytes();
}

// Each test runs on a new fixture with its own folder, loader and cache, so the decode counts and
// reports start empty and no picture is shared between tests.
class AlbumCoversTest : public ::testing::Test {
protected:
    // Ends in a slash, so names can simply be appended to it.
    std::string Root() const { return dir.Path().string() + "/"; }

    // Creates the folders of the name first, so tests can write nested paths directly. The content
    // "x" is enough for cover files, since FakeLoader does not read them.
    void Make(const std::string& name, const std::string& bytes = "x") const {
        fs::create_directories(fs::path(dir.File(name)).parent_path());
        dir.Write(name, bytes);
    }

    // The record of the title baseName lying in the folder below the root ("" for the root),
    // inside a disc folder when albumFolder names the album folder above it, whose tag holds
    // the number of pictures.
    TrackRecord Pick(const std::string& folder, CollectionRules rules, int pictures = 0,
                     const std::string& albumFolder = {}, const std::string& baseName = "song") {
        const std::string dirPath = Root() + folder;
        const std::string albumPath = albumFolder.empty() ? dirPath : Root() + albumFolder;
        const AlbumFolder listing(dirPath);
        const AlbumFolder above(albumPath);
        // The place refers to the two local folder objects, so it must not outlive this call.
        // Without an album folder the pointer is null and both paths are the title's own folder.
        const TitlePlace title{listing,  albumFolder.empty() ? nullptr : &above,
                               dirPath,  albumPath,
                               baseName, dirPath + baseName + ".mp3"};
        TrackRecord record;
        // The number of pictures is passed on as the caller gives it and is not checked against
        // the MP3 file, which need not even exist.
        album::PickTitlePictures(title, pictures, rules, cache, record);
        return record;
    }

    // Titles t0, t1, ... in the folder "a/", each file embedding the picture of its bytes.
    std::vector<TrackRecord> PickTitles(const std::vector<std::string>& pictures) {
        std::vector<TrackRecord> titles;
        // All the files are written before the first title is picked, so every pick meets the same
        // complete folder.
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            Make("a/t" + std::to_string(i) + ".mp3", TaggedMp3(PictureFrame(pictures[i], 3)));
        }
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            titles.push_back(Pick("a/", CollectionRules::Today, 1, {}, "t" + std::to_string(i)));
        }
        return titles;
    }

    TempDir dir;
    FakeLoader loader;
    std::vector<std::string> reports;
    // Declared last because it is built on the loader and its report function writes to reports;
    // members are destroyed in reverse order, so the cache goes before both.
    PictureCache cache{loader, [this](const std::string& message) { reports.push_back(message); }};
};

TEST_F(AlbumCoversTest, TheFirstOfTheUsualNamesOrTheClassicNamesGiveTheCover) {
    struct Case {
        std::vector<std::string> files;
        const char* cover; // the file the cover comes from; "" for none
    };
    // The cases fix the ranking: "cover" comes before "folder" and "folder" before "front",
    // whatever the case of the letters, and cover.jpeg wins over Cover.BMP. The classic names,
    // ALBUM.JPG and a picture with the title's base name, beat them all. In the last case neither
    // the GIF nor the similar names count.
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
        // The position in the array names the folder, album0/ to album7/. The checks after the
        // loop rely on album7/ being the case without a cover file, so a case added before it
        // shifts that number.
        const std::string folder = "album" + std::to_string(&c - cases) + "/";
        for (const std::string& file : c.files) {
            Make(folder + file);
        }
        const TrackRecord record = Pick(folder, CollectionRules::Today, 1);
        const std::string expected = *c.cover != '\0' ? Root() + folder + c.cover : "";
        // Where no file fits, the title's one embedded picture is used and the MP3's own path
        // stands as the cover path. The MP3 was never written here, which goes unnoticed because
        // nothing is decoded.
        EXPECT_EQ(record.CoverPath, expected.empty() ? Root() + folder + "song.mp3" : expected)
            << c.files.front();
        EXPECT_NE(record.Cover, nullptr) << c.files.front();
    }
    // Without a picture in its tag, a title with no cover file has none.
    EXPECT_EQ(Pick("album7/", CollectionRules::Today, 0).Cover, nullptr);
    EXPECT_EQ(Pick("album7/", CollectionRules::Today, 0).CoverPath, "");
}

// Beside a title that an output numbered ("song.bin"), "song.jpg" is the page itself; the
// title's own cover is then "song.cover.jpg", where the output in place moved it.
TEST_F(AlbumCoversTest, ANumberedTitlesOwnCoverIsTheOneTheOutputMovedBesideIt) {
    struct Case {
        std::vector<std::string> files;
        const char* today;   // the cover file with today's rules; "" for none
        const char* classic; // with the classic rules
    };
    const Case cases[] = {
        {{"song.bin", "song.jpg"}, "", ""},
        {{"song.bin", "song.jpg", "song.cover.jpg"}, "song.cover.jpg", ""},
        {{"song.bin", "song.bmp", "song.Cover.BMP", "ALBUM.JPG"}, "song.Cover.BMP", "ALBUM.JPG"},
        {{"song.cover.jpg"}, "song.cover.jpg", ""}, // moved, killed before the page was written
        {{"song.jpg"}, "song.jpg", "song.jpg"},
    };
    for (const Case& c : cases) {
        const std::string folder = "numbered" + std::to_string(&c - cases) + "/";
        for (const std::string& file : c.files) {
            Make(folder + file);
        }
        for (const auto& [rules, cover] : {std::pair{CollectionRules::Today, c.today},
                                           std::pair{CollectionRules::Classic, c.classic}}) {
            const std::string expected = *cover != '\0' ? Root() + folder + cover : "";
            EXPECT_EQ(Pick(folder, rules).CoverPath, expected) << c.files.back();
        }
    }
}

TEST_F(AlbumCoversTest, ADiscFolderTakesTheAlbumFoldersCoverUnlessItHasItsOwn) {
    Make("Album/folder.jpg");
    Make("Album/CD1/song.mp3");
    Make("Album/CD2/song.mp3");
    Make("Album/CD2/cover.png");
    // Both titles claim an embedded picture as well, so this also shows that a cover file in the
    // album folder goes before the title's own tag.
    EXPECT_EQ(Pick("Album/CD1/", CollectionRules::Today, 1, "Album/").CoverPath,
              Root() + "Album/folder.jpg");
    EXPECT_EQ(Pick("Album/CD2/", CollectionRules::Today, 1, "Album/").CoverPath,
              Root() + "Album/CD2/cover.png");
}

TEST_F(AlbumCoversTest, ClassicRulesIgnoreTheUsualNamesAndEmbeddedPictures) {
    Make("Album/folder.jpg");
    Make("Album/CD1/cover.jpg");
    Make("Album/CD1/backgr.bmp");
    const TrackRecord record = Pick("Album/CD1/", CollectionRules::Classic, 1, "Album/");
    EXPECT_EQ(record.Cover, nullptr);
    EXPECT_EQ(record.CoverPath, "");
    // Finding the background shows that the disc folder was searched, so the missing cover comes
    // from the rules and not from an overlooked folder.
    EXPECT_EQ(record.BackgroundPath, Root() + "Album/CD1/backgr.bmp");
    EXPECT_TRUE(loader.decodedBytes.empty());
}

TEST_F(AlbumCoversTest, TitlesSharingAnEmbeddedPictureShareOneDecodedPictureOnceDrawn) {
    std::vector<std::string> art(20, "shop art");
    // Nineteen titles repeat one picture and a single one differs, so sharing too much would show
    // as well as sharing too little.
    art[7] = "own art";
    std::vector<TrackRecord> titles = PickTitles(art);
    EXPECT_TRUE(loader.decodedBytes.empty()) << "nothing is decoded before it is drawn";
    for (std::size_t i = 0; i < titles.size(); ++i) {
        EXPECT_EQ(titles[i].CoverPath, Root() + "a/t" + std::to_string(i) + ".mp3");
    }
    // The page's workers draw the titles at once, each in its own order.
    std::vector<std::thread> workers;
    for (int worker = 0; worker < 4; ++worker) {
        workers.emplace_back([&titles, worker] {
            for (std::size_t i = 0; i < titles.size(); ++i) {
                // Seven has no factor in common with the 20 titles, so every worker visits each
                // title exactly once. Worker 0 goes 0, 7, 14, 1 and so on, worker 1 goes 5, 12,
                // 19, 6. With a number of titles divisible by seven, some would be skipped.
                titles[(i * 7 + static_cast<std::size_t>(worker) * 5) % titles.size()]
                    .Cover->Decoded();
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    // The order of the decodes depends on the threads, so it is sorted away. All workers have been
    // joined, so the list can be touched without the lock.
    std::sort(loader.decodedBytes.begin(), loader.decodedBytes.end());
    // Eighty draws led to just two decodes.
    EXPECT_EQ(loader.decodedBytes, (std::vector<std::string>{"own art", "shop art"}));
    // Compares addresses: both titles must hand out the same object, not two equal ones.
    EXPECT_EQ(titles[0].Cover->Decoded(), titles[19].Cover->Decoded());
    EXPECT_EQ(NameOf(titles[7].Cover), "own art");
    EXPECT_EQ(NameOf(titles[19].Cover), "shop art");
    // A decoded picture lives as long as a title that drew it.
    titles.clear();
    // The cache is still alive here, so this also shows that it does not keep decoded pictures by
    // itself.
    for (const std::weak_ptr<const Picture>& picture : loader.made) {
        EXPECT_TRUE(picture.expired());
    }
}

TEST_F(AlbumCoversTest, ADamagedEmbeddedPictureIsReportedOnceWhenDrawn) {
    const std::vector<TrackRecord> titles = PickTitles(std::vector<std::string>(20, kBroken));
    EXPECT_TRUE(reports.empty());
    for (const TrackRecord& record : titles) {
        // Drawn twice to show that a failure is remembered too: 40 draws give one attempt and one
        // report, which names the first file that had the bytes.
        EXPECT_EQ(record.Cover->Decoded(), nullptr);
        EXPECT_EQ(record.Cover->Decoded(), nullptr);
    }
    EXPECT_EQ(loader.decodedBytes.size(), 1u);
    EXPECT_EQ(reports,
              std::vector<std::string>{"cannot decode the picture in " + Root() + "a/t0.mp3"});
}

TEST_F(AlbumCoversTest, AnMp3PathMeansTheFrontCoverEmbeddedInIt) {
    // The front cover comes second on purpose, so simply taking the first picture of the tag would
    // give the wrong one. A file with only another type of picture falls back to that, and a tag
    // without any gives null and no report.
    Make("front.mp3", TaggedMp3(PictureFrame("other art", 0) + PictureFrame("front art", 3)));
    Make("other.mp3", TaggedMp3(PictureFrame("other art", 0)));
    Make("none.mp3", TaggedMp3(""));
    const PictureRef front = cache.Get(Root() + "front.mp3", PictureKind::Cover);
    EXPECT_TRUE(loader.decodedBytes.empty()) << "decoded when first drawn";
    EXPECT_EQ(NameOf(front), "front art");
    EXPECT_EQ(NameOf(cache.Get(Root() + "other.mp3", PictureKind::Cover)), "other art");
    EXPECT_EQ(cache.Get(Root() + "none.mp3", PictureKind::Cover), nullptr);
    EXPECT_TRUE(reports.empty());
}

TEST_F(AlbumCoversTest, APictureSeenLongAgoIsComparedWithItsFileAndStillShared) {
    // Many pictures come between, so the first one's bytes are no longer held.
    Make("first.mp3", TaggedMp3(PictureFrame("first art", 3)));
    const PictureRef first =
        cache.GetEmbedded(Root() + "first.mp3", "first art", PictureKind::Cover);
    // The 20 pictures differ from each other and from the first. Their bytes are handed over
    // directly, so other.mp3 does not have to exist.
    for (int i = 0; i < 20; ++i) {
        cache.GetEmbedded(Root() + "other.mp3", "art " + std::to_string(100 + i),
                          PictureKind::Cover);
    }
    EXPECT_EQ(cache.GetEmbedded(Root() + "later.mp3", "first art", PictureKind::Cover), first);
    // Nothing was drawn up to here, so GetEmbedded decoded the picture itself, and the second
    // request for the same bytes added no decode.
    EXPECT_EQ(std::count(loader.decodedBytes.begin(), loader.decodedBytes.end(), "first art"), 1);
    // The first file's picture changed meanwhile: the same bytes can no longer be confirmed
    // against it, so they are a picture of their own.
    Make("first.mp3", TaggedMp3(PictureFrame("changed", 3)));
    // Counting from 200 makes these bytes new again; repeating "art 100" to "art 119" could be met
    // by pictures seen before.
    for (int i = 0; i < 20; ++i) {
        cache.GetEmbedded(Root() + "other.mp3", "art " + std::to_string(200 + i),
                          PictureKind::Cover);
    }
    const PictureRef again =
        cache.GetEmbedded(Root() + "late.mp3", "first art", PictureKind::Cover);
    // The address differs although the bytes are equal and the first picture is still held by this
    // test.
    EXPECT_NE(again, first);
    EXPECT_EQ(NameOf(again), "first art");
}

TEST_F(AlbumCoversTest, AProjectShowsAnEmbeddedCoverAgain) {
    Make("Album/song.mp3", TaggedMp3(PictureFrame("front art", 3)));
    AlbumList albums;
    albums.AlbumDirs.push_back(Root() + "Album/");
    // Filled in by hand with a cover path but no Cover, so the picture in the loaded project can
    // only come from the MP3 that the path names.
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
    // Loading a project leaves the embedded cover undecoded; NameOf below is what first draws it.
    EXPECT_TRUE(loader.decodedBytes.empty());
    EXPECT_EQ(NameOf(loaded->albums.Tracks[0][0].Cover), "front art");
    EXPECT_EQ(loaded->albums.Tracks[0][0].CoverPath, Root() + "Album/song.mp3");
}

TEST_F(AlbumCoversTest, ALoadWithTodaysRulesFindsTheUsualCoversAndClassicDoesNot) {
    Make("Album/01 One.mp3", TaggedMp3(""));
    Make("Album/folder.JPG");
    // The disc folder has no picture of its own, so the cover must come from "Discs/" above it.
    // The lower-case and upper-case spellings of the cover files must be kept in the paths.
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

TEST_F(AlbumCoversTest, ALoadDecodesOnlyTheFirstAlbumsEmbeddedCoverTheOthersWhenDrawn) {
    Make("A/01 One.mp3", TaggedMp3(PictureFrame("first art", 3)));
    Make("B/01 One.mp3", TaggedMp3(PictureFrame("shop art", 3)));
    Make("B/02 Two.mp3", TaggedMp3(PictureFrame("shop art", 3)));
    Make("B/03 Three.mp3", TaggedMp3(""));
    const auto albums = album::LoadCollection(Root(), loader, {}, CollectionRules::Today);
    ASSERT_TRUE(albums);
    // The first page shows the first album's cover as soon as the load ends.
    EXPECT_EQ(loader.decodedBytes, std::vector<std::string>{"first art"});
    const std::vector<TrackRecord>& titles = albums->Tracks.at(1);
    ASSERT_EQ(titles.size(), 3u);
    EXPECT_EQ(titles[0].CoverPath, Root() + "B/01 One.mp3");
    EXPECT_EQ(NameOf(titles[0].Cover), "shop art");
    EXPECT_EQ(titles[0].Cover->Decoded(), titles[1].Cover->Decoded());
    // A title without a picture gets none, even though the others of its album have one.
    EXPECT_EQ(titles[2].Cover, nullptr);
    EXPECT_EQ(NameOf(albums->Tracks.at(0).at(0).Cover), "first art");
    // The first cover was drawn again just above without a second decode, and the two titles
    // sharing "shop art" needed one between them.
    EXPECT_EQ(loader.decodedBytes, (std::vector<std::string>{"first art", "shop art"}));
}

TEST_F(AlbumCoversTest, ADamagedCoverIsReportedWithTheLoadOrLaterOnTheConsole) {
    Make("A/01 One.mp3", TaggedMp3(PictureFrame(kBroken, 3)));
    // These bytes must differ from those of the first album; equal ones would be taken for the
    // same picture, whose failure has already been reported.
    Make("B/01 One.mp3", TaggedMp3(PictureFrame(kBroken + " too", 3)));
    Make("B/02 Two.mp3", TaggedMp3(PictureFrame(kBroken + " too", 3)));
    // The loader must know the second kind of broken bytes before anything can decode them.
    loader.broken.push_back(kBroken + " too");
    std::vector<std::string> loadReports;
    album::LoadCallbacks callbacks;
    callbacks.pictureError = [&](const std::string& message) { loadReports.push_back(message); };
    const auto albums = album::LoadCollection(Root(), loader, callbacks, CollectionRules::Today);
    ASSERT_TRUE(albums);
    // The first album's cover, decoded during the load, among the load's messages.
    EXPECT_EQ(loadReports,
              std::vector<std::string>{"cannot decode the picture in " + Root() + "A/01 One.mp3"});
    EXPECT_EQ(albums->Tracks.at(0).at(0).Cover->Decoded(), nullptr);
    // The load's report function may be gone by the time a later title is drawn.
    testing::internal::CaptureStderr();
    // Both titles hold the same bytes, so drawing the two writes a single line, which names the
    // first of their files.
    EXPECT_EQ(albums->Tracks.at(1).at(0).Cover->Decoded(), nullptr);
    EXPECT_EQ(albums->Tracks.at(1).at(1).Cover->Decoded(), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "cannot decode the picture in " + Root() + "B/01 One.mp3\n");
    // The late failure went to the console only; the load's own list has not grown.
    EXPECT_EQ(loadReports.size(), 1u);
}

TEST_F(AlbumCoversTest, EmbeddedCoversDecodedBeforeTheirFilesMoveAreKept) {
    Make("Album/01 One.mp3", TaggedMp3(PictureFrame("one", 3)));
    Make("Album/02 Two.mp3", TaggedMp3(PictureFrame("two", 3)));
    const auto albums = album::LoadCollection(Root(), loader, {}, CollectionRules::Today);
    ASSERT_TRUE(albums);
    const std::vector<TrackRecord>& titles = albums->Tracks.at(0);
    // Must come before the rename: a cover still waiting to be decoded would have to be read from
    // a path that no longer exists.
    album::DecodePicturesNow(*albums);
    fs::rename(dir.File("Album"), dir.File("Moved"));
    // The old paths are gone by now, so the right names prove that the titles kept the pictures
    // decoded above.
    EXPECT_EQ(NameOf(titles.at(0).Cover), "one");
    EXPECT_EQ(NameOf(titles.at(1).Cover), "two");
}

} // namespace

// A title's own pictures are known by its file's name without its extension, whatever its
// format, in any case; a picture elsewhere or of another name is none of them.
TEST(TitlePictures, AreKnownBesideATitleOfAnyFormat) {
    const struct {
        const char* picture;
        const char* title;
        bool background;
        bool cover;
    } cases[] = {
        {"/m/A/!Song.jpg", "/m/A/Song.mp3", true, false},
        {"/m/A/!song.BMP", "/m/A/Song.flac", true, false},
        {"/m/A/Song.jpg", "/m/A/Song.m4a", false, true},
        {"/m/A/0004.cover.jpg", "/m/A/0004.opus", false, true},
        {"/m/B/Song.jpg", "/m/A/Song.flac", false, false},
        {"/m/A/Other.jpg", "/m/A/Song.flac", false, false},
        {"/m/A/Song.jpg", "/m/A/Song.wma", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " beside " + c.title);
        EXPECT_EQ(album::IsTitleBackground(c.picture, c.title), c.background);
        EXPECT_EQ(album::IsTitleCover(c.picture, c.title), c.cover);
    }
}
