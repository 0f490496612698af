#include "app/info/InfoLine.h"

#include "core/album/TrackText.h"
#include "core/mpgtools/TMPEGAudio.h"
#include "core/text/CaseFold.h"
#include "core/text/Utf8Path.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

namespace info {
namespace {

// A line is made of some thirty pieces. They are written through a pointer into room made at
// the end of the output for the line's longest form, each with a plain copy: an append that
// checks the string's capacity for every piece costs several times more.
class Room {
public:
    // Room for a line whose texts hold textBytes bytes in all.
    Room(std::string& out, std::size_t textBytes)
        : out_(out)
        , start_(out.size()) {
        out.resize(start_ + kFixedBytes + kMostPerByte * textBytes);
        at_ = out.data() + start_;
    }
    ~Room() { out_.resize(static_cast<std::size_t>(at_ - out_.data())); }
    Room(const Room&) = delete;
    Room& operator=(const Room&) = delete;

    // The most bytes a byte of a text becomes ("\u00XX"), and room enough for the rest of a
    // line: its words and numbers.
    static constexpr std::size_t kMostPerByte = 6;
    static constexpr std::size_t kFixedBytes = 1024;

    void Put(char c) { *at_++ = c; }
    void Put(std::string_view text) {
        std::memcpy(at_, text.data(), text.size());
        at_ += text.size();
    }
    template <std::size_t N>
    void Put(const char (&word)[N]) {
        std::memcpy(at_, word, N - 1);
        at_ += N - 1;
    }
    void Hex(std::string_view prefix, unsigned char byte) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        Put(prefix);
        at_[0] = kDigits[byte >> 4];
        at_[1] = kDigits[byte & 0xF];
        at_ += 2;
    }
    void Number(long long value) { at_ = std::to_chars(at_, at_ + 24, value).ptr; }

