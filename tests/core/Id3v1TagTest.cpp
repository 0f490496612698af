/*
 * Tests reading, writing and removing the 128-byte ID3v1 tag at the end of an MP3 file. Most tests
 * pass audio bytes, with or without a tag block, to the fixture's Analyse, change texts through
 * the shared audio object and compare the file's bytes afterwards. WriteTag stores what audio.Data
 * holds and then reloads the file, so getters called after it show what was really stored. Texts
 * are UTF-8 in memory and one byte per character in the file, with the euro sign as 0x80.
 */
#include "core/mpgtools/Id3v1Tag.h"

#include "support/AudioFixture.h"
#include "support/Mp3Builder.h"

#include <cerrno>
#include <filesystem>
#include <stdexcept>

#include <sys/stat.h>

namespace {

const FrameHeader k128 = Mpeg1Layer3(9, 0, 0);

// Audio of two frames with recognisable body bytes, so a lost audio byte shows.
std::string Audio() {
    // 417 is the length of an unpadded Layer III frame at 128 kbit/s and 44.1 kHz: 144 * 128000 /
    // 44100, rounded down.
    return Mp3Builder().Frame(k128, 417, 'a').Frame(k128, 417, 'b').Bytes();
}

// Needs at least count bytes; with fewer the subtraction wraps round and substr throws
// std::out_of_range.
std::string LastBytes(const std::string& bytes, std::size_t count) {
    return bytes.substr(bytes.size() - count);
}

TEST(TrimTagText, CutsAtTheFirstNulAndDropsTrailingBlanks) {
    struct Case {
        std::string raw;
        std::string trimmed;
    };
    // Texts with a NUL inside need an explicit length, or the string would end at the NUL. The cut
    // comes before the trimming: "Song \0old text" becomes "Song " and then "Song". Leading and
    // inner blanks stay.
    const Case cases[] = {
        {std::string("Song\0\0\0", 7), "Song"},
        {"Song   ", "Song"},
        {std::string("Song \0old text", 14), "Song"},
        {std::string("  two  words \0", 14), "  two  words"},
        {std::string("\0Song", 5), ""},
        {"      ", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mpgtools::TrimTagText(c.raw), c.trimmed) << c.trimmed;
    }
}

using Id3v1Tag = AudioFixture;

TEST_F(Id3v1Tag, ReadsAnId3v11Tag) {
    // The album literal is split because an e right after \xDF would be read as one more hex
    // digit.
    ASSERT_EQ(Analyse(Audio() + Id3v1Block("Caf\xE9", "M\xFCller",
                                           "Gr\xFC\xDF"
                                           "e",
                                           "1999", "Nice", 7, 17)),
              0);
    EXPECT_TRUE(audio.IsTagged());
    EXPECT_EQ(audio.Title(), "Café");
    EXPECT_EQ(audio.Artist(), "Müller");
    EXPECT_EQ(audio.Album(), "Grüße");
    EXPECT_EQ(audio.Data.Year, "1999");
    EXPECT_EQ(audio.Data.Comment, "Nice");
    EXPECT_EQ(audio.Data.Track, 7);
    EXPECT_EQ(audio.Data.Genre, 17);
}

TEST_F(Id3v1Tag, ThirtyCharacterCommentIsKeptAndItsLastByteIsTheTrack) {
    const std::string comment = "abcdefghijklmnopqrstuvwxyz0123";
    ASSERT_EQ(Analyse(Audio() + Id3v1Block("t", "a", "b", "2000", comment, -1, 1)), 0);
    EXPECT_EQ(audio.Data.Comment, comment);
    // The track is the last byte of the comment field, so the thirtieth character, '3', appears
    // both in the comment and as the track number.
    EXPECT_EQ(audio.Data.Track, '3');

    const std::string before = ReadFileBytes(path);
    ASSERT_EQ(audio.WriteTag(), 0);
    // Writing must put the same byte back and not shorten the comment to make room for a track.
    EXPECT_EQ(ReadFileBytes(path), before);
}

TEST_F(Id3v1Tag, BlankPaddedFieldsAreTrimmedAndWrittenBackWithNuls) {
    ASSERT_EQ(Analyse(Audio() + Id3v1Block("Title     ", "Artist    ", "", "2001", "", 0, 5)), 0);
    EXPECT_EQ(audio.Title(), "Title");
    EXPECT_EQ(audio.Artist(), "Artist");
    EXPECT_EQ(audio.Album(), "");
    ASSERT_EQ(audio.WriteTag(), 0);
    const std::string tag = LastBytes(ReadFileBytes(path), 128);
    // The title field starts after the three bytes "TAG" and is 30 bytes long: five letters and 25
    // NULs, where the file had blanks before.
    EXPECT_EQ(tag.substr(3, 30), std::string("Title") + std::string(25, '\0'));
}

TEST_F(Id3v1Tag, NulYearIsKeptAndWrittenBackUnchanged) {
    ASSERT_EQ(Analyse(Audio() + Id3v1Block("t", "a", "b", std::string(4, '\0'), "c", 1, 2)), 0);
    // Unlike the other texts, the year is not cut at its first NUL; all four bytes are kept.
    EXPECT_EQ(audio.Data.Year, std::string(4, '\0'));
    audio.SetTitle("new");
    ASSERT_EQ(audio.WriteTag(), 0);
    // The year follows "TAG" and three fields of 30 bytes: 3 + 3 * 30 = 93.
    EXPECT_EQ(LastBytes(ReadFileBytes(path), 128).substr(93, 4), std::string(4, '\0'));
}

TEST_F(Id3v1Tag, TaggedFileWithBlankArtistGivesAnEmptyArtist) {
    ASSERT_EQ(Analyse(Audio() + Id3v1Block("t", "", "b", "2000", "", 0, 0)), 0);
    // "Unknown Artist" is kept for untagged files; a tag with a blank artist shows as blank.
    EXPECT_EQ(audio.Artist(), "");
}

TEST_F(Id3v1Tag, UntaggedFileShowsUnknownTextsAndItsName) {
    ASSERT_EQ(Analyse(Audio(), "Ein sehr langer Dateiname für den Test.mp3"), 0);
    EXPECT_FALSE(audio.IsTagged());
    // The getters show a placeholder while Data.Title holds the file name, and it is Data that a
    // later WriteTag stores.
    EXPECT_EQ(audio.Title(), "Unknown Title");
    EXPECT_EQ(audio.Artist(), "Unknown Artist");
    EXPECT_EQ(audio.Album(), "[notag]");
    // The limit counts characters and not bytes: with the two-byte ü this text is 31 bytes long.
    EXPECT_EQ(audio.Data.Title, "Ein sehr langer Dateiname für "); // 30 characters
    EXPECT_EQ(audio.Data.Comment, "[notag]");
    EXPECT_EQ(audio.Data.Year, "    ");
}

TEST_F(Id3v1Tag, WritingATitleToAnUntaggedFileWritesTheResetTexts) {
    ASSERT_EQ(Analyse(Audio()), 0);
    audio.SetTitle("Grüße € 日本");
    ASSERT_EQ(audio.WriteTag(), 0);

    const std::string bytes = ReadFileBytes(path);
    EXPECT_EQ(bytes.substr(0, Audio().size()), Audio());
    // The euro sign has a one-byte code, but the two Japanese characters have none and become '?'.
    // The fields not set get the reset values, among them genre 255.
    EXPECT_EQ(LastBytes(bytes, 128), Id3v1Block("Gr\xFC\xDF"
                                                "e \x80 ??",
                                                "[notag]", "[notag]", "    ", "[notag]", 0, 255));
    EXPECT_TRUE(audio.IsTagged());
    // The lost characters show here because the title comes from the reloaded file and not from
    // what SetTitle was given.
    EXPECT_EQ(audio.Title(), "Grüße € ??");
}

TEST_F(Id3v1Tag, WritingTheArtistOfAnUntaggedFileWritesTheFileNameAsTitle) {
    ASSERT_EQ(Analyse(Audio(), "A file name of more than thirty characters.mp3"), 0);
    audio.SetArtist("Someone");
    ASSERT_EQ(audio.WriteTag(), 0);
    // Before the write Title() would have shown the placeholder; now the file name, cut to 30
    // characters, is a real title.
    EXPECT_EQ(audio.Title(), "A file name of more than thirt");
    EXPECT_EQ(audio.Artist(), "Someone");
}

TEST_F(Id3v1Tag, WritingReplacesAnExistingTagInPlace) {
    ASSERT_EQ(Analyse(Audio() + Id3v1Block("old", "old", "old", "1990", "old", 3, 9)), 0);
    audio.SetAlbum("New album");
    ASSERT_EQ(audio.WriteTag(), 0);
    const std::string bytes = ReadFileBytes(path);
    // A second tag appended after the old one would make this 256 bytes more than the audio.
    EXPECT_EQ(bytes.size(), Audio().size() + 128);
    EXPECT_EQ(bytes.substr(0, Audio().size()), Audio());
    EXPECT_EQ(LastBytes(bytes, 128), Id3v1Block("old", "old", "New album", "1990", "old", 3, 9));
}

TEST_F(Id3v1Tag, ThirtyCharacterTextsFillTheirFieldsAndLongerOnesAreCut) {
    ASSERT_EQ(Analyse(Audio()), 0);
    audio.SetTitle(std::string(20, 'x') + "éééééééééééééééééééé"); // 40 characters
    // 20 x and 10 é are 30 characters, though 40 bytes in UTF-8; in the file they take exactly 30
    // bytes.
    EXPECT_EQ(audio.Data.Title, std::string(20, 'x') + "éééééééééé");
    ASSERT_EQ(audio.WriteTag(), 0);
    const std::string tag = LastBytes(ReadFileBytes(path), 128);
    EXPECT_EQ(tag.substr(3, 30), std::string(20, 'x') + std::string(10, '\xE9'));
    // A full title has no closing NUL, so the artist field at 3 + 30 = 33 must still start with
    // its own text.
    EXPECT_EQ(tag.substr(33, 7), std::string("[notag]"));
}

TEST_F(Id3v1Tag, RemoveTagCutsTheTagOffAndNothingElse) {
    ASSERT_EQ(Analyse(Audio() + Id3v1Block("t", "a", "b", "2000", "c", 1, 2)), 0);
    ASSERT_EQ(audio.RemoveTag(), 0);
    EXPECT_EQ(ReadFileBytes(path), Audio());
    EXPECT_FALSE(audio.IsTagged());
    // No tag: nothing to cut.
    ASSERT_EQ(audio.RemoveTag(), 0);
    EXPECT_EQ(ReadFileBytes(path), Audio());
}

TEST_F(Id3v1Tag, AFileOfExactly128BytesIsNeverTagged) {
    const std::string block = Id3v1Block("t", "a", "b", "2000", "c", 1, 2);
    EXPECT_NE(Analyse(block), 0); // no frame in it either
    EXPECT_FALSE(audio.IsTagged());
    EXPECT_EQ(audio.Data.Title, "[notag]");
    // Removing must do nothing here; cutting 128 bytes off would leave an empty file.
    EXPECT_EQ(audio.RemoveTag(), 0);
    EXPECT_EQ(ReadFileBytes(path), block);
}

TEST_F(Id3v1Tag, MissingFileGivesMinusOneAndCreatesNothing) {
    // Set directly, without Analyse, as there is no file to analyse.
    audio.Data.FileName = dir.File("gone.mp3");
    EXPECT_EQ(audio.WriteTag(), -1);
    EXPECT_EQ(audio.RemoveTag(), -1);
    EXPECT_FALSE(std::filesystem::exists(dir.File("gone.mp3")));
}

TEST_F(Id3v1Tag, ReadOnlyFileGivesTheSystemErrorAndStaysUnchanged) {
    const std::string bytes = Audio() + Id3v1Block("t", "a", "b", "2000", "c", 1, 2);
    ASSERT_EQ(Analyse(bytes), 0);
    // Write permission is taken away only after the analysis; the directory is opened up so that
    // another user can still reach the file.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    audio.SetTitle("changed");
    // The statement runs in a child process, so giving up root's rights, which would override the
    // file mode, does not affect later tests. Exit code 0 stands for three results: both calls
    // return EACCES, and the failed write has reloaded the old title "t". Anything else exits with
    // 91.
    EXPECT_EXIT(
        {
            BecomeOrdinaryUser();
            const int write = audio.WriteTag();
            const bool reloaded = audio.Title() == "t";
            const int remove = audio.RemoveTag();
            std::_Exit(write == EACCES && remove == EACCES && reloaded ? 0 : 91);
        },
        ::testing::ExitedWithCode(0), "");
    // The child worked on the same file on disk, so the parent can check here that nothing was
    // changed.
    EXPECT_EQ(ReadFileBytes(path), bytes);
}

TEST_F(Id3v1Tag, TagIsWrittenEvenWhenTheFileHoldsNoFrame) {
    Analyse(std::string(1000, '\0'));
    // Drops the calls made by Analyse, so that only those of WriteTag are counted.
    handlerCalls.clear();
    audio.SetTitle("x");
    EXPECT_EQ(audio.WriteTag(), 0);
    EXPECT_EQ(handlerCalls.size(), 1u); // the reload reports the file once more
    EXPECT_EQ(LastBytes(ReadFileBytes(path), 128).substr(0, 4), "TAGx");
}

// ReadTag reads the tag at the end whatever the frame analysis made of the file; a file no
// longer than a tag cannot end in one and is refused rather than taken as untagged.
TEST_F(Id3v1Tag, ReadTagFindsTheTagBehindFramesThatWereNotAccepted) {
    const std::string tag = Id3v1Block("Bad Title", "", "Bad Album", "1987", "Note", 9, 42);
    // 5000 zero bytes hold no frame, so the analysis fails and leaves the tag unread until ReadTag
    // is called.
    EXPECT_NE(Analyse(std::string(5000, '\0') + tag), 0);
    ASSERT_FALSE(audio.IsTagged());
    ASSERT_EQ(audio.ReadTag(), 0);
    EXPECT_TRUE(audio.IsTagged());
    EXPECT_EQ(audio.Title(), "Bad Title");
    EXPECT_EQ(audio.Album(), "Bad Album");
    EXPECT_EQ(audio.Data.Year, "1987");
    EXPECT_EQ(audio.Data.Comment, "Note");
    EXPECT_EQ(audio.Data.Track, 9);
    EXPECT_EQ(audio.Data.Genre, 42);

    // No tag: the texts stay as the analysis left them.
    ASSERT_EQ(Analyse(Audio(), "untagged.mp3"), 0);
    ASSERT_EQ(audio.ReadTag(), 0);
    EXPECT_FALSE(audio.IsTagged());
    EXPECT_EQ(audio.Data.Title, "untagged.mp3");

    // Sizes 128, 100 and 0: a file that is exactly one tag long is refused too. Analyse's result
    // does not matter here.
    for (const std::string& bytes : {tag, tag.substr(0, 100), std::string()}) {
        Analyse(bytes);
        EXPECT_THROW(audio.ReadTag(), std::runtime_error) << bytes.size();
    }
    audio.Data.FileName = dir.File("gone.mp3");
    // A missing file is reported by the return value, while a file that is too short throws.
    EXPECT_EQ(audio.ReadTag(), -1);
}

} // namespace
