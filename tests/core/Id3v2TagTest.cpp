// Reading ID3v2 tags: files tagged by independent taggers (made by
// tests/fixtures/make-id3v2-fixtures.sh), and tags built here byte by byte for what no tagger
// at hand writes: ID3v2.2, unsynchronisation, extended headers, a tag at the end, damage.

#include "core/tags/Id3v2Tag.h"
#include "core/mpgtools/AudioFileReader.h"
#include "support/Mp3Builder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string FixtureDir() {
    const char* dir = std::getenv("LUMORA_ID3V2_FIXTURES");
    return dir != nullptr ? dir : "";
}

std::string Audio() {
    return Mp3Builder().Frames(Mpeg1Layer3(), 4).Bytes();
}

std::string BigEndian(std::size_t value, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return out;
}

std::string SyncSafe(std::size_t value) {
    std::string out;
    for (int i = 3; i >= 0; --i) {
        out += static_cast<char>((value >> (7 * i)) & 0x7F);
    }
    return out;
}

// A frame of an ID3v2.3 or 2.4 tag (2.4 sizes are syncsafe).
std::string Frame(int version, const std::string& id, const std::string& body,
                  char formatFlags = 0) {
    return id + (version == 4 ? SyncSafe(body.size()) : BigEndian(body.size(), 4)) +
           std::string(1, '\0') + formatFlags + body;
}

// A text frame's body in ISO-8859-1.
std::string Latin1(const std::string& text) {
    return std::string(1, '\0') + text;
}

// An APIC body: ISO-8859-1 description, JPEG, the picture type.
std::string Apic(char type, const std::string& picture) {
    return std::string(1, '\0') + "image/jpeg" + std::string(1, '\0') + type + "d" +
           std::string(1, '\0') + picture;
}

std::string Header(int version, char flags, std::size_t bodySize) {
    return std::string("ID3") + static_cast<char>(version) + std::string(1, '\0') + flags +
           SyncSafe(bodySize);
}

// A 0xFF followed by a byte that could start a sync word, or by 0x00, gets a 0x00 between.
std::string Unsynchronise(const std::string& bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out += bytes[i];
        if (static_cast<unsigned char>(bytes[i]) == 0xFF &&
            (i + 1 == bytes.size() || static_cast<unsigned char>(bytes[i + 1]) >= 0xE0 ||
             bytes[i + 1] == '\0')) {
            out += '\0';
        }
    }
    return out;
}

const std::string kJpeg("\xFF\xD8\xFF\xE0jpeg\xFF", 9);

std::string TextFrames(int version, const std::string& title) {
    return Frame(version, "TIT2", Latin1(title)) + Frame(version, "TPE1", Latin1("Artist")) +
           Frame(version, "TALB", Latin1("Album"));
}

// A whole ID3v2.2 tag: three-letter frame names with three-byte sizes, PIC with a format.
std::string Version22Tag() {
    const auto frame = [](const std::string& id, const std::string& body) {
        return id + BigEndian(body.size(), 3) + body;
    };
    const std::string body =
        frame("TT2", Latin1("Title 2.2")) + frame("TP1", Latin1("Artist")) +
        frame("TAL", Latin1("Album")) +
        frame("PIC", std::string(1, '\0') + "JPG\x03" + "d" + std::string(1, '\0') + kJpeg);
    return Header(2, 0, body.size()) + body;
}

std::string Version23Unsynchronised() {
    // "ÿÿ" in ISO-8859-1 and a JPEG's markers are the bytes unsynchronisation changes.
    const std::string frames = TextFrames(3, "\xFF\xFF Unsync") + Frame(3, "APIC", Apic(3, kJpeg));
    const std::string body = Unsynchronise(frames);
    return Header(3, '\x80', body.size()) + body;
}

std::string Version24Unsynchronised() {
    // In 2.4 each frame says itself whether it is unsynchronised.
    const std::string frames = Frame(4, "TIT2", Unsynchronise(Latin1("\xFF\xFF Unsync")), '\x02') +
                               Frame(4, "TPE1", Latin1("Artist")) +
                               Frame(4, "TALB", Latin1("Album")) +
                               Frame(4, "APIC", Unsynchronise(Apic(3, kJpeg)), '\x02');
    return Header(4, '\x80', frames.size()) + frames;
}

