// fuzz_seeds FOLDER
//
// Writes the seed inputs of every fuzz target into FOLDER/<target>/, made with the builders
// the tests use: MP3 files and tags from Mp3Builder, BMPs from the picture tools' test
// helpers, and project, scheme, INI and picture files through the program's own writers.

#include "core/album/ProjectFile.h"
#include "core/colours/ElementColours.h"
#include "core/config/IniFile.h"
#include "core/i18n/LanguageKeys.h"
#include "page/JpegFile.h"
#include "support/Mp3Builder.h"
#include "tests/ToolTestSupport.h"

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <zlib.h>

namespace {

namespace fs = std::filesystem;

// One target's folder below the root, created together with missing parents. Write() stores bytes
// made here, while File() gives a path to writers that create the file themselves. A second run
// replaces files of the same name and leaves others in place.
class SeedFolder {
public:
    SeedFolder(const fs::path& root, const std::string& target)
        : path_(root / target) {
        fs::create_directories(path_);
    }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            throw std::runtime_error("cannot write " + File(name));
        }
    }

private:
    fs::path path_;
};

// Each file leads a reader to its first frame in another way, or gives it another kind of frame:
// tags before or after the audio, an information frame, junk, other versions and layers, and a cut
// frame.
void MpegSeeds(const fs::path& root) {
    const SeedFolder seeds(root, "mpeg_audio");
    const FrameHeader cbr = Mpeg1Layer3();
    seeds.Write("cbr-tagged.mp3", Mp3Builder()
                                      .Frames(cbr, 4)
                                      .Id3v1("Title", "Artist", "Album", "2001", "Comment", 3, 17)
                                      .Bytes());
    seeds.Write("id3v2-xing.mp3", Mp3Builder()
                                      .Id3v2(std::string(40, 'T'))
                                      .XingFrame(cbr, FrameLengthOf(cbr), 36, 0x0F, 1234)
                                      .Frames(cbr, 3)
                                      .Bytes());
    // The tag's content holds FF FB, which looks like the start of a frame. A reader that searches
    // for audio without skipping the tag by its size stops inside it.
    seeds.Write("id3v2-footer.mp3",
                Mp3Builder().Id3v2("TIT2\xFF\xFB", true).Frames(cbr, 3).Bytes());
    // The junk also opens with the bytes of a frame start, so the first match is a false one and
    // the real frames begin seven bytes in.
    seeds.Write("junk-first.mp3", Mp3Builder()
                                      .Raw(std::string("\xFF\xFB\x90", 3) + "junk")
                                      .Frames(Mpeg1Layer3(5, 1, 3), 3)
                                      .Bytes());
    // Starts from a Layer III header and changes the raw codes of the format, which do not count
    // upwards: version 2 is MPEG 2 and 0 is MPEG 2.5, layer 2 is Layer II and 3 is Layer I.
    FrameHeader mpeg2Layer2 = Mpeg1Layer3(8, 2, 1);
    mpeg2Layer2.versionCode = 2;
    mpeg2Layer2.layerCode = 2;
    seeds.Write("mpeg2-layer2.mp3", Mp3Builder().Frames(mpeg2Layer2, 3).Bytes());
    FrameHeader mpeg25Layer1 = Mpeg1Layer3(4, 0, 2);
    mpeg25Layer1.versionCode = 0;
    mpeg25Layer1.layerCode = 3;
    // In a frame header a protection bit of 0 announces a checksum, and the padding bit makes the
    // frame one slot longer, so this seed reaches both length rules.
    mpeg25Layer1.protection = 0;
    mpeg25Layer1.padding = 1;
    seeds.Write("mpeg25-layer1.mp3", Mp3Builder().Frames(mpeg25Layer1, 3).Bytes());
    // The flags 0x0E lack the lowest bit of the 0x0F used above, the one that announces a frame
    // count, so a reader cannot take the length from this information frame.
    FrameHeader mono = Mpeg1Layer3(9, 0, 3);
    seeds.Write(
        "xing-no-count.mp3",
        Mp3Builder().XingFrame(mono, FrameLengthOf(mono), 21, 0x0E, 0).Frames(mono, 2).Bytes());
    // A four-byte header and one byte more: the header can be read, but its frame is not there.
    seeds.Write("short.mp3", std::string("\xFF\xFB\x90\x00\x00", 5));
}