    char* At() const { return at_; }
    // Moves the write position, back to undo what was written since, or on past bytes written
    // through At().
    void MoveTo(char* at) { at_ = at; }

private:
    std::string& out_;
    std::size_t start_;
    char* at_ = nullptr;
};

// The escape of a byte that a printed name (json false) or a JSON string cannot hold as it
// is: the backslash, line feed, carriage return and tab by their letters, a quote in JSON,
// any other byte in hex.
void PutEscape(Room& room, unsigned char byte, bool json) {
    switch (byte) {
    case '\\':
        room.Put("\\\\");
        return;
    case '\n':
        room.Put("\\n");
        return;
    case '\r':
        room.Put("\\r");
        return;
    case '\t':
        room.Put("\\t");
        return;
    case '"':
        if (json) {
            room.Put("\\\"");
            return;
        }
        break;
    default:
        break;
    }
    room.Hex(json ? "\\u00" : "\\x", byte);
}

// Tests on eight bytes at once. Below and Equal set the high bit of each byte of word that is
// below limit (at most 0x80) or equal to byte; a borrow may set it in a later byte too, but a
// word without such a byte gives 0. Most texts pass in whole words.
constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kHighBits = 0x8080808080808080;

constexpr std::uint64_t Below(std::uint64_t word, unsigned char limit) {
    return (word - kOnes * limit) & ~word & kHighBits;
}

constexpr std::uint64_t Equal(std::uint64_t word, unsigned char byte) {
    return Below(word ^ (kOnes * byte), 1);
}

std::uint64_t WordAt(const char* bytes) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// Writes text, the bytes that special picks through escape, the others as they are;
// wordSpecial is special's test on eight bytes.
template <typename WordSpecial, typename Special, typename Escape>
void PutEscaped(Room& room, std::string_view text, WordSpecial wordSpecial, Special special,
                Escape escape) {
    const char* p = text.data();
    const char* const end = p + text.size();
    char* at = room.At(); // a pointer of its own, as in PutJsonText
    while (p < end) {
        if (end - p >= 8 && wordSpecial(WordAt(p)) == 0) {
            std::memcpy(at, p, 8);
            at += 8;
            p += 8;
            continue;
        }
        const auto byte = static_cast<unsigned char>(*p);
        if (special(byte)) {
            room.MoveTo(at);
            escape(byte);
            at = room.At();
        } else {
            *at++ = *p;
        }
        ++p;
    }
    room.MoveTo(at);
}

// A text in double quotes for the text line; control characters (NUL bytes of a year
// field, say) are shown as \xNN.
void PutQuoted(Room& room, std::string_view text) {
    room.Put('"');
    PutEscaped(
        room, text,
        [](std::uint64_t word) { return Below(word, 0x20) | Equal(word, '"') | Equal(word, '\\'); },
        [](unsigned char byte) { return byte < 0x20 || byte == '"' || byte == '\\'; },
        [&room](unsigned char byte) { room.Hex("\\x", byte); });
    room.Put('"');
}

// A title, its artist and its album as the text line names them: the title quoted, then
// ", artist" and ", album" with theirs.
void PutTexts(Room& room, std::string_view title, std::string_view artist, std::string_view album) {
    PutQuoted(room, title);
    room.Put(", artist ");
    PutQuoted(room, artist);
    room.Put(", album ");
    PutQuoted(room, album);
}

void PutPrintable(Room& room, std::string_view text) {
    PutEscaped(
        room, text,
        [](std::uint64_t word) {
            return Below(word, 0x20) | Equal(word, 0x7F) | Equal(word, '\\');
        },
        [](unsigned char byte) { return byte < 0x20 || byte == 0x7F || byte == '\\'; },
        [&room](unsigned char byte) { PutEscape(room, byte, false); });
}

// The length of the well-formed UTF-8 sequence at p that text::ValidUtf8 passes on
// unchanged, or 0. Byte order marks and noncharacters are left to the conversion, which
// drops a mark at the start.
std::size_t PlainSequenceLength(const char* p, const char* end) {
    const auto lead = static_cast<unsigned char>(*p);
    std::size_t length = 0;
    std::uint32_t point = 0;
    std::uint32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1Fu;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0Fu;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07u;
        least = 0x10000;
    } else {
        return 0;
    }
    if (static_cast<std::size_t>(end - p) < length) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(p[k]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        point = (point << 6) | (next & 0x3Fu);
    }
    if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF) ||
        point == 0xFEFF || (point >= 0xFDD0 && point <= 0xFDEF) || (point & 0xFFFE) == 0xFFFE) {
        return 0;
    }
    return length;
}

// Writes text as the inside of a JSON string. With checkUtf8, false (and the room partly
// written) at the first byte that is not part of a sequence PlainSequenceLength accepts.
// What a byte of a JSON string asks for: nothing, an escape, or a look at its UTF-8 sequence.
enum class JsonByte : std::uint8_t { kPlain, kEscape, kHigh };

constexpr std::array<JsonByte, 256> kJsonBytes = [] {
    std::array<JsonByte, 256> kinds{};
    for (std::size_t byte = 0; byte < kinds.size(); ++byte) {
        kinds[byte] = byte >= 0x80                                 ? JsonByte::kHigh
                      : byte < 0x20 || byte == '"' || byte == '\\' ? JsonByte::kEscape
                                                                   : JsonByte::kPlain;
    }
    return kinds;
}();