std::string Version23Extended() {
    // Size 6 (without itself), two flag bytes, four bytes of padding size.
    const std::string extended = BigEndian(6, 4) + std::string(6, '\0');
    const std::string body = extended + TextFrames(3, "Extended 2.3");
    return Header(3, '\x40', body.size()) + body;
}

std::string Version23ExtendedUnsynchronised() {
    const std::string extended = BigEndian(6, 4) + std::string(6, '\0');
    const std::string body =
        Unsynchronise(extended + TextFrames(3, "\xFF\xFF Both") + Frame(3, "APIC", Apic(3, kJpeg)));
    return Header(3, '\xC0', body.size()) + body;
}

std::string Version24Extended() {
    // Syncsafe size 6 (with itself), one flag byte, no flags set.
    const std::string extended = SyncSafe(6) + "\x01" + std::string(1, '\0');
    const std::string body = extended + TextFrames(4, "Extended 2.4");
    return Header(4, '\x40', body.size()) + body;
}

// A 2.4 tag with a footer: "3DI" and otherwise the header's bytes.
std::string Version24WithFooter(const std::string& title) {
    const std::string body = TextFrames(4, title) + Frame(4, "APIC", Apic(0, "other"));
    const std::string header = Header(4, '\x10', body.size());
    return header + body + "3DI" + header.substr(3);
}

// The tag read by its file's name, checked against the reading of the open file: once with
// nothing of it read yet, once after reads as the MPEG analysis makes them (its start, then a
// jump to its end).
tags::Id3v2Tag ReadEachWay(const std::string& path, bool withCover) {
    const tags::Id3v2Tag byName = tags::ReadId3v2(path, withCover);
    for (const bool analysed : {false, true}) {
        SCOPED_TRACE(analysed ? "the analysed file" : "the open file");
        mpgtools::AudioFileReader file;
        EXPECT_EQ(file.Open(path), 0);
        if (analysed && file.Size() > 0) {
            std::uint8_t byte = 0;
            file.NextByte(byte);
            file.Seek(file.Size() - 1);
            file.NextByte(byte);
        }
        const tags::Id3v2Tag open = tags::ReadId3v2(file, withCover);
        EXPECT_EQ(open.version, byName.version);
        EXPECT_EQ(open.title, byName.title);
        EXPECT_EQ(open.artist, byName.artist);
        EXPECT_EQ(open.album, byName.album);
        EXPECT_EQ(open.pictures, byName.pictures);
        EXPECT_EQ(open.cover, byName.cover);
    }
    return byName;
}

struct Case {
    const char* name;
    std::string bytes;
    int version;
    std::string title;
    int pictures;
    std::string cover;
};

TEST(Id3v2Tag, ReadsTagsBuiltByteByByte) {
    const std::string audio = Audio();
    const std::string id3v1 = Id3v1Block("V1 title", "V1 artist", "V1 album", "2000", "", 0, 1);
    const std::vector<Case> cases = {
        {"version 2.2 with PIC", Version22Tag() + audio, 2, "Title 2.2", 1, kJpeg},
        {"version 2.3 unsynchronised", Version23Unsynchronised() + audio, 3,
         "\xC3\xBF\xC3\xBF Unsync", 1, kJpeg},
        {"version 2.4 frames unsynchronised", Version24Unsynchronised() + audio, 4,
         "\xC3\xBF\xC3\xBF Unsync", 1, kJpeg},
        {"version 2.3 extended header", Version23Extended() + audio, 3, "Extended 2.3", 0, ""},
        {"version 2.3 extended header, unsynchronised", Version23ExtendedUnsynchronised() + audio,
         3, "\xC3\xBF\xC3\xBF Both", 1, kJpeg},
        {"version 2.4 extended header", Version24Extended() + audio, 4, "Extended 2.4", 0, ""},
        {"version 2.4 with footer at the start", Version24WithFooter("Start") + audio, 4, "Start",
         1, "other"},
        {"version 2.4 at the end", audio + Version24WithFooter("End"), 4, "End", 1, "other"},
        {"version 2.4 at the end before ID3v1", audio + Version24WithFooter("End") + id3v1, 4,
         "End", 1, "other"},
        {"the tag at the start wins over one at the end",
         Version23Extended() + audio + Version24WithFooter("End"), 3, "Extended 2.3", 0, ""},
    };
    const TempDir dir;
    for (const Case& c : cases) {
        const std::string file = dir.Write("case.mp3", c.bytes);
        // Without the cover the tag is read another way: frame by frame, pictures unread.
        for (const bool withCover : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (withCover ? ", with cover" : ", without cover"));
            const tags::Id3v2Tag tag = ReadEachWay(file, withCover);
            EXPECT_EQ(tag.version, c.version);
            EXPECT_EQ(tag.title, c.title);
            EXPECT_EQ(tag.artist, "Artist");
            EXPECT_EQ(tag.album, "Album");
            EXPECT_EQ(tag.pictures, c.pictures);
            EXPECT_EQ(tag.cover, withCover ? c.cover : "");
        }
    }
}

