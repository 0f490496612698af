// lumora-info's texts: the quick paths for plain text and plain names against the plain rules
// they stand for (Qt's UTF-8 conversion, a byte-by-byte escape, std::filesystem's split).

#include "app/info/InfoLine.h"
#include "core/album/TitleTexts.h"
#include "core/mpgtools/TMPEGAudio.h"

#include <gtest/gtest.h>

#include <QString>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

std::string Hex(const char* prefix, unsigned char byte) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%s%02X", prefix, byte);
    return digits;
}

// The JSON string as the whole text converted by Qt, then escaped byte by byte.
std::string ReferenceJson(const std::string& bytes) {
    // Converting to QString and back replaces malformed bytes with U+FFFD, so the loop below sees
    // only valid UTF-8. The length is passed along because a text may hold a NUL, where a
    // conversion without a length would stop.
    const std::string text =
        QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
    std::string out = "\"";
    for (const char c : text) {
        // Where char is signed, the bytes of a multi-byte character are negative. Compared without
        // this cast they would count as below 0x20 and be escaped as control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"') {
            out += "\\\"";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20) {
            // Newline, carriage return and tab have taken their short forms by now. 0x7F is not
            // below 0x20, so it passes unchanged here, unlike in ReferencePrintable.
            out += Hex("\\u00", byte);
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Works on the raw bytes without any UTF-8 conversion, so a loose 0xFC stays as it is, and quotes
// are not escaped.
std::string ReferencePrintable(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Doubling the backslash keeps the result unambiguous: a newline becomes \n, while a
        // backslash followed by the letter n becomes \\n.
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            out += Hex("\\x", byte);
        } else {
            out += c;
        }
    }
    return out;
}

// Texts made of the pieces that matter to the escapes, the UTF-8 check and the eight-byte
// steps: plain letters, quotes, backslashes, control characters, whole sequences of every
// length, byte order marks, noncharacters, surrogates, overlong forms and loose bytes.
std::vector<std::string> MixedTexts() {
    // Neighbouring pieces can also join into something new: "\xC3" followed by "\x80" is a valid
    // two-byte character, though each alone is malformed. The NUL needs the counted constructor,
    // since the literal "\0" would make an empty string.
    static const std::vector<std::string> kPieces = {"a",
                                                     "Plain words ",
                                                     "\"",
                                                     "\\",
                                                     "\n",
                                                     "\t",
                                                     "\r",
                                                     std::string(1, '\0'),
                                                     "\x01",
                                                     "\x1F",
                                                     "\x7F",
                                                     "\xC3\xA4",
                                                     "\xE2\x80\x93",
                                                     "\xF0\x9F\x8E\xB5",
                                                     "\xEF\xBB\xBF",
                                                     "\xEF\xBF\xBE",
                                                     "\xEF\xBF\xBF",
                                                     "\xEF\xB7\x90",
                                                     "\xF4\x8F\xBF\xBF",
                                                     "\xED\xA0\x80",
                                                     "\xC0\xAF",
                                                     "\xE0\x80\xAF",
                                                     "\xF4\x90\x80\x80",
                                                     "\xF5",
                                                     "\xFF",
                                                     "\x80",
                                                     "\xBF",
                                                     "\xC3",
                                                     "\xE2\x80",
                                                     "\xF0\x9F\x8E",
                                                     "\xFC\xDF"};
    // The seed is fixed and the generator's sequence is laid down by the standard, so both tests
    // get the same texts on every run and a failure can be repeated. Plain remainders are used
    // below because the library's distributions may differ between implementations.
    std::mt19937 random(20240611);
    std::vector<std::string> texts;
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        // From 0 to 11 pieces, so empty texts occur too.
        const int pieces = static_cast<int>(random() % 12);
        for (int k = 0; k < pieces; ++k) {
            text += kPieces[random() % kPieces.size()];
        }
        texts.push_back(text);
    }
    for (int i = 0; i < 2000; ++i) { // loose bytes of every value
        // From 0 to 23 bytes, which gives lengths below, at and between multiples of eight.
        std::string text(random() % 24, '\0');
        for (char& c : text) {
            c = static_cast<char>(random() % 256);
        }
        texts.push_back(text);
    }
    return texts;
}

