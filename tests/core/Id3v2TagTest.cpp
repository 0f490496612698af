// Reading ID3v2 tags: files tagged by independent taggers (made by
// tests/fixtures/make-id3v2-fixtures.sh), and tags built here byte by byte for what no tagger
// at hand writes: ID3v2.2, unsynchronisation, extended headers, a tag at the end, damage.

#include "core/tags/Id3v2Tag.h"
#include "core/mpgtools/AudioFileReader.h"
#include "support/Mp3Builder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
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
        frame("TAL", Latin1("Album")) + frame("TP2", Latin1("Band 2.2")) +
        frame("TRK", Latin1("7/9")) + frame("TPA", Latin1("2/2")) +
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
        EXPECT_EQ(open.albumArtist, byName.albumArtist);
        EXPECT_EQ(open.track, byName.track);
        EXPECT_EQ(open.disc, byName.disc);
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

// The album artist and the numbers, in every version and encoding a tag may hold them: the
// first frame of each kind counts, as for the other texts, and ID3v2.2's names are read as
// their 2.4 names.
TEST(Id3v2Tag, ReadsTheAlbumArtistAndTheNumbers) {
    const auto utf16 = [](const std::string& ascii) {
        std::string body("\x01\xFF\xFE", 3);
        for (const char c : ascii) {
            body += c;
            body += '\0';
        }
        return body;
    };
    const auto numbered = [&](int version, bool unsynchronised, bool unicode) {
        const auto text = [&](const std::string& value) {
            return unicode ? utf16(value) : Latin1(value);
        };
        std::string frames =
            TextFrames(version, "Numbered") + Frame(version, "TPE2", text("Various Artists")) +
            Frame(version, "TRCK", text("03/12")) + Frame(version, "TPOS", text("1/2")) +
            Frame(version, "TRCK", Latin1("99")) + Frame(version, "APIC", Apic(3, kJpeg));
        if (unsynchronised) {
            frames = Unsynchronise(frames);
        }
        return Header(version, unsynchronised ? '\x80' : '\0', frames.size()) + frames;
    };
    struct NumberCase {
        const char* name;
        std::string tag;
        std::string albumArtist, track, disc;
    };
    const std::vector<NumberCase> cases = {
        {"version 2.2", Version22Tag(), "Band 2.2", "7/9", "2/2"},
        {"version 2.3", numbered(3, false, false), "Various Artists", "03/12", "1/2"},
        {"version 2.3 in UTF-16, unsynchronised", numbered(3, true, true), "Various Artists",
         "03/12", "1/2"},
        {"version 2.4", numbered(4, false, false), "Various Artists", "03/12", "1/2"},
        {"version 2.4 with an extended header", Version24Extended(), "", "", ""},
    };
    const TempDir dir;
    for (const NumberCase& c : cases) {
        const std::string file = dir.Write("case.mp3", c.tag + Audio());
        for (const bool withCover : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (withCover ? ", with cover" : ", without cover"));
            const tags::Id3v2Tag tag = ReadEachWay(file, withCover);
            EXPECT_EQ(tag.albumArtist, c.albumArtist);
            EXPECT_EQ(tag.track, c.track);
            EXPECT_EQ(tag.disc, c.disc);
            const tags::Id3v2Tag whole = tags::ParseWholeTag(c.tag, withCover);
            EXPECT_EQ(whole.albumArtist, c.albumArtist);
            EXPECT_EQ(whole.track, c.track);
            EXPECT_EQ(whole.disc, c.disc);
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
    std::string albumArtist = {}, track = {}, disc = {};
};

TEST(Id3v2Tag, ReadsWhatIndependentTaggersWrote) {
    const std::vector<TaggerCase> cases = {
        {"v23-latin1.mp3", 3, "Caf\xC3\xA9 Latin", "Artist Latin", "Album Latin", 0, "",
         "Band Latin", "4/11", "1/3"},
        {"v23-utf16.mp3", 3, "Grüße UTF-16", "Künstler", "Äpfel", 0, "", "Verschiedene", "05/12",
         "02/02"},
        {"v24-utf8.mp3", 4, "Title UTF-8 €", "Artist UTF-8", "Album UTF-8", 0, "", "Band UTF-8 €",
         "06", "3"},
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
            EXPECT_EQ(tag.albumArtist, c.albumArtist);
            EXPECT_EQ(tag.track, c.track);
            EXPECT_EQ(tag.disc, c.disc);
            EXPECT_EQ(tag.pictures, c.pictures);
            const std::string& end = withCover ? c.coverEnd : std::string();
            ASSERT_GE(tag.cover.size(), end.size());
            EXPECT_EQ(tag.cover.substr(tag.cover.size() - end.size()), end);
        }
    }
}

} // namespace