// Text frames beyond the first read of the file, after a picture larger than that read; a
// frame of a kind already read does not count again.
TEST(Id3v2Tag, FramesAfterALargePicture) {
    const std::string picture = kJpeg + std::string(100000, 'p');
    const std::string frames =
        Frame(4, "TIT2", Latin1("First")) + Frame(4, "APIC", Apic(4, picture)) +
        Frame(4, "TIT2", Latin1("Second")) + Frame(4, "TPE1", Latin1("Artist")) +
        Frame(4, "APIC", Apic(3, "front")) + Frame(4, "TALB", Latin1("Album")) +
        std::string(3000, '\0');
    const TempDir dir;
    const std::string file = dir.Write("a.mp3", Header(4, 0, frames.size()) + frames + Audio());
    for (const bool withCover : {true, false}) {
        SCOPED_TRACE(withCover);
        const tags::Id3v2Tag tag = ReadEachWay(file, withCover);
        EXPECT_EQ(tag.title, "First");
        EXPECT_EQ(tag.artist, "Artist");
        EXPECT_EQ(tag.album, "Album");
        EXPECT_EQ(tag.pictures, 2);
        EXPECT_EQ(tag.cover, withCover ? "front" : "");
    }
}

// A text frame met again, byte for byte, is read as TagLib reads it in the tag it is in now: in
// an ID3v2.4 tag unsynchronised as a whole, TagLib decodes the frame first.
TEST(Id3v2Tag, AFrameMetAgainIsReadUnderItsOwnTag) {
    const std::string frames =
        Frame(4, "TIT2", Latin1("Title")) + Frame(4, "TPE1", Latin1(std::string("a\xFF\0b", 4)));
    const TempDir dir;
    const std::string plain =
        dir.Write("plain.mp3", Header(4, 0, frames.size()) + frames + Audio());
    const std::string unsynchronised =
        dir.Write("unsync.mp3", Header(4, '\x80', frames.size()) + frames + Audio());
    std::vector<std::string> artists;
    for (const std::string& file : {plain, unsynchronised, plain}) {
        SCOPED_TRACE(file);
        // With the cover the whole tag goes through TagLib at once.
        artists.push_back(tags::ReadId3v2(file, false).artist);
        EXPECT_EQ(artists.back(), tags::ReadId3v2(file, true).artist);
    }
    EXPECT_NE(artists[0], artists[1]);
}

// Nothing to read, or nothing sound: version 0 and no texts, never a crash or a wait.
TEST(Id3v2Tag, NoTagOrADamagedOneGivesNothing) {
    const std::string audio = Audio();
    const std::string v23 = Version23Extended();
    // A footer whose size points before the file's start; one whose tag has no header.
    const std::string footer = Version24WithFooter("End");
    const std::string longFooter =
        footer.substr(0, footer.size() - 4) + SyncSafe(footer.size() + audio.size() + 100);
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"no tag", audio},
        {"ID3v1 only", audio + Id3v1Block("T", "A", "B", "2000", "", 0, 1)},
        {"empty file", ""},
        {"only a header's start", "ID3\x03"},
        {"a version that does not exist", "ID3\x05" + v23.substr(4) + audio},
        {"a size byte with its top bit set", v23.substr(0, 9) + "\x80" + v23.substr(10) + audio},
        {"a footer pointing before the file", audio + longFooter},
        {"a footer without its tag", audio + footer.substr(footer.size() - 10)},
    };
    const TempDir dir;
    for (const auto& [name, bytes] : cases) {
        const std::string file = dir.Write("case.mp3", bytes);
        for (const bool withCover : {true, false}) {
            SCOPED_TRACE(std::string(name) + (withCover ? ", with cover" : ", without cover"));
            const tags::Id3v2Tag tag = ReadEachWay(file, withCover);
            EXPECT_EQ(tag.version, 0);
            EXPECT_EQ(tag.title, "");
            EXPECT_EQ(tag.pictures, 0);
        }
    }
    EXPECT_EQ(tags::ReadId3v2(dir.File("missing.mp3"), true).version, 0);
    EXPECT_EQ(tags::ReadId3v2(dir.Path().string(), true).version, 0);
}