void Id3v1Seeds(const fs::path& root) {
    const SeedFolder seeds(root, "id3v1_tag");
    seeds.Write("plain.tag", Id3v1Block("Title", "Artist", "Album", "1999", "Comment", 0, 255));
    seeds.Write("track.tag", Id3v1Block("T", "A", "B", "20\0\0", "note", 7, 12));
    // Fields of 30 characters fill their places completely, so no zero or blank marks where the
    // text ends.
    seeds.Write("full.tag", Id3v1Block(std::string(30, 'x'), std::string(30, 'y'),
                                       std::string(30, 'z'), "2024", std::string(30, 'c'), 0, 1));
    // 81, 8D, 8F, 90 and 9D are the bytes Windows-1252 leaves unassigned, while 80 is its euro
    // sign. The fields made of blanks alone become empty if a reader trims them.
    seeds.Write("high-bytes.tag", Id3v1Block("K\xFCnstler \x80\x81\x8D\x8F\x90\x9D", "\xE4\xF6 ",
                                             "  ", "    ", "\x9F\xA0\xFF", 255, 0));
}

// ID3v2 frames: four-letter names with syncsafe sizes (2.4) or plain ones (2.3).
std::string Id3v2Frame(int version, const std::string& id, const std::string& body) {
    std::string frame = id;
    const std::size_t size = body.size();
    // Highest byte first, seven bits a byte for 2.4 and eight for 2.3: a body of 200 bytes is
    // written as 00 00 01 48 or 00 00 00 C8. Below 128 the two forms are the same.
    for (int i = 3; i >= 0; --i) {
        frame +=
            static_cast<char>(version == 4 ? (size >> (7 * i)) & 0x7F : (size >> (8 * i)) & 0xFF);
    }
    // The two zeros are the frame's flags, at offsets 8 and 9 when the name has its four letters;
    // packedTitle changes the second afterwards.
    return frame + std::string(2, '\0') + body;
}

// Unlike the frame sizes, this size is syncsafe whatever the version. It leaves out the ten bytes
// of the header itself, so callers pass the length of what lies between header and audio.
std::string Id3v2Header(int version, char flags, std::size_t size) {
    std::string header = "ID3";
    header += static_cast<char>(version);
    header += '\0';
    header += flags;
    for (const int shift : {21, 14, 7, 0}) {
        header += static_cast<char>((size >> shift) & 0x7F);
    }
    return header;
}