namespace {

std::string Compress(const std::string& bytes) {
    uLongf size = compressBound(bytes.size());
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size,
             reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
    out.resize(size);
    return out;
}

// A compressed frame of 2.3 (the unpacked size before the data) or 2.4 (compressed, with a
// data length indicator).
std::string CompressedFrame(int version, const std::string& id, const std::string& body) {
    const std::string data =
        (version == 4 ? SyncSafe(body.size()) : BigEndian(body.size(), 4)) + Compress(body);
    return Frame(version, id, data, version == 4 ? '\x09' : '\x80');
}

// A frame of 2.4 whose size is written as 2.3 writes it, as one tagger does.
std::string PlainSizedFrame(const std::string& id, const std::string& body) {
    return id + BigEndian(body.size(), 4) + std::string(2, '\0') + body;
}

// A CHAP frame: its element ID, start and end times and offsets, then frames of its own.
std::string Chapter(int version, const std::string& id, const std::string& frames) {
    return Frame(version, "CHAP", id + std::string(1, '\0') + std::string(16, '\x01') + frames);
}

// A CTOC frame: its element ID, its flags (top level, ordered), the element IDs of its
// children, then frames of its own.
std::string Contents(int version, const std::vector<std::string>& children,
                     const std::string& frames) {
    std::string body = std::string("toc") + '\0' + '\x03' + static_cast<char>(children.size());
    for (const std::string& child : children) {
        body += child + '\0';
    }
    return Frame(version, "CTOC", body + frames);
}

// Chapters within chapters, depth of them, the innermost holding the frames.
std::string Nested(int version, int depth, const std::string& frames) {
    std::string inner = frames;
    for (int level = depth; level > 0; --level) {
        inner = Chapter(version, "level" + std::to_string(level), inner);
    }
    return inner;
}

// The tags the mutations start from: every way of writing a tag that the walk must follow.
std::vector<std::string> SeedTags() {
    const std::string picture = kJpeg + std::string(5000, 'p');
    std::vector<std::string> seeds = {Version22Tag(),
                                      Version23Unsynchronised(),
                                      Version24Unsynchronised(),
                                      Version23Extended(),
                                      Version23ExtendedUnsynchronised(),
                                      Version24Extended(),
                                      Version24WithFooter("Footer")};
    for (const int version : {3, 4}) {
        const std::string frames =
            Frame(version, "TIT2", Latin1("First")) + Frame(version, "APIC", Apic(4, picture)) +
            Frame(version, "TRCK", Latin1("3/12")) + Frame(version, "TPOS", Latin1("1/2")) +
            Frame(version, "TIT2", Latin1("Second")) + Frame(version, "TPE1", Latin1("Artist")) +
            Frame(version, "TPE2", Latin1("Album Artist")) + Frame(version, "TRCK", Latin1("4")) +
            Frame(version, "APIC", Apic(3, "front")) + Frame(version, "TALB", Latin1("Album")) +
            std::string(300, '\0');
        seeds.push_back(Header(version, 0, frames.size()) + frames);
        const std::string compressed =
            CompressedFrame(version, "TIT2", Latin1("Packed title")) +
            CompressedFrame(version, "TPE2", Latin1("Packed album artist")) +
            CompressedFrame(version, "TXXX", Latin1(std::string(3000, 'x'))) +
            Frame(version, "TPE1", Latin1("Artist")) +
            CompressedFrame(version, "APIC", Apic(3, picture)) +
            Frame(version, "TALB", Latin1("Album"));
        seeds.push_back(Header(version, 0, compressed.size()) + compressed);
    }
    // 2.4 with frames sized as in 2.3, a length given before a text, an encrypted title.
    const std::string plainSized = PlainSizedFrame("TIT2", Latin1(std::string(200, 't'))) +
                                   PlainSizedFrame("APIC", Apic(3, picture)) +
                                   Frame(4, "TPE1", SyncSafe(7) + Latin1("Artist"), '\x01') +
                                   Frame(4, "TALB", Latin1("Album"), '\x04');
    seeds.push_back(Header(4, 0, plainSized.size()) + plainSized);
    // Extended headers TagLib skips itself: one in a 2.2 tag (whose flag means compression
    // there), one in 2.3 whose size counts itself.
    const std::string v22 = Version22Tag();
    const std::string v22Body = SyncSafe(6) + std::string(2, '\0') + v22.substr(10);
    seeds.push_back(Header(2, '\x40', v22Body.size()) + v22Body);
    const std::string v23Body = BigEndian(10, 4) + std::string(6, '\0') + TextFrames(3, "Own");
    seeds.push_back(Header(3, '\x40', v23Body.size()) + v23Body);
    // Frames of 2.2 in a 2.3 tag.
    const std::string itunes =
        std::string("TT2") + '\0' + BigEndian(6, 4) + std::string(2, '\0') + Latin1("iTune") +
        std::string("PIC") + '\0' + BigEndian(10 + kJpeg.size(), 4) + std::string(2, '\0') +
        std::string(1, '\0') + "JPG\x03" + "d" + std::string(1, '\0') + kJpeg + std::string("TRK") +
        '\0' + BigEndian(3, 4) + std::string(2, '\0') + Latin1("12") +
        Frame(3, "TPE1", Latin1("Artist"));
    seeds.push_back(Header(3, 0, itunes.size()) + itunes);
    // Chapters, whose frames TagLib keeps apart from the tag's: their titles and pictures are
    // not the tag's.
    for (const int version : {3, 4}) {
        const std::string chapters =
            Contents(version, {"one"}, Frame(version, "TIT2", Latin1("Contents"))) +
            Chapter(version, "one",
                    Frame(version, "TIT2", Latin1("Chapter")) +
                        Frame(version, "TRCK", Latin1("1")) +
                        Frame(version, "APIC", Apic(3, "chapter picture"))) +
            Nested(version, 2, Frame(version, "TPE1", Latin1("Inner"))) +
            TextFrames(version, "Title") + Frame(version, "APIC", Apic(0, "own picture"));
        seeds.push_back(Header(version, 0, chapters.size()) + chapters);
    }
    return seeds;
}

// A small deterministic generator, so that a failing case is found again.
class Mutator {
public:
    explicit Mutator(std::uint32_t seed)
        : state_(seed) {}