bool PutJsonText(Room& room, std::string_view text, bool checkUtf8) {
    const char* p = text.data();
    const char* const end = p + text.size();
    const auto special = [](std::uint64_t word) {
        return Below(word, 0x20) | Equal(word, '"') | Equal(word, '\\') | (word & kHighBits);
    };
    // Written through a pointer of its own: the compiler cannot keep the room's in a register,
    // as a char written might be part of it.
    char* at = room.At();
    // The last bytes of a longer text are tried once as the word that ends the text: when
    // all eight are plain, those before p among them were copied as they are.
    bool tailTried = text.size() < 8;
    while (p < end) {
        const auto left = end - p;
        if (left >= 8 && special(WordAt(p)) == 0) {
            std::memcpy(at, p, 8);
            at += 8;
            p += 8;
            continue;
        }
        if (left < 8 && !tailTried) {
            tailTried = true;
            if (special(WordAt(end - 8)) == 0) {
                std::memcpy(at - (8 - left), end - 8, 8);
                at += left;
                break;
            }
        }
        const auto byte = static_cast<unsigned char>(*p);
        switch (kJsonBytes[byte]) {
        case JsonByte::kPlain:
            *at++ = *p++;
            break;
        case JsonByte::kEscape:
            room.MoveTo(at);
            PutEscape(room, byte, true);
            at = room.At();
            ++p;
            break;
        case JsonByte::kHigh: {
            const std::size_t length = checkUtf8 ? PlainSequenceLength(p, end) : 1;
            if (length == 0) {
                room.MoveTo(at);
                return false;
            }
            for (std::size_t k = 0; k < length; ++k) {
                *at++ = *p++;
            }
            break;
        }
        }
    }
    room.MoveTo(at);
    return true;
}

// Room's bound holds here too: the conversion makes at most three bytes (U+FFFD) of a byte,
// and only the plain ASCII bytes, which it keeps, can become an escape.
void PutJsonString(Room& room, std::string_view bytes) {
    // JSON is UTF-8: a byte that is no part of a valid sequence becomes U+FFFD, as the window
    // reads it. Well-formed text, by far the most, needs no conversion.
    room.Put('"');
    char* const start = room.At();
    if (!PutJsonText(room, bytes, true)) {
        room.MoveTo(start);
        const std::string converted = text::ValidUtf8(bytes);
        PutJsonText(room, converted, false);
    }
    room.Put('"');
}

// A file with a Xing header has no one bit rate (BitRate is -1): its average stands in for
// it, as on the album page, with a mark that says so.
bool IsVbr(const TMPEGAudio& audio) {
    return audio.Data.BitRate < 0;
}

int ShownBitRate(const TMPEGAudio& audio) {
    return IsVbr(audio) ? audio.AverageBitRate() : audio.Data.BitRate;
}

// Where the file name starts in an absolute name that a plain string search splits as
// std::filesystem would: npos for the rare names that need the full rules (no file name,
// "." or "..", a doubled slash before the name).
std::size_t PlainNameStart(const std::string& absolute) {
    const std::size_t slash = absolute.rfind('/');
    if (slash == std::string::npos || slash + 1 == absolute.size() ||
        (slash > 0 && absolute[slash - 1] == '/')) {
        return std::string::npos;
    }
    const std::string_view name = std::string_view(absolute).substr(slash + 1);
    return name == "." || name == ".." ? std::string::npos : slash + 1;
}

} // namespace

void ReadId3v2WithAnalysis(TMPEGAudio& audio, tags::Id3v2Tag& tag) {
    audio.OnAnalysed = [&tag](mpgtools::AudioFileReader& file) {
        tag = tags::ReadId3v2(file, false);
    };
}

TagFactsReader::TagFactsReader() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    if (!error) {
        workingFolder_ = text::Utf8FromPath(folder);
    }
}

