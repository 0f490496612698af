// Numbering, removing titles and writing edited texts into the tags.

#include "core/album/AlbumEditing.h"
#include "core/mpgtools/TMPEGAudio.h"
#include "core/tags/Id3v2Tag.h"

#include "support/Mp3Builder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// Positioned reads of the file named in failReadsOf fail with EIO where they reach the
// file's last 128 bytes: a tag on a bad sector. The reader of the analysed files reads with
// pread, and this definition stands in for the C library's in this test program.
namespace {
// Holds the full path as the kernel reports it, since it is compared with the target of a
// descriptor's link. While it is empty all reads pass through, so a test that sets it has to clear
// it again.
std::string failReadsOf;

// Finds the file behind the descriptor through its link in /proc and compares the end of the
// requested range with the start of the last 128 bytes. In a file of 1000 bytes that start is 872:
// 100 bytes read from 772 pass, from 773 they fail. The requested count matters, not what the file
// could still deliver, so a large read that begins well before the tag fails too.
bool FailsRead(int fd, std::size_t count, off_t offset) {
    if (failReadsOf.empty()) {
        return false;
    }
    // readlink writes no terminating zero. The zeroed buffer and the one byte held back from it
    // keep the target a valid C string for the comparison.
    char target[4096] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    struct stat info {};
    // The order matters: the link is compared only once it has been read, and the size is used
    // only after fstat has filled it in. If either call fails, the read goes ahead as usual.
    return ::readlink(link.c_str(), target, sizeof target - 1) > 0 && failReadsOf == target &&
           ::fstat(fd, &info) == 0 && offset + static_cast<off_t>(count) > info.st_size - 128;
}
} // namespace

// It needs C linkage and a place outside the unnamed namespace, or the linker would not take it
// for the library's function.
extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    if (FailsRead(fd, count, offset)) {
        // Callers see an ordinary failed read: -1 as the result, with the reason in errno.
        errno = EIO;
        return -1;
    }
    // The system call is made directly, because calling pread here would only call this function
    // again. On failure syscall sets errno and returns -1 by itself.
    return ::syscall(SYS_pread64, fd, buffer, count, offset);
}

// Code built for 64-bit file offsets may be linked to this name instead, so it goes through the
// same check.
extern "C" ssize_t pread64(int fd, void* buffer, size_t count, off64_t offset) {
    return pread(fd, buffer, count, offset);
}