    std::uint32_t Next(std::uint32_t below) {
        state_ = state_ * 1664525U + 1013904223U;
        return below == 0 ? 0 : (state_ >> 8) % below;
    }

    std::string Mutate(std::string bytes) {
        const int steps = 1 + static_cast<int>(Next(3));
        for (int i = 0; i < steps && !bytes.empty(); ++i) {
            // Sizes and flags lie in the first bytes of a frame: most changes go there.
            const std::size_t at = Next(4) == 0 ? Next(20) % bytes.size() : Next(bytes.size());
            switch (Next(6)) {
            case 0:
                bytes[at] = static_cast<char>(bytes[at] ^ (1 << Next(8)));
                break;
            case 1:
                bytes[at] = static_cast<char>(Next(256));
                break;
            case 2:
                bytes[at] =
                    static_cast<char>(std::array<int, 6>{0, 0x7F, 0x80, 0xFF, 'T', 1}[Next(6)]);
                break;
            case 3:
                bytes.resize(at);
                break;
            case 4:
                bytes.insert(at, std::string(1 + Next(12), static_cast<char>(Next(256))));
                break;
            default:
                bytes.erase(at, 1 + Next(12));
                break;
            }
        }
        return bytes;
    }

private:
    std::uint32_t state_;
};

// Where the walk and TagLib's whole tag differ, as a text for the failure message.
std::string Difference(const tags::Id3v2Tag& walk, const tags::Id3v2Tag& whole) {
    std::string out;
    const auto field = [&out](const char* name, const std::string& a, const std::string& b) {
        if (a != b) {
            out += std::string(name) + " '" + a.substr(0, 40) + "' vs '" + b.substr(0, 40) + "'; ";
        }
    };
    field("version", std::to_string(walk.version), std::to_string(whole.version));
    field("title", walk.title, whole.title);
    field("artist", walk.artist, whole.artist);
    field("album", walk.album, whole.album);
    field("album artist", walk.albumArtist, whole.albumArtist);
    field("track", walk.track, whole.track);
    field("disc", walk.disc, whole.disc);
    field("pictures", std::to_string(walk.pictures), std::to_string(whole.pictures));
    field("cover", walk.cover, whole.cover);
    return out;
}

} // namespace