const TagFacts& TagFactsReader::Read(const std::string& file, const TMPEGAudio& audio,
                                     tags::Id3v2Tag id3v2) {
    facts_.id3v2 = std::move(id3v2);
    // The album folder is the absolute name's parent, the base name its stem, as
    // std::filesystem splits them; a string search does it for every usual name.
    constexpr bool kSlashNames = std::filesystem::path::preferred_separator == '/';
    std::size_t nameStart = std::string::npos;
    if (kSlashNames && !file.empty() && (file[0] == '/' || !workingFolder_.empty())) {
        absolute_.clear();
        if (file[0] != '/') {
            absolute_ += workingFolder_;
            if (absolute_.back() != '/') {
                absolute_ += '/';
            }
        }
        absolute_ += file;
        nameStart = PlainNameStart(absolute_);
    }
    if (nameStart != std::string::npos) {
        albumDir_.assign(absolute_, 0, nameStart);
        const std::string_view name = std::string_view(absolute_).substr(nameStart);
        const std::size_t dot = name.rfind('.');
        const std::string_view stem =
            dot == 0 || dot == std::string_view::npos ? name : name.substr(0, dot);
        baseName_.assign(stem.data(), stem.size());
    } else {
        namespace fs = std::filesystem;
        const fs::path path = text::PathFromUtf8(file);
        std::error_code error;
        fs::path folder = fs::absolute(path, error).parent_path();
        if (error) {
            folder = path.parent_path();
        }
        albumDir_ = text::Utf8FromPath(folder);
        if (albumDir_.empty() || albumDir_.back() != '/') {
            albumDir_ += '/';
        }
        baseName_ = text::Utf8FromPath(path.stem());
    }
    facts_.shown = album::TitleTexts(audio, facts_.id3v2, albumDir_, "", baseName_);
    return facts_;
}

std::string Printable(const std::string& text) {
    std::string out;
    {
        Room room(out, text.size());
        PutPrintable(room, text);
    }
    return out;
}

namespace {

// The texts of the tags: the ID3v1 texts as the collection stores them (a file without the
// tag has the unknown title and artist), without a copy of each.
const std::string& TitleOf(const TMPEGAudio& audio) {
    return audio.IsTagged() ? audio.Data.Title : audio.UnknownTitle;
}

const std::string& ArtistOf(const TMPEGAudio& audio) {
    return audio.IsTagged() ? audio.Data.Artist : audio.UnknownArtist;
}

// The texts of a line and their sizes, for its room.
struct LineTexts {
    std::string version;
    std::string layer;
    std::string mode;
    std::string time;

    explicit LineTexts(const TMPEGAudio& audio)
        : version(audio.VersionText())
        , layer(audio.LayerText())
        , mode(audio.ModeText())
        , time(album::FormatTrackTime(audio.Data.Duration)) {}

    std::size_t Bytes(const std::string& file, const TMPEGAudio& audio,
                      const TagFacts& facts) const {
        const TMPEGFileInfo& data = audio.Data;
        const tags::Id3v2Tag& id3v2 = facts.id3v2;
        return file.size() + version.size() + layer.size() + mode.size() + time.size() +
               TitleOf(audio).size() + ArtistOf(audio).size() + data.Album.size() +
               data.Year.size() + data.Comment.size() + id3v2.title.size() + id3v2.artist.size() +
               id3v2.album.size() + facts.shown.title.size() + facts.shown.artist.size() +
               facts.shown.album.size();
    }
};

} // namespace

void AppendTextLine(std::string& line, const std::string& file, const TMPEGAudio& audio,
                    const TagFacts& facts) {
    const TMPEGFileInfo& data = audio.Data;
    const LineTexts texts(audio);
    Room room(line, texts.Bytes(file, audio, facts));
    PutPrintable(room, file);
    room.Put(": ");
    room.Put(texts.version);
    room.Put(" Layer ");
    room.Put(texts.layer);
    room.Put(", ");
    room.Put(texts.mode);
    room.Put(", ");
    room.Number(ShownBitRate(audio));
    if (IsVbr(audio)) {
        room.Put(" kBit/s (VBR, average), ");
    } else {
        room.Put(" kBit/s, ");
    }
    room.Number(data.SampleRate);
    room.Put(" Hz, ");
    room.Number(data.Duration);
    room.Put(" s ");
    room.Put(texts.time);
    room.Put(", frame ");
    room.Number(data.FrameLength);
    room.Put(" bytes, first frame at ");
    room.Number(audio.FirstFrameOffset);
    if (audio.IsTagged()) {
        room.Put(", tagged: title ");
    } else {
        room.Put(", untagged: title ");
    }
    PutTexts(room, TitleOf(audio), ArtistOf(audio), data.Album);
    room.Put(", year ");
    PutQuoted(room, data.Year);
    room.Put(", comment ");
    PutQuoted(room, data.Comment);
    room.Put(", genre ");
    room.Number(data.Genre);
    room.Put(", track ");
    room.Number(data.Track);
    const tags::Id3v2Tag& id3v2 = facts.id3v2;
    if (id3v2.version == 0) {
        room.Put("; no ID3v2");
    } else {
        room.Put("; ID3v2.");
        room.Number(id3v2.version);
        room.Put(": title ");
        PutTexts(room, id3v2.title, id3v2.artist, id3v2.album);
        room.Put(", pictures ");
        room.Number(id3v2.pictures);
    }
    room.Put("; shown: title ");
    PutTexts(room, facts.shown.title, facts.shown.artist, facts.shown.album);
    room.Put('\n');
}