// Called once for each of two targets, which thus get the same tags in their own folders. The
// audio behind a tag lets a reader check where the tag ends.
void Id3v2Seeds(const fs::path& root, const char* target) {
    const SeedFolder seeds(root, target);
    const std::string audio = Mp3Builder().Frames(Mpeg1Layer3(), 3).Bytes();
    // The encoding byte for Latin-1 is zero, so the length is given explicitly; a literal would
    // end before it.
    const std::string latin1 = std::string(1, '\0');
    // Encoding 1 is UTF-16 with a byte order mark, here FF FE for little-endian, followed by the
    // text "Ti".
    const std::string utf16 = std::string("\x01\xFF\xFE", 3) + std::string("T\0i\0", 4);
    // Encoding, MIME type, picture type 3 for the front cover, a description and the data. The
    // "\x03" stands apart from the "d" because a hex escape would otherwise take the d as another
    // digit.
    const std::string picture = latin1 + "image/jpeg" + std::string(1, '\0') + "\x03" + "d" +
                                std::string(1, '\0') + std::string("\xFF\xD8\xFF\xE0jpeg", 8);
    for (const int version : {3, 4}) {
        // The sixteen zeros at the end are padding: a reader meets a zero where the next frame's
        // name would start. They count in the size of the tag.
        const std::string frames =
            Id3v2Frame(version, "TIT2", latin1 + "Title") + Id3v2Frame(version, "TPE1", utf16) +
            Id3v2Frame(version, "TALB", "\x03" + std::string("Alb\xC3\xBCm")) +
            Id3v2Frame(version, "TPE2", utf16) + Id3v2Frame(version, "TRCK", latin1 + "3/12") +
            Id3v2Frame(version, "TPOS", latin1 + "1/2") + Id3v2Frame(version, "APIC", picture) +
            std::string(16, '\0');
        const std::string name = "v2." + std::to_string(version);
        seeds.Write(name + ".mp3", Id3v2Header(version, 0, frames.size()) + frames + audio);
        // With an extended header of six bytes.
        const std::string extended = version == 3
                                         ? std::string("\0\0\0\x06", 4) + std::string(6, '\0')
                                         : std::string("\0\0\0\x06\x01", 5) + std::string(1, '\0');
        // Flag 0x40 announces the extended header. Its size field follows different rules: in 2.3
        // the 6 leaves out the field's own four bytes, which makes ten in all, while in 2.4 the 6
        // covers the whole of it.
        seeds.Write(name + "-extended.mp3",
                    Id3v2Header(version, '\x40', extended.size() + frames.size()) + extended +
                        frames + audio);
        if (version == 4) {
            // Version 2.4 allows a tag behind the audio. Its footer lets a reader coming from the
            // end find it, here after stepping over the 128 bytes of the ID3v1 tag.
            seeds.Write("v2.4-at-end.mp3", Mp3Builder()
                                               .Frames(Mpeg1Layer3(), 3)
                                               .Id3v2(frames, true)
                                               .Id3v1("T", "A", "B", "2000", "", 0, 1)
                                               .Bytes());
        }
    }
    // ID3v2.2: three-letter names, three-byte sizes, PIC with an image format.
    const auto frame22 = [](const std::string& id, const std::string& body) {
        // The size is plain, highest byte first, so 300 is 00 01 2C. These frames have no flags,
        // which makes their header six bytes long instead of ten.
        const auto size = static_cast<unsigned>(body.size());
        return id + static_cast<char>(size >> 16) + static_cast<char>((size >> 8) & 0xFF) +
               static_cast<char>(size & 0xFF) + body;
    };
    // The image format is exactly three letters with no zero after it, unlike the MIME type of an
    // APIC frame.
    const std::string frames22 =
        frame22("TT2", latin1 + "Title") + frame22("TP1", latin1 + "A") +
        frame22("PIC", latin1 + "JPG\x03" + "d" + std::string(1, '\0') + "jpeg");
    seeds.Write("v2.2.mp3", Id3v2Header(2, 0, frames22.size()) + frames22 + audio);
    // Unsynchronised as a whole: a 0x00 after each 0xFF of the picture.
    const std::string unsynchronised =
        Id3v2Frame(3, "TIT2", latin1 + "Title") +
        Id3v2Frame(3, "APIC",
                   latin1 + "image/jpeg" + std::string(1, '\0') + "\x03d" + std::string(1, '\0') +
                       std::string("\xFF\xD8\xFF\xE0j", 5));
    std::string body;
    // FF D8 FF E0 becomes FF 00 D8 FF 00 E0. The frame sizes were written before this and count
    // the bytes without the extra zeros, so a reader has to remove those before it steps from
    // frame to frame.
    for (std::size_t i = 0; i < unsynchronised.size(); ++i) {
        body += unsynchronised[i];
        if (unsynchronised[i] == '\xFF') {
            body += '\0';
        }
    }
    // Flag 0x80 announces the unsynchronisation. The tag's size counts the bytes as stored, extra
    // zeros included, or the audio would be looked for too early.
    seeds.Write("v2.3-unsynchronised.mp3", Id3v2Header(3, '\x80', body.size()) + body + audio);
    // Compressed frames: 2.3 gives the unpacked size before the data, 2.4 a data length.
    const auto packedTitle = [&latin1](int version) {
        const std::string text = latin1 + std::string(64, 'x');
        // compressBound gives the most room the data can need. compress then sets packedSize to
        // the bytes really used, and the string is cut to that, so the frame's size covers no
        // leftover zeros.
        uLongf packedSize = compressBound(text.size());
        std::string packed(packedSize, '\0');
        compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                 reinterpret_cast<const Bytef*>(text.data()), text.size());
        packed.resize(packedSize);
        // The text is 1 + 64 = 65 bytes, 0x41. Being below 128, it reads the same as a plain
        // number for 2.3 and as a syncsafe one for 2.4; a longer text would need two forms.
        std::string frame = Id3v2Frame(version, "TIT2", std::string("\0\0\0\x41", 4) + packed);
        // The second flag byte: 0x80 means compressed in 2.3, while 2.4 uses 0x08 for that and
        // 0x01 for the data length in front, together 0x09.
        frame[9] = version == 4 ? '\x09' : '\x80';
        return frame;
    };
    for (const int version : {3, 4}) {
        const std::string frames = packedTitle(version) + Id3v2Frame(version, "TPE1", latin1 + "A");
        seeds.Write("v2." + std::to_string(version) + "-compressed.mp3",
                    Id3v2Header(version, 0, frames.size()) + frames + audio);
    }
    // Chapter frames, which hold frames of their own: a table of contents, a chapter with a
    // title and a picture, one with a compressed title, and chapters within chapters.
    for (const int version : {3, 4}) {
        // An identifier ending in a zero, then sixteen bytes for the start and end times and the
        // two byte offsets, then the frames inside the chapter.
        const auto chapter = [version](const std::string& id, const std::string& frames) {
            return Id3v2Frame(version, "CHAP",
                              id + std::string(1, '\0') + std::string(16, '\x01') + frames);
        };
        const std::string zero(1, '\0');
        // The 3 marks a top-level, ordered table and the 2 is the number of entries, which must
        // match the identifiers that follow: c1 and c2. A title frame of its own comes last.
        const std::string contents =
            Id3v2Frame(version, "CTOC",
                       "toc" + zero + "\x03\x02" + "c1" + zero + "c2" + zero +
                           Id3v2Frame(version, "TIT2", latin1 + "Contents"));
        std::string nested = Id3v2Frame(version, "TIT2", latin1 + "Inner");
        // Wraps from the inside out: n3 takes the title, n2 takes n3 and n1 takes n2, so a reader
        // goes three chapters deep. The table of contents does not list them.
        for (const char* id : {"n3", "n2", "n1"}) {
            nested = chapter(id, nested);
        }
        const std::string frames = contents +
                                   chapter("c1", Id3v2Frame(version, "TIT2", latin1 + "One") +
                                                     Id3v2Frame(version, "APIC", picture)) +
                                   chapter("c2", packedTitle(version)) + nested +
                                   Id3v2Frame(version, "TIT2", latin1 + "Title") +
                                   Id3v2Frame(version, "TPE1", latin1 + "A");
        seeds.Write("v2." + std::to_string(version) + "-chapters.mp3",
                    Id3v2Header(version, 0, frames.size()) + frames + audio);
    }
}