// The frame walk gives what TagLib gives for the whole tag, on thousands of damaged tags: bit
// flips, changed sizes and flags, cut, grown and shrunk tags, at the start and at the end.
TEST(Id3v2Tag, TheWalkReadsWhatTagLibReads) {
    const std::string audio = Audio();
    const std::vector<std::string> seeds = SeedTags();
    const TempDir dir;
    Mutator mutator(2024);
    int refused = 0;
    int compared = 0;
    for (int round = 0; round < 500; ++round) {
        for (std::size_t s = 0; s < seeds.size(); ++s) {
            const std::string tag = round == 0 ? seeds[s] : mutator.Mutate(seeds[s]);
            const bool atEnd = round % 5 == 4 && s == 6; // the seed with a footer
            const std::string bytes = atEnd ? audio + tag : tag + audio;
            const std::string file = dir.Write("case.mp3", bytes);
            for (const bool withCover : {false, true}) {
                const tags::Id3v2Tag walk = tags::ReadId3v2(file, withCover);
                if (!walk.refusal.empty()) {
                    ++refused;
                    continue;
                }
                ++compared;
                const tags::Id3v2Tag whole = tags::ParseWholeTag(bytes, withCover);
                const std::string difference = Difference(walk, whole);
                ASSERT_EQ(difference, "")
                    << "seed " << s << ", round " << round << (withCover ? ", with cover" : "");
            }
        }
    }
    EXPECT_GT(compared, 10 * refused) << compared << " compared, " << refused << " refused";
    std::printf("%d compared, %d refused\n", compared, refused);
}