TEST(InfoLine, JsonStringsEscapeAndReplaceBytesThatAreNotUtf8) {
    // Written out by hand, so a mistake shared by JsonString and ReferenceJson would still show.
    // Each malformed byte gets its own U+FFFD: the cut-off "\xE2\x80" becomes two. The literal is
    // split before "e" because "\xDFe" would be read as one longer hexadecimal escape.
    const struct {
        std::string text;
        std::string json;
    } cases[] = {
        {"", "\"\""},
        {"Plain ASCII words, longer than eight bytes",
         "\"Plain ASCII words, longer than eight bytes\""},
        {"Say \"hi\"\\ \t now\nand\r\x01\x1F\x7F",
         "\"Say \\\"hi\\\"\\\\ \\t now\\nand\\r\\u0001\\u001F\x7F\""},
        {std::string("NUL\0here", 8), "\"NUL\\u0000here\""},
        {"K\xC3\xBCnstler \xE2\x80\x93 \xF0\x9F\x8E\xB5",
         "\"K\xC3\xBCnstler \xE2\x80\x93 \xF0\x9F\x8E\xB5\""},
        {"Gr\xFC\xDF"
         "e",
         "\"Gr\xEF\xBF\xBD\xEF\xBF\xBD"
         "e\""},
        {"cut at the end \xE2\x80", "\"cut at the end \xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(info::JsonString(c.text), c.json) << c.text;
    }
    for (const std::string& text : MixedTexts()) {
        // ASSERT ends the test at the first of the 22,000 texts that differs, and the message
        // shows the text with its control characters readable.
        ASSERT_EQ(info::JsonString(text), ReferenceJson(text)) << ReferencePrintable(text);
    }
}

TEST(InfoLine, PrintableNamesEscapeBackslashAndControlCharacters) {
    // The bytes 0xFC and 0xDF and the quotes come out as they went in; only the newline, the
    // backslash and 0x7F change.
    EXPECT_EQ(info::Printable("Gr\xFC\xDF"
                              "e\nzwei \\ \"drei\"\x7F.mp3"),
              "Gr\xFC\xDF"
              "e\\nzwei \\\\ \"drei\"\\x7F.mp3");
    for (const std::string& text : MixedTexts()) {
        ASSERT_EQ(info::Printable(text), ReferencePrintable(text)) << ReferencePrintable(text);
    }
}

// Without tags the shown texts come from the folder and the base name, so they show how a
// name was split.
TEST(InfoLine, ShownTextsSplitNamesAsTheFileSystemLibraryDoes) {
    namespace fs = std::filesystem;
    const TMPEGAudio untagged;
    // One reader takes all the names in turn, so anything wrongly carried over from one name to
    // the next would show up as a wrong text.
    info::TagFactsReader reader;
    for (const std::string name :
         {"/Band - Platte/01 - Lied.mp3", "/music/Band - Platte/02. Zwei.tar.mp3",
          "/Band - Platte/.hidden.mp3", "/Band - Platte/no extension", "/Band - Platte/dot.",
          "/top.mp3", "/a/./Band - Platte/03 x.mp3", "/a/../Band - Platte/04 y.mp3",
          "/a//Band - Platte/05 z.mp3", "/a/Band - Platte//06 w.mp3", "/a/Band - Platte/..",
          "/a/Band - Platte/.", "relative.mp3", "Band - Platte/07 - Rel.mp3",
          "./Band - Platte/08 - Rel.mp3",
          "Gr\xFC\xDF"
          "e/09 \xFF.mp3",
          ""}) {
        const fs::path path(name);
        std::error_code error;
        // A relative name such as "relative.mp3" has no parent of its own, so it is made absolute
        // first to get a folder. With the error code a failure does not throw, and the name's own
        // parent is used instead.
        fs::path folder = fs::absolute(path, error).parent_path();
        if (error) {
            folder = path.parent_path();
        }
        std::string albumDir = folder.string();
        // The folder must end in exactly one slash: the parent of "/top.mp3" is "/" already and
        // must not become "//". Emptiness is tested first because back() needs at least one
        // character.
        if (albumDir.empty() || albumDir.back() != '/') {
            albumDir += '/';
        }
        // The stem drops only the last extension: "02. Zwei.tar.mp3" gives "02. Zwei.tar", and
        // ".hidden.mp3" gives ".hidden".
        const album::TitleNames expected =
            album::TitleTexts(untagged, {}, albumDir, "", path.stem().string());
        const info::TagFacts& facts = reader.Read(name, untagged, {});
        EXPECT_EQ(facts.shown.title, expected.title) << name;
        EXPECT_EQ(facts.shown.artist, expected.artist) << name;
        EXPECT_EQ(facts.shown.album, expected.album) << name;
    }
}

} // namespace