// Fills a record as for a scanned MP3 file, with text beyond ASCII in UTF-8. The seeds then change
// the single fields they are about.
TrackRecord Track(const std::string& albumDir, const std::string& baseName) {
    TrackRecord record;
    record.AlbumDir = albumDir;
    // Needs the trailing slash: "/music/Rock/Album/" loses it in parent_path() and gives "Album/",
    // whereas a path without it would give "Rock/". It yields the last folder alone, so albums at
    // other depths set SubDir themselves.
    record.SubDir = fs::path(albumDir).parent_path().filename().string() + "/";
    record.BaseName = baseName;
    record.FileName = baseName + ".mp3";
    record.Title = "Titel " + baseName + " \xC3\xA4\xE2\x82\xAC";
    record.Artist = "K\xC3\xBCnstler";
    record.Album = "Album";
    record.TimeText = "( 03:25 )";
    record.VersionInfo = "1.0 Layer III";
    record.ModeInfo = "Joint-Stereo";
    record.BitRateInfo = "128 kBit/s";
    record.SampleRateInfo = "44100 Hz";
    return record;
}

void ProjectSeeds(const fs::path& root) {
    const SeedFolder seeds(root, "project_file");
    // Takes the list by value, so sorting it leaves the caller's copy as it was. A failed save
    // throws and so ends the whole run.
    const auto save = [&](const std::string& name, AlbumList albums) {
        SortAlbumTracks(albums);
        std::string error;
        if (!album::SaveProject(albums, seeds.File(name), error)) {
            throw std::runtime_error(error);
        }
    };
    AlbumList one;
    // Both lists run in parallel: Tracks[i] holds the records of the folder AlbumDirs[i].
    one.AlbumDirs = {"/music/Rock/Album/"};
    one.Tracks = {{Track("/music/Rock/Album/", "01 First")}};
    one.Tracks[0][0].CoverPath = "/music/Rock/Album/cover.jpg";
    save("one-track.lrp", one);

    AlbumList two;
    // Albums and titles are out of order on purpose of the sort, and the second album mixes
    // folders that differ in the case of one letter.
    two.AlbumDirs = {"/music/b/", "/music/A/"};
    two.Tracks = {{Track("/music/b/", "2"), Track("/music/b/", "1")},
                  {Track("/music/A/", "x"), Track("/music/a/", "y")}};
    // Set before save() sorts, so it belongs to the title "y". The path names a folder, not a
    // picture file.
    two.Tracks[1][1].BackgroundPath = "/tmp/";
    save("two-albums.lrp", two);

    // The root's own album beside albums one and two folders deep.
    AlbumList depths;
    depths.AlbumDirs = {"/music/", "/music/A/B/"};
    depths.Tracks = {{Track("/music/", "top")}, {Track("/music/A/B/", "deep")}};
    // Track() would give "music/" for the root and "B/" for the deeper album, so both are set
    // relative to the collection's root.
    depths.Tracks[0][0].SubDir = "";
    depths.Tracks[1][0].SubDir = "A/B/";
    save("root-and-deeper.lrp", depths);

    // An album with its disc folders, which join it by their track numbers counting on.
    AlbumList discs;
    discs.AlbumDirs = {"/music/A/"};
    discs.Tracks = {
        {Track("/music/A/", "own"), Track("/music/A/CD1/", "one"), Track("/music/A/CD2/", "two")}};
    discs.Tracks[0][1].SubDir = "A/CD1/";
    discs.Tracks[0][2].SubDir = "A/CD2/";
    save("disc-album.lrp", discs);

    // No save writes these: a record of a folder beside the collection, naming no MP3 file.
    TrackRecord outside = Track("/music/secret/", "id_rsa");
    outside.SubDir = "x/";
    outside.FileName = "id_rsa";
    // Serialises one record without going through SaveProject, which takes whole albums. The size
    // is passed along because the bytes may contain zeros.
    const auto bytes = [](const TrackRecord& record) {
        const TrackBytes serialized = SerializeTrack(record);
        return std::string(serialized.data(), serialized.size());
    };
    // An ordinary record comes first, so a reader has accepted one before it meets the other.
    seeds.Write("outside.lrp", bytes(Track("/music/Rock/", "01")) + bytes(outside));
}