// What a tag may cost is bounded: a text that unpacks beyond its bound, the frames outside
// the pictures beyond theirs, or a text frame too long refuse the tag (its texts are not used,
// the reason is given); a picture too large is passed over with its texts kept.
TEST(Id3v2Tag, ATagBeyondItsBoundsIsRefused) {
    const std::string bomb = Latin1(std::string(8 << 20, 'a'));
    const std::string nearly = Latin1(std::string(900 << 10, 'b'));
    std::string manyFrames;
    for (int i = 0; i < 20; ++i) {
        manyFrames += CompressedFrame(3, "TXXX", nearly);
    }
    const std::string unsynchronised = Unsynchronise(TextFrames(3, "Title") + manyFrames);
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"a compressed title", Header(4, 0, 0)},
        {"20 compressed frames in an unsynchronised tag",
         Header(3, '\x80', unsynchronised.size()) + unsynchronised},
        {"a long text", Header(3, 0, 0)},
    };
    std::vector<std::string> tagsOf = {
        TextFrames(4, "Title") + CompressedFrame(4, "TIT2", bomb),
        "",
        Frame(3, "TPE1", Latin1(std::string(2 << 20, 'c'))) + TextFrames(3, "Title"),
    };
    // The keys of the reasons: a text frame too long, too much outside the pictures.
    const std::vector<std::string> reasons = {"E2602", "E2603", "E2602"};
    const TempDir dir;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].first);
        std::string tag = cases[i].second;
        if (!tagsOf[i].empty()) {
            tag = Header(tag[3], 0, tagsOf[i].size()) + tagsOf[i];
        }
        const std::string file = dir.Write("bomb.mp3", tag + Audio());
        for (const bool withCover : {false, true}) {
            const tags::Id3v2Tag read = tags::ReadId3v2(file, withCover);
            EXPECT_EQ(read.refusal.substr(0, 5), reasons[i]);
            EXPECT_EQ(read.title, "");
            EXPECT_EQ(read.artist, "");
            EXPECT_NE(read.version, 0);
        }
        EXPECT_EQ(tags::Id3v2Refusal(tag).value_or(""), tags::ReadId3v2(file, false).refusal);
    }
    // Within the bounds the same frames are read.
    const std::string small = TextFrames(4, "Title") + CompressedFrame(4, "TXXX", nearly);
    const std::string smallTag = Header(4, 0, small.size()) + small;
    EXPECT_EQ(tags::Id3v2Refusal(smallTag), std::nullopt);
    EXPECT_EQ(tags::ReadId3v2(dir.Write("small.mp3", smallTag + Audio()), false).title, "Title");
}

TEST(Id3v2Tag, APictureTooLargeIsPassedOver) {
    const std::string large = Apic(3, kJpeg + std::string((32 << 20) + 1, 'p'));
    const std::string frames =
        TextFrames(4, "Title") + Frame(4, "APIC", large) + Frame(4, "APIC", Apic(4, "small"));
    const std::string tag = Header(4, 0, frames.size()) + frames;
    const TempDir dir;
    const std::string file = dir.Write("large.mp3", tag + Audio());
    for (const bool withCover : {false, true}) {
        SCOPED_TRACE(withCover);
        const tags::Id3v2Tag read = ReadEachWay(file, withCover);
        EXPECT_EQ(read.refusal, "");
        EXPECT_EQ(read.title, "Title");
        EXPECT_EQ(read.pictures, 2);
        EXPECT_EQ(read.cover, withCover ? "small" : "");
        EXPECT_NE(read.passedOver, "");
    }
    // A parse of the whole tag, as a write makes it, would read the picture.
    EXPECT_NE(tags::Id3v2Refusal(tag), std::nullopt);
}

namespace {

struct RefusalCase {
    const char* name;
    int version;
    std::string frames;  // before the title, artist and album frames
    const char* refusal; // the key of the reason, "" when the tag may be parsed
    int nesting;         // the chapters' nesting as TagLib parses them; -1: not parsed here
};

} // namespace

