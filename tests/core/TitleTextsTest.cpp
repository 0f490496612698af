// The texts a title shows when today's files are read: the ID3v2 tag's, else the ID3v1 tag's,
// else what the names make plain, never a placeholder.

#include "core/album/TitleTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each row is turned into the two tag structures a file could yield, and TitleTexts must then
// settle title, artist and album separately. One title can therefore mix sources: an ID3v2 title
// "Song" with empty ID3v2 artist and album still takes "Band" and "Album" from ID3v1.
TEST(TitleTexts, TakeEachTextFromTheBestPlaceThatHoldsIt) {
    struct Case {
        const char* what;
        std::string v2Title, v2Artist, v2Album; // the ID3v2 tag's texts; all empty: no tag
        // Kept apart from the texts because a tag can exist and still hold nothing usable, as in
        // the row whose ID3v1 title is two blanks.
        bool v1;                                // the file has an ID3v1 tag
        std::string v1Title, v1Artist, v1Album;
        std::string albumDir, albumSubDir, baseName;
        // Rows give three values in the order title, artist, album; the other members are not
        // compared in this test.
        album::TitleNames expected;
    };
    const std::string root = "/m/";
    // Without tags the names decide: "Band/Record/" gives artist and album, while the single
    // folder "Mix/" gives only the album unless it contains " - ". With an empty albumSubDir the
    // album comes from albumDir, so "/m/" gives "m".
    const std::vector<Case> cases = {
        {"ID3v2 wins",
         "Sóng",
         "Bänd",
         "Älbum",
         true,
         "v1 title",
         "v1 artist",
         "v1 album",
         root + "A/",
         "A/",
         "01 x",
         {"Sóng", "Bänd", "Älbum"}},
        {"ID3v1 fills what ID3v2 lacks",
         "Song",
         "",
         "",
         true,
         "old",
         "Band",
         "Album",
         root + "A/",
         "A/",
         "01 x",
         {"Song", "Band", "Album"}},
        {"a long ID3v2 text is kept whole",
         std::string(200, 't'),
         "B",
         "C",
         false,
         "",
         "",
         "",
         root + "A/",
         "A/",
         "x",
         {std::string(200, 't'), "B", "C"}},
        {"Artist/Album folders and a numbered file",
         "",
         "",
         "",
         false,
         "",
         "",
         "",
         root + "Band/Record/",
         "Band/Record/",
         "01 - Song",
         {"Song", "Band", "Record"}},
        {"an \"Artist - Album\" folder",
         "",
         "",
         "",
         false,
         "",
         "",
         "",
         root + "Band - Record/",
         "Band - Record/",
         "02. Song",
         {"Song", "Band", "Record"}},
        {"an \"Artist - Title\" file",
         "",
         "",
         "",
         false,
         "",
         "",
         "",
         root + "Mix/",
         "Mix/",
         "03 Band - Song",
         {"Song", "Band", "Mix"}},
        {"nothing plain: Unknown Artist",
         "",
         "",
         "",
         false,
         "",
         "",
         "",
         root + "Mix/",
         "Mix/",
         "Song",
         {"Song", "Unknown Artist", "Mix"}},
        {"the collection's own folder",
         "",
         "",
         "",
         false,
         "",
         "",
         "",
         root,
         "",
         "1999",
         {"1999", "Unknown Artist", "m"}},
        {"ID3v1 blanks count as empty",
         "",
         "",
         "",
         true,
         "  ",
         "Band",
         "",
         root + "Rec/",
         "Rec/",
         "04_Song",
         {"Song", "Band", "Rec"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMPEGAudio audio;
        // Without "TAG" the title holds the file name and the album "[notag]". Neither may reach
        // the result: "Song.mp3" in "Mix/" must give "Song" and "Mix".
        audio.Data.Header = c.v1 ? "TAG" : "";
        audio.Data.Title = c.v1 ? c.v1Title : c.baseName + ".mp3";
        audio.Data.Artist = c.v1Artist;
        audio.Data.Album = c.v1 ? c.v1Album : "[notag]";
        tags::Id3v2Tag tag;
        // Version 0 stands for no ID3v2 tag; a single non-empty text is enough to make it 3.
        tag.version = c.v2Title.empty() && c.v2Artist.empty() && c.v2Album.empty() ? 0 : 3;
        tag.title = c.v2Title;
        tag.artist = c.v2Artist;
        tag.album = c.v2Album;
        const album::TitleNames names =
            album::TitleTexts(audio, tag, c.albumDir, c.albumSubDir, c.baseName);
        EXPECT_EQ(names.title, c.expected.title);
        EXPECT_EQ(names.artist, c.expected.artist);
        EXPECT_EQ(names.album, c.expected.album);
    }
}

TEST(TitleTexts, TheNumbersOfTrackAndDiscFrames) {
    // The number before an optional slash counts, with blanks ignored and the total allowed to be
    // missing, so "3/" gives 3. Anything else malformed gives 0, as does 1000000, one above the
    // largest value accepted here.
    const std::vector<std::pair<std::string, int>> cases = {
        {"3", 3},  {"03", 3},    {"3/12", 3},        {" 3 / 12 ", 3}, {"3/", 3},
        {"0", 0},  {"", 0},      {"A1", 0},          {"3a", 0},       {"3/x", 0},
        {"-3", 0}, {"1/2/3", 0}, {"999999", 999999}, {"1000000", 0},
    };
    for (const auto& [text, number] : cases) {
        EXPECT_EQ(album::TagNumber(text), number) << "'" << text << "'";
    }
    // The title's place and album artist come from the ID3v2 tag alone.
    TMPEGAudio audio;
    audio.Data.Header = "TAG";
    // A track number that differs from the ID3v2 one, so that a fallback to ID3v1 would show up as
    // 7 in either call below.
    audio.Data.Track = 7;
    tags::Id3v2Tag tag;
    tag.version = 4;
    tag.albumArtist = " Various Artists ";
    tag.track = "4/10";
    tag.disc = "2/2";
    album::TitleNames names = album::TitleTexts(audio, tag, "/m/A/", "A/", "x");
    EXPECT_EQ(names.albumArtist, "Various Artists");
    EXPECT_EQ(names.track, 4);
    EXPECT_EQ(names.disc, 2);
    // The same audio with an empty ID3v2 tag: the track must drop to 0, not to the 7 still in the
    // ID3v1 data.
    names = album::TitleTexts(audio, tags::Id3v2Tag{}, "/m/A/", "A/", "x");
    EXPECT_EQ(names.albumArtist, "");
    EXPECT_EQ(names.track, 0);
    EXPECT_EQ(names.disc, 0);
}

TEST(TitleTexts, ALeadingTrackNumberIsNotPartOfTheTitle) {
    // A number goes only when a separator and some title follow it. "2Pac Live" has no separator,
    // "1999" and "01 - " would leave nothing, and the five digits of "12345 Song" are too many for
    // a track number.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"01 - Song", "Song"},  {"01. Song", "Song"},
        {"01 Song", "Song"},    {"1-Song", "Song"},
        {"007_Song", "Song"},   {"2Pac Live", "2Pac Live"},
        {"1999", "1999"},       {"01 - ", "01 - "},
        {"Song 01", "Song 01"}, {"12345 Song", "12345 Song"},
    };
    for (const auto& [name, title] : cases) {
        EXPECT_EQ(album::WithoutTrackNumber(name), title) << name;
    }
}

} // namespace