void SchemeSeeds(const fs::path& root) {
    const SeedFolder seeds(root, "colour_scheme");
    std::vector<int> colours;
    for (int i = 0; i < 13; ++i) {
        // The values at 3, 7 and 11 become large negative numbers, the first being 198153 -
        // 2147483647 = -2147285494. The rest run from 0 upwards, and none overflows an int.
        colours.push_back(i * 0x10203 - (i % 4 == 3 ? 0x7FFFFFFF : 0));
    }
    std::string error;
    if (!colours::WriteScheme(seeds.File("written.lrf"), colours, error)) {
        throw std::runtime_error(error);
    }
    // Fifteen lines ending in a bare line feed, with a sign in front of some numbers, so it
    // differs from the written scheme in both line ends and line count.
    seeds.Write("lf-extra.lrf", "0\n16777215\n-1\n+5\n255\n65280\n1\n2\n3\n4\n5\n6\n7\n8\n9\n");
    // Three lines: a number, the lowest 32-bit integer and a word that is no number.
    seeds.Write("short.lrf", "12\r\n-2147483648\r\nabc\r\n");
}

// One file goes through the program's own writer, the other holds forms that a reader meets in
// files edited by hand.
void IniSeeds(const fs::path& root) {
    const SeedFolder seeds(root, "ini_file");
    ini::IniFile written(seeds.File("written.ini"));
    written.WriteString("Settings", "Language", "Deutsch");
    written.WriteInteger("Settings", "NoWidth", 2);
    written.WriteInteger("ColorCfg", "Key", -16777216);
    written.WriteBool("Settings", "a", true);
    // Gathers a byte order mark, blanks around a section's name and text behind it, quoted values,
    // hexadecimal numbers with 0x and $, a key and a section repeated in another case, an empty
    // section name, an empty key and a section without its closing bracket.
    seeds.Write("quirks.ini",
                "\xEF\xBB\xBF; comment\r\n  [ Settings ]  tail\r\nKey = \"quoted\" \r\n"
                "key=second\r\nWinTop=0x7FFFFFFF\r\nOverScanLeft=$10\r\n"
                "[settings]\r\nKey=hidden\r\n[]\r\n=empty key\r\nM1='x'\r\n[open\r\n");
}