// TagLib parses the frames inside CHAP and CTOC frames as it parses the tag's, unpacking them
// too, and nests its parse as deep as the chapters nest: the check before a write bounds those
// frames as it bounds the tag's, and refuses chapters nested too deep. A read, which never
// parses a chapter, takes the texts of the same tags.
TEST(Id3v2Tag, TheCheckBeforeAWriteLooksIntoChapters) {
    const std::string bomb = Latin1(std::string(8 << 20, 'a'));
    const std::string nearly = Latin1(std::string(900 << 10, 'b'));
    const std::string picture = Apic(3, kJpeg + std::string(1000, 'p'));
    std::string packed3;
    std::string packed4;
    for (int i = 0; i < 20; ++i) {
        packed3 += CompressedFrame(3, "TXXX", nearly);
        packed4 += CompressedFrame(4, "TXXX", nearly);
    }
    std::string tiny;
    for (int i = 0; i <= tags::kFrameCountLimit; ++i) {
        tiny += Frame(4, "TXXX", std::string("\0x", 2));
    }
    const std::vector<RefusalCase> cases = {
        {"more frames than a whole parse may make", 4, tiny, "E2609", -1},
        {"chapters as podcasts have them", 4,
         Contents(4, {"one", "two"}, Frame(4, "TIT2", Latin1("Contents"))) +
             Chapter(4, "one", Frame(4, "TIT2", Latin1("One")) + Frame(4, "APIC", picture)) +
             Chapter(4, "two", Frame(4, "TIT2", Latin1("Two"))),
         "", 1},
        {"chapters nested as deep as allowed", 3, Nested(3, tags::kChapterNesting, ""), "",
         tags::kChapterNesting},
        {"chapters nested one deeper", 3, Nested(3, tags::kChapterNesting + 1, ""), "E2608",
         tags::kChapterNesting + 1},
        {"chapters nested too deep in a table of contents", 4,
         Contents(4, {"level1"}, Nested(4, tags::kChapterNesting, Frame(4, "TIT2", Latin1("x")))),
         "E2608", tags::kChapterNesting + 1},
        {"a packed title in a chapter", 4, Chapter(4, "c", CompressedFrame(4, "TIT2", bomb)),
         "E2602", -1},
        {"a packed title in a table of contents", 3,
         Contents(3, {}, CompressedFrame(3, "TIT2", bomb)), "E2602", -1},
        {"a packed title in a nested chapter", 4, Nested(4, 2, CompressedFrame(4, "TIT2", bomb)),
         "E2602", -1},
        {"a long text in a chapter", 3,
         Chapter(3, "c", Frame(3, "TXXX", Latin1(std::string(2 << 20, 'c')))), "E2602", -1},
        {"packed texts in a chapter, too many together", 4, Chapter(4, "c", packed4), "E2603", -1},
        {"a packed chapter of packed texts", 3,
         CompressedFrame(3, "CHAP", std::string("c") + '\0' + std::string(16, '\0') + packed3),
         "E2603", -1},
        {"a packed picture in a chapter, too large", 4,
         Chapter(4, "c",
                 CompressedFrame(4, "APIC", Apic(3, kJpeg + std::string((32 << 20) + 1, 'p')))),
         "E2605", -1},
    };
    const TempDir dir;
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string frames = c.frames + TextFrames(c.version, "Title");
        const std::string tag = Header(c.version, 0, frames.size()) + frames;
        EXPECT_EQ(tags::Id3v2Refusal(tag).value_or("").substr(0, 5), c.refusal);
        const tags::Id3v2Tag read =
            tags::ReadId3v2(dir.Write("chapters.mp3", tag + Audio()), false);
        EXPECT_EQ(read.refusal, "");
        EXPECT_EQ(read.title, "Title");
        if (c.nesting >= 0) {
            EXPECT_EQ(tags::ParseAsGiven(tag).chapterNesting, c.nesting);
        }
    }
}

// A write parses a tag as TagLib takes it, which skips an ID3v2.3 extended header by its size
// read as in 2.4: into the header, where frames a read never meets may lie.
TEST(Id3v2Tag, TheCheckBeforeAWriteWalksTheTagAsTagLibDoes) {
    const std::string hidden = CompressedFrame(3, "TIT2", Latin1(std::string(2 << 20, 'h')));
    // 16384 bytes follow the size in 2.3; read as in 2.4, the header is 8192 bytes long.
    std::string body = std::string("\x00\x00\x40\x00", 4);
    body.resize(8192, '\0');
    body += hidden;
    body.resize(4 + 16384, '\0');
    body += TextFrames(3, "Title");
    const std::string tag = Header(3, '\x40', body.size()) + body;
    ASSERT_GT(tags::ParseAsGiven(tag).tag.title.size(), std::size_t{tags::kTextFrameLimit});
    EXPECT_EQ(tags::Id3v2Refusal(tag).value_or("").substr(0, 5), "E2602");
    const TempDir dir;
    const tags::Id3v2Tag read = tags::ReadId3v2(dir.Write("extended.mp3", tag + Audio()), false);
    EXPECT_EQ(read.refusal, "");
    EXPECT_EQ(read.title, "Title");
}