std::string JsonString(const std::string& bytes) {
    std::string out;
    {
        Room room(out, bytes.size());
        PutJsonString(room, bytes);
    }
    return out;
}

void AppendJsonLine(std::string& line, const std::string& file, const TMPEGAudio& audio,
                    const TagFacts& facts) {
    const TMPEGFileInfo& data = audio.Data;
    const LineTexts texts(audio);
    Room room(line, texts.Bytes(file, audio, facts));
    const auto text = [&room](const auto& key, std::string_view value) {
        room.Put(key);
        PutJsonString(room, value);
    };
    const auto number = [&room](const auto& key, long long value) {
        room.Put(key);
        room.Number(value);
    };
    // The texts the program makes itself (version, layer, mode, time) are plain ASCII.
    const auto plain = [&room](const auto& key, std::string_view value) {
        room.Put(key);
        room.Put('"');
        room.Put(value);
        room.Put('"');
    };
    const auto flag = [&room](const auto& key, bool value) {
        room.Put(key);
        if (value) {
            room.Put("true");
        } else {
            room.Put("false");
        }
    };
    text("{\"file\":", file);
    plain(",\"version\":", texts.version);
    plain(",\"layer\":", texts.layer);
    plain(",\"mode\":", texts.mode);
    number(",\"bitrate\":", ShownBitRate(audio));
    flag(",\"vbr\":", IsVbr(audio));
    number(",\"samplerate\":", data.SampleRate);
    number(",\"duration\":", data.Duration);
    plain(",\"time\":", texts.time);
    number(",\"framelength\":", data.FrameLength);
    number(",\"firstframe\":", audio.FirstFrameOffset);
    flag(",\"tagged\":", audio.IsTagged());
    text(",\"title\":", TitleOf(audio));
    text(",\"artist\":", ArtistOf(audio));
    text(",\"album\":", data.Album);
    text(",\"year\":", data.Year);
    text(",\"comment\":", data.Comment);
    number(",\"genre\":", data.Genre);
    number(",\"track\":", data.Track);
    const tags::Id3v2Tag& id3v2 = facts.id3v2;
    if (id3v2.version == 0) {
        room.Put(",\"id3v2\":null");
    } else {
        number(",\"id3v2\":{\"version\":", id3v2.version);
        text(",\"title\":", id3v2.title);
        text(",\"artist\":", id3v2.artist);
        text(",\"album\":", id3v2.album);
        number(",\"pictures\":", id3v2.pictures);
        room.Put('}');
    }
    text(",\"shown\":{\"title\":", facts.shown.title);
    text(",\"artist\":", facts.shown.artist);
    text(",\"album\":", facts.shown.album);
    room.Put("}}\n");
}

void AppendJsonErrorLine(std::string& line, const std::string& file, const std::string& error) {
    Room room(line, file.size() + error.size());
    room.Put("{\"file\":");
    PutJsonString(room, file);
    room.Put(",\"error\":");
    PutJsonString(room, error);
    room.Put("}\n");
}

} // namespace info