void LanguageSeeds(const fs::path& root) {
    const SeedFolder seeds(root, "language_file");
    ini::IniFile file(seeds.File("two-languages.cfg"));
    const std::vector<std::string>& keys = i18n::LanguageKeys();
    // Every seventh key keeps the seed small and leaves the others without a translation, so a
    // reader has to cope with gaps.
    for (std::size_t i = 0; i < keys.size(); i += 7) {
        file.WriteString("Deutsch", keys[i], "Text " + std::to_string(i) + " \xC3\xA4");
        // The length varies with the index: key 0 gets an empty text, key 21 gets 21 letters and
        // key 28 gets 3.
        file.WriteString("English", keys[i], std::string(i % 25, 'e'));
    }
}

void BmpSeeds(const fs::path& root) {
    const SeedFolder seeds(root, "mklogo_bmp");
    tooltest::RgbImage picture(tooltest::kWidth, tooltest::kHeight, {10, 200, 30});
    picture.Fill(0, 0, 352, 288, {255, 0, 0});
    picture.Fill(352, 288, 704, 576, {0, 0, 255});
    seeds.Write("bottom-up.bmp", tooltest::EncodeBmp(picture));
    // Changes three things at once from the file before: the row order, the size of the
    // information header and a gap of six bytes, so a reader must take the pixels' place from the
    // file and not assume it.
    tooltest::BmpLayout topDown;
    topDown.topDown = true;
    topDown.headerSize = 124;
    topDown.gap = 6;
    seeds.Write("top-down-v5.bmp", tooltest::EncodeBmp(picture, topDown));
    seeds.Write("small.bmp", tooltest::EncodeBmp(tooltest::RgbImage(4, 4, {1, 2, 3})));
}

void CSourceSeeds(const fs::path& root) {
    const SeedFolder seeds(root, "c2bin_source");
    // As mklogo writes it, for a picture of 4 x 2.
    seeds.Write("mklogo.c", "/* Made by mklogo from x.bmp: 4 x 2, YCbCr 4:2:0. */\n"
                            "const unsigned int e2logo_width = 4;\n"
                            "const unsigned int e2logo_height = 2;\n"
                            "const unsigned char e2logo[12] = {\n"
                            "16,32,48,64,80,96,112,128,144,160,176,192,\n};\n");
    // Twelve bytes are what a 4 x 2 picture needs in 4:2:0: eight for brightness and two for each
    // colour component. Here they are hexadecimal instead of decimal.
    seeds.Write("hex.c", "const unsigned char e2logo[12] = {\n"
                         "0x10,0x20,0x30,0x40,0x50,0x60,0x70,0x80,0x90,0xa0,0xb0,0xc0,\n};\n");
    // Semicolons, quotes and braces inside literals, a continued directive, a function and a
    // struct stand before the data, so a reader cannot go by punctuation alone. The numbers mix
    // decimal, octal, hexadecimal and suffixes, and the six bytes fit 2 x 2 pixels: four for
    // brightness and two for colour.
    seeds.Write("mixed.c", "#include <stdint.h>\n#define X \\\n  1\n// line\n"
                           "static const char* s = \"a;b\\\"{\";\nchar c = '}';\n"
                           "int f(void) { return 0; }\nstruct s { int a; };\n"
                           "const uint8_t Width = 2u, Height = 2UL;\n"
                           "uint8_t pic[] = { 255, 0377, 0XfF, 1, 2, 3 };\n");
    // The first byte asks for padding, so the source crosses the reader's window.
    seeds.Write("padded.c", std::string("\x81\x01\x40", 3) + "unsigned char a[] = {0x01,0x02};\n");
    seeds.Write("comment-padded.c",
                std::string("\x82\x02\x00", 3) + "*/ unsigned char b[2]={1,\n2};");
}