// A tag cut short (its size runs past the file's end) still gives the frames that are whole;
// a frame whose size runs past the tag gives nothing of itself.
TEST(Id3v2Tag, ATruncatedTagGivesItsWholeFrames) {
    const std::string frames = TextFrames(3, "Whole") + Frame(3, "APIC", Apic(3, kJpeg));
    // The picture frame loses 15 of its 34 bytes.
    const std::string cut =
        Header(3, 0, frames.size() + 100000) + frames.substr(0, frames.size() - 15);
    // A frame whose size runs past the tag.
    std::string bad = Frame(3, "TIT2", Latin1("Over"));
    bad.replace(4, 4, BigEndian(1000, 4));
    const std::string overlong = Header(3, 0, bad.size()) + bad + Audio();
    const TempDir dir;
    const std::string cutFile = dir.Write("cut.mp3", cut);
    const std::string overFile = dir.Write("over.mp3", overlong);
    for (const bool withCover : {true, false}) {
        SCOPED_TRACE(withCover);
        const tags::Id3v2Tag tag = ReadEachWay(cutFile, withCover);
        EXPECT_EQ(tag.version, 3);
        EXPECT_EQ(tag.title, "Whole");
        EXPECT_EQ(tag.album, "Album");
        EXPECT_EQ(tag.pictures, 0);
        const tags::Id3v2Tag over = ReadEachWay(overFile, withCover);
        EXPECT_EQ(over.version, 3);
        EXPECT_EQ(over.title, "");
    }
}

struct TaggerCase {
    const char* file;
    int version;
    std::string title, artist, album;
    int pictures;
    std::string coverEnd; // the last bytes of the cover
};

TEST(Id3v2Tag, ReadsWhatIndependentTaggersWrote) {
    const std::vector<TaggerCase> cases = {
        {"v23-latin1.mp3", 3, "Caf\xC3\xA9 Latin", "Artist Latin", "Album Latin", 0, ""},
        {"v23-utf16.mp3", 3, "Grüße UTF-16", "Künstler", "Äpfel", 0, ""},
        {"v24-utf8.mp3", 4, "Title UTF-8 €", "Artist UTF-8", "Album UTF-8", 0, ""},
        {"v24-utf16be.mp3", 4, "Title BE ☃", "Artist BE", "Album BE", 0, ""},
        {"v24-japanese.mp3", 4, "夜に駆ける", "YOASOBI", "THE BOOK", 0, ""},
        {"v23-japanese.mp3", 3, "春の海", "宮城道雄", "箏曲", 0, ""},
        {"front-second.mp3", 4, "Pictures", "", "", 2, "front"},
        {"no-front.mp3", 3, "No front", "", "", 2, "other"},
    };
    for (const TaggerCase& c : cases) {
        const std::string path = FixtureDir() + "/" + c.file;
        for (const bool withCover : {true, false}) {
            SCOPED_TRACE(std::string(c.file) + (withCover ? ", with cover" : ", without cover"));
            const tags::Id3v2Tag tag = ReadEachWay(path, withCover);
            ASSERT_EQ(tag.version, c.version) << "fixtures in '" << FixtureDir() << "'";
            EXPECT_EQ(tag.title, c.title);
            EXPECT_EQ(tag.artist, c.artist);
            EXPECT_EQ(tag.album, c.album);
            EXPECT_EQ(tag.pictures, c.pictures);
            const std::string& end = withCover ? c.coverEnd : std::string();
            ASSERT_GE(tag.cover.size(), end.size());
            EXPECT_EQ(tag.cover.substr(tag.cover.size() - end.size()), end);
        }
    }
}

} // namespace