namespace {

namespace fs = std::filesystem;

// Each title is named by its first place, the album counted from 0 and the track from 1, so it can
// still be recognised after numbers have changed. Sizes {3, 1} give 0.1, 0.2, 0.3 and 1.1 with
// running numbers 1 to 4, while the track number starts at 1 again in album 1.
AlbumList Collection(const std::vector<int>& sizes) {
    AlbumList albums;
    int number = 0;
    for (std::size_t a = 0; a < sizes.size(); ++a) {
        // Folders and track lists are parallel, one entry each per album, and must grow together.
        albums.AlbumDirs.push_back("/music/" + std::to_string(a) + "/");
        albums.Tracks.emplace_back();
        for (int t = 1; t <= sizes[a]; ++t) {
            TrackRecord record;
            record.RunningNumber = ++number;
            record.TrackNo = t;
            record.Title = std::to_string(a) + "." + std::to_string(t);
            albums.Tracks.back().push_back(record);
        }
    }
    return albums;
}

// Album by album, the titles and their two numbers.
std::vector<std::string> Shape(const AlbumList& albums) {
    std::vector<std::string> shape;
    for (const std::vector<TrackRecord>& tracks : albums.Tracks) {
        std::string line;
        for (const TrackRecord& r : tracks) {
            // An entry reads "0.3#2/2 ": title, running number, track number. The space after the
            // last title stays, so expected texts end with one too.
            line += r.Title + "#" + std::to_string(r.RunningNumber) + "/" +
                    std::to_string(r.TrackNo) + " ";
        }
        // An album without titles adds an empty line, so one left behind by a deletion would show
        // up in the comparison.
        shape.push_back(line);
    }
    return shape;
}

TEST(AlbumEditing, DecimalNumbersAsTyped) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    for (const Case& c :
         {Case{"101", true, 101}, Case{"-3", true, -3}, Case{"0", true, 0}, Case{"", false, 0},
          Case{" 1", false, 0}, Case{"1 ", false, 0}, Case{"+1", false, 0}, Case{"12a", false, 0},
          Case{"1.5", false, 0}, Case{"99999999999", false, 0}}) {
        // Starts at 0 for each case, so a number left by the case before cannot pass for a result.
        // A refused text has to leave 0 here, which only the return value tells apart from a typed
        // "0".
        int value = 0;
        EXPECT_EQ(album::ParseDecimal(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(AlbumEditing, StartNumberRunsOnAcrossAlbums) {
    AlbumList albums = Collection({10, 12});
    // The second album is the current one, yet numbering has to begin with the first: 101 to 110
    // for its ten titles, then 111 to 122.
    albums.CurrentAlbum = 1;
    ASSERT_TRUE(album::SetStartNumber(albums, 101));
    EXPECT_EQ(albums.Tracks[0].front().RunningNumber, 101);
    EXPECT_EQ(albums.Tracks[0].back().RunningNumber, 110);
    EXPECT_EQ(albums.Tracks[1].front().RunningNumber, 111);
    EXPECT_EQ(albums.Tracks[1].back().RunningNumber, 122);
}

// The 22 titles of albums of 10 and 12: the last one must stay within 32 bits, and every
// record numbered stores as one that reads back.
TEST(AlbumEditing, StartNumbersTheLastTitleCannotTake) {
    constexpr int kMax = std::numeric_limits<std::int32_t>::max();
    struct Case {
        int start;
        bool taken;
    };
    // The last title gets start + 21. From kMax - 21 that is exactly kMax, which still fits; from
    // kMax - 20 it would be one more, so the start is refused, as are negative ones.
    for (const Case& c : {Case{0, true}, Case{kMax - 21, true}, Case{kMax - 20, false},
                          Case{kMax, false}, Case{-1, false}}) {
        SCOPED_TRACE(c.start);
        AlbumList albums = Collection({10, 12});
        const std::vector<std::string> before = Shape(albums);
        ASSERT_EQ(album::SetStartNumber(albums, c.start), c.taken);
        if (!c.taken) {
            // A refusal must come before the first number is changed, not halfway through the
            // albums.
            EXPECT_EQ(Shape(albums), before);
            continue;
        }
        EXPECT_EQ(albums.Tracks[1].back().RunningNumber, c.start + 21);
        for (const std::vector<TrackRecord>& tracks : albums.Tracks) {
            for (const TrackRecord& record : tracks) {
                // A round trip through the stored form, whose reader checks the record, shows that
                // the numbers up to the limit are accepted there as well.
                const TrackBytes bytes = SerializeTrack(record);
                std::string problem;
                const std::optional<TrackRecord> stored =
                    DeserializeCheckedTrack(std::string_view(bytes.data(), bytes.size()), problem);
                ASSERT_TRUE(stored.has_value()) << problem;
                EXPECT_EQ(stored->RunningNumber, record.RunningNumber);
            }
        }
    }

    // With no titles there is no last number to overflow, so even the highest start is taken.
    AlbumList none;
    EXPECT_TRUE(album::SetStartNumber(none, kMax)) << "no title to carry past the limit";
}

TEST(AlbumEditing, DeletingATitle) {
    struct Case {
        const char* what;
        std::vector<int> sizes;
        int album;
        int track;
        std::vector<std::string> shape;
        int current;
    };
    // The titles in the expected shapes keep their old names, which shows which ones moved up. In
    // the second case the current album stays 0 but now means the former album 1; in the third,
    // index 1 no longer exists and falls back to 0. With nothing left it is 0 as well.
    const Case cases[] = {
        {"a middle title", {3, 1}, 0, 1, {"0.1#1/1 0.3#2/2 ", "1.1#3/1 "}, 0},
        {"the only title of an album: the next album follows",
         {1, 2, 1},
         0,
         0,
         {"1.1#1/1 1.2#2/2 ", "2.1#3/1 "},
         0},
        {"the only title of the last album: the new last album",
         {2, 1},
         1,
         0,
         {"0.1#1/1 0.2#2/2 "},
         0},
        {"the last title of all", {1}, 0, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AlbumList albums = Collection(c.sizes);
        // For sizes {3, 1} the titles carry 50 to 53 before the deletion and must carry 1 to 3
        // after it.
        album::SetStartNumber(albums, 50); // deleting numbers from 1 again
        albums.CurrentAlbum = c.album;
        album::DeleteTrack(albums, c.album, c.track);
        EXPECT_EQ(Shape(albums), c.shape);
        EXPECT_EQ(albums.CurrentAlbum, c.current);
        // The folder of an emptied album has to go together with its track list, or later albums
        // would be paired with the wrong folders.
        EXPECT_EQ(albums.AlbumDirs.size(), albums.Tracks.size());
    }
}

constexpr album::CollectionRules kClassic = album::CollectionRules::Classic;

class TagWrite : public ::testing::Test {
protected:
    // Audio of three frames; with or without a tag at the end.
    std::string Audio() const { return Mp3Builder().Frames(Mpeg1Layer3(), 3).Bytes(); }

    // Folder and file name are all that is filled in: the write finds its file by them and takes
    // the tag's other fields from the file, not from the record. The folder ends with a slash.
    TrackRecord Record(const std::string& name) const {
        TrackRecord record;
        record.AlbumDir = dir.Path().string() + "/";
        record.FileName = name;
        return record;
    }

    // Analyses the file anew from the disk, so a test sees what was really written.
    TMPEGAudio Read(const std::string& name) const {
        TMPEGAudio audio;
        audio.SetFileName(dir.File(name));
        return audio;
    }

    TempDir dir;
};

TEST_F(TagWrite, OneFieldChangesAndTheAudioStaysByteForByte) {
    const std::string audio = Audio();
    dir.Write("tagged.mp3", audio + Id3v1Block("Old", "Artist", "Album", "1999", "", 4, 7));
    dir.Write("untagged.mp3", audio);
    std::string error;

    ASSERT_TRUE(album::WriteTagText(Record("tagged.mp3"), album::TagField::Title,
                                    "A title of forty characters, far too long", kClassic, error))
        << error;
    const TMPEGAudio tagged = Read("tagged.mp3");
    // An ID3v1 title field holds 30 bytes, so the text ends after the "f" of "far".
    EXPECT_EQ(tagged.Title(), "A title of forty characters, f");
    EXPECT_EQ(tagged.Artist(), "Artist");
    EXPECT_EQ(tagged.Album(), "Album");
    const std::string bytes = ReadFileBytes(dir.File("tagged.mp3"));
    // The old tag is replaced where it stands; a second one behind it would make the file 256
    // bytes longer than the audio.
    EXPECT_EQ(bytes.size(), audio.size() + 128);
    EXPECT_EQ(bytes.substr(0, audio.size()), audio);

    ASSERT_TRUE(album::WriteTagText(Record("untagged.mp3"), album::TagField::Artist, "Chor Élan",
                                    kClassic, error))
        << error;
    EXPECT_EQ(Read("untagged.mp3").Artist(), "Chor Élan");
    EXPECT_EQ(ReadFileBytes(dir.File("untagged.mp3")).substr(0, audio.size()), audio);
}

TEST_F(TagWrite, AFileThatCannotBeWrittenIsNamed) {
    std::string error;
    EXPECT_FALSE(
        album::WriteTagText(Record("gone.mp3"), album::TagField::Album, "x", kClassic, error));
    EXPECT_NE(error.find(dir.File("gone.mp3")), std::string::npos) << error;

    const std::string audio = Audio();
    const std::string path = dir.Write("locked.mp3", audio);
    // The other user needs to get through the folder to the file, so that the refusal comes from
    // the file's own permissions.
    fs::permissions(dir.Path(), fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    fs::permissions(path, fs::perms::owner_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // The check runs in a child process, because the change of user must not reach the tests that
    // follow, and a superuser would be allowed to write in spite of the permissions. The child
    // reports by its exit code: 0 only if the write failed and the message names the file. _Exit
    // ends it without running destructors, which belong to the parent.
    EXPECT_EXIT(
        {
            BecomeOrdinaryUser();
            std::string failure;
            const bool written = album::WriteTagText(Record("locked.mp3"), album::TagField::Title,
                                                     "x", kClassic, failure);
            std::_Exit(!written && failure.find(path) != std::string::npos ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFileBytes(path), audio);
}

// Writing one field keeps every other field of the tag the file has, also when its frames
// were not accepted; a file whose end cannot be read as a tag is refused and left alone.
TEST_F(TagWrite, TheOtherFieldsAreKeptWhateverTheAudioBeforeTheTag) {
    // An MPEG frame starts with a run of set bits, so zeros can never be taken for one.
    const std::string zeros(5000, '\0');
    const std::string badTag = Id3v1Block("Bad Title", "", "Bad Album", "1987", "A comment", 9, 42);
    struct Case {
        const char* what;
        std::string bytes;
        std::string after; // empty: refused, the file unchanged
    };
    // Where no tag existed, the fields not written get the values of an absent tag: "[notag]", a
    // year of four spaces, and 0 and 255 for the two numbers. The refused cases are files shorter
    // than a tag's 128 bytes or with nothing in front of it.
    const Case cases[] = {
        {"no accepted frame, a tag", zeros + badTag,
         zeros + Id3v1Block("Bad Title", "Neue Band", "Bad Album", "1987", "A comment", 9, 42)},
        {"audio, a tag", Audio() + badTag,
         Audio() + Id3v1Block("Bad Title", "Neue Band", "Bad Album", "1987", "A comment", 9, 42)},
        {"no accepted frame, no tag: one is appended", zeros,
         zeros + Id3v1Block("[notag]", "Neue Band", "[notag]", "    ", "[notag]", 0, 255)},
        {"a tag cut short", badTag.substr(0, 100), ""},
        {"a tag and nothing before it", badTag, ""},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.Write("song.mp3", c.bytes);
        std::string error;
        const bool written = album::WriteTagText(Record("song.mp3"), album::TagField::Artist,
                                                 "Neue Band", kClassic, error);
        EXPECT_EQ(written, !c.after.empty()) << error;
        EXPECT_EQ(ReadFileBytes(path), c.after.empty() ? c.bytes : c.after);
        if (!written) {
            // rfind from position 0 matches only at the very start, so the message has to begin
            // with the path and not just contain it.
            EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
        }
    }
}

TEST_F(TagWrite, ATagThatCannotBeReadIsNotWrittenOver) {
    // Enough audio that the reads of the frames stay clear of the tag's bytes.
    const std::string bytes = Mp3Builder().Frames(Mpeg1Layer3(), 14).Bytes() +
                              Id3v1Block("Title", "Artist", "Album", "1987", "", 9, 42);
    const std::string path = dir.Write("bad sector.mp3", bytes);
    // Set only once the file is written, and cleared right after the call, before any check, so
    // the failing reads are confined to the write under test.
    failReadsOf = path;
    std::string error;
    const bool written = album::WriteTagText(Record("bad sector.mp3"), album::TagField::Album,
                                             "New", kClassic, error);
    failReadsOf.clear();
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadFileBytes(path), bytes);
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    // The system's own text for the error has to reach the message, so errno must not be lost
    // between the failed read and the report.
    EXPECT_NE(error.find(std::strerror(EIO)), std::string::npos) << error;
}

// With today's rules the text goes into every tag the file has, whole in ID3v2, and the
// caller learns when ID3v1 could hold it only shortened; the classic write never says so.
TEST_F(TagWrite, TodaysRulesWriteEveryTagAndTellWhatID3v1Cut) {
    // The ID3v2 tag put in front holds 200 zero bytes, which is padding without a frame, so the
    // title has to be added there as a new frame.
    const std::string audio = Audio();
    const std::string path =
        dir.Write("song.mp3", Mp3Builder().Id3v2(std::string(200, '\0')).Bytes() + audio +
                                  Id3v1Block("Old", "", "", "", "", 0, 0));
    std::string error;
    bool shortened = false;
    ASSERT_TRUE(album::WriteTagText(Record("song.mp3"), album::TagField::Title, "夜に駆ける",
                                    album::CollectionRules::Today, error, &shortened))
        << error;
    EXPECT_TRUE(shortened);
    const std::string bytes = ReadFileBytes(path);
    EXPECT_NE(bytes.find("\xE5\xA4\x9C\xE3\x81\xAB"), std::string::npos); // UTF-8 in ID3v2.4
    // ID3v1 has no letters for these five characters, so each becomes one question mark. That
    // counts as shortened, although the length would have fitted.
    EXPECT_EQ(bytes.substr(bytes.size() - 128), Id3v1Block("?????", "", "", "", "", 0, 0));

    ASSERT_TRUE(album::WriteTagText(Record("song.mp3"), album::TagField::Title, "Kurz",
                                    album::CollectionRules::Today, error, &shortened));
    // The flag still holds true from the write before, so a write that fits has to reset it.
    EXPECT_FALSE(shortened);

    // Set to true beforehand, because otherwise a classic write that leaves the flag alone would
    // pass unnoticed.
    shortened = true;
    ASSERT_TRUE(album::WriteTagText(Record("song.mp3"), album::TagField::Title, "夜に駆ける",
                                    kClassic, error, &shortened));
    EXPECT_FALSE(shortened);

    EXPECT_FALSE(album::WriteTagText(Record("gone.mp3"), album::TagField::Title, "x",
                                     album::CollectionRules::Today, error, &shortened));
    EXPECT_EQ(error.rfind(dir.File("gone.mp3") + ": ", 0), 0u) << error;
}

// Only ID3v2 holds an album artist: it is written there by either rules, and the ID3v1 tag
// keeps its bytes.
TEST_F(TagWrite, TheAlbumArtistIsWrittenIntoId3v2ByEitherRules) {
    const std::string id3v1 = Id3v1Block("Old", "Artist", "Album", "1999", "", 4, 7);
    for (const album::CollectionRules rules : {kClassic, album::CollectionRules::Today}) {
        SCOPED_TRACE(static_cast<int>(rules));
        // Written anew for each of the rules, so both start from a file without an ID3v2 tag and
        // have to create one.
        const std::string path = dir.Write("song.mp3", Audio() + id3v1);
        std::string error;
        ASSERT_TRUE(album::WriteTagText(Record("song.mp3"), album::TagField::AlbumArtist,
                                        "Various Artists", rules, error))
            << error;
        EXPECT_EQ(tags::ReadId3v2(path, false).albumArtist, "Various Artists");
        const std::string bytes = ReadFileBytes(path);
        // The tag is measured from the end of the file, since a new ID3v2 tag in front moves
        // everything behind it.
        EXPECT_EQ(bytes.substr(bytes.size() - 128), id3v1);
    }
}

} // namespace