QImage Quarters() {
    // A new QImage holds undefined pixels. The four squares of 8 x 8 cover the 16 x 16 completely,
    // so the seed comes out the same on each run.
    QImage image(16, 16, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 8, 8, Qt::red);
    painter.fillRect(8, 0, 8, 8, Qt::green);
    painter.fillRect(0, 8, 8, 8, Qt::blue);
    painter.fillRect(8, 8, 8, 8, Qt::white);
    return image;
}

// A JPEG of one colour in a colour space the program's writer does not use.
void WriteJpegOf(const std::string& path, J_COLOR_SPACE space, const std::vector<JSAMPLE>& pixel,
                 bool progressive) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        throw std::runtime_error("cannot write " + path);
    }
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // Set before jpeg_create_compress, which already reports through it. The standard handler
    // prints a message and exits the process on a fatal error, so the code below needs no error
    // path.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = 16;
    info.image_height = 8;
    // The pixel gives one value per component, so its length has to suit the colour space: one for
    // grey, four for CMYK.
    info.input_components = static_cast<int>(pixel.size());
    info.in_color_space = space;
    // The defaults depend on the colour space set above and would overwrite quality and
    // progression, so the call stands between them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 75, TRUE);
    if (progressive) {
        jpeg_simple_progression(&info);
    }
    jpeg_start_compress(&info, TRUE);
    // One row of 16 pixels, 64 bytes for CMYK, which is handed over again for each of the 8 lines.
    std::vector<JSAMPLE> row;
    for (unsigned x = 0; x < info.image_width; ++x) {
        row.insert(row.end(), pixel.begin(), pixel.end());
    }
    JSAMPROW rows[] = {row.data()};
    // The library advances next_scanline itself, and finishing before the last line would be an
    // error.
    while (info.next_scanline < info.image_height) {
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Writes out what is still buffered, so it has to come before the file is closed.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

void PictureSeeds(const fs::path& root) {
    const SeedFolder jpegs(root, "picture_jpeg");
    std::string error;
    if (!page::WriteJpeg(Quarters(), jpegs.File("quarters.jpg"), 90, error)) {
        throw std::runtime_error(error);
    }
    // The grey picture is also the progressive one, so two seeds cover both colour spaces and both
    // scan orders.
    WriteJpegOf(jpegs.File("grey-progressive.jpg"), JCS_GRAYSCALE, {128}, true);
    WriteJpegOf(jpegs.File("cmyk.jpg"), JCS_CMYK, {255, 0, 0, 255}, false);

    const SeedFolder bmps(root, "picture_bmp");
    const QImage picture = Quarters();
    // After one failure the && skips the remaining saves, and a single error is reported for the
    // group.
    bool saved = picture.save(QString::fromStdString(bmps.File("rgb.bmp")), "BMP");
    // Eight bits and then one bit per pixel make the files carry a colour table, which the first
    // one does without.
    saved = saved && picture.convertToFormat(QImage::Format_Indexed8)
                         .save(QString::fromStdString(bmps.File("indexed.bmp")), "BMP");
    saved = saved && picture.convertToFormat(QImage::Format_Mono)
                         .save(QString::fromStdString(bmps.File("mono.bmp")), "BMP");
    // Qt looks at the content when the name's kind does not read it.
    saved = saved && picture.save(QString::fromStdString(bmps.File("png-named.bmp")), "PNG");
    if (!saved) {
        throw std::runtime_error("cannot write the BMP seeds");
    }
}

} // namespace

// Returns 2 for wrong arguments, 1 when a seed could not be written and 0 otherwise, so a build
// step can tell whether the seeds are complete.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    // Has to be set before the application object, which picks its platform when constructed. With
    // offscreen the tool runs on machines without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const fs::path root = argv[1];
    // The functions do not depend on one another, as each fills its own folders. The first fault
    // ends the run and leaves the seeds written so far.
    try {
        MpegSeeds(root);
        Id3v1Seeds(root);
        Id3v2Seeds(root, "id3v2_tag");
        Id3v2Seeds(root, "id3v2_walk");
        ProjectSeeds(root);
        SchemeSeeds(root);
        IniSeeds(root);
        LanguageSeeds(root);
        BmpSeeds(root);
        CSourceSeeds(root);
        PictureSeeds(root);
    } catch (const std::exception& fault) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", fault.what());
        return 1;
    }
    return 0;
}
