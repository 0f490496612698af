#include "app/info/InfoLine.h"

#include "core/album/TrackText.h"
#include "core/mpgtools/TMPEGAudio.h"
#include "core/text/Utf8Path.h"

#include <QString>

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

// Every helper appends to the caller's string: a line is a few hundred bytes made of some
// thirty pieces. Runs of bytes that need no escape go in with one append each.

void AppendHex(std::string& out, std::string_view prefix, unsigned char byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += prefix;
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
}

// The escape of a byte that a printed name (json false) or a JSON string cannot hold as it
// is: the backslash, line feed, carriage return and tab by their letters, a quote in JSON,
// any other byte in hex.
void AppendEscape(std::string& out, unsigned char byte, bool json) {
    switch (byte) {
    case '\\':
        out += "\\\\";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\t':
        out += "\\t";
        return;
    case '"':
        if (json) {
            out += "\\\"";
            return;
        }
        break;
    default:
        break;
    }
    AppendHex(out, json ? "\\u00" : "\\x", byte);
}

void AppendNumber(std::string& out, long long value) {
    std::array<char, 24> digits{};
    char* end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    out.append(digits.data(), end);
}

// Tests on eight bytes at once. Below and Equal set the high bit of each byte of word that is
// below limit (at most 0x80) or equal to byte; a borrow may set it in a later byte too, but a
// word without such a byte gives 0. Most texts pass in whole words, one append per run.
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

// Appends text, the bytes that special picks through escape, the others as they are;
// wordSpecial is special's test on eight bytes.
template <typename WordSpecial, typename Special, typename Escape>
void AppendEscaped(std::string& out, std::string_view text, WordSpecial wordSpecial,
                   Special special, Escape escape) {
    const char* p = text.data();
    const char* const end = p + text.size();
    const char* run = p;
    while (p < end) {
        if (end - p >= 8 && wordSpecial(WordAt(p)) == 0) {
            p += 8;
            continue;
        }
        const auto byte = static_cast<unsigned char>(*p);
        if (special(byte)) {
            out.append(run, p);
            escape(byte);
            run = p + 1;
        }
        ++p;
    }
    out.append(run, end);
}

// A text in double quotes for the text line; control characters (NUL bytes of a year
// field, say) are shown as \xNN.
void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    AppendEscaped(
        out, text,
        [](std::uint64_t word) { return Below(word, 0x20) | Equal(word, '"') | Equal(word, '\\'); },
        [](unsigned char byte) { return byte < 0x20 || byte == '"' || byte == '\\'; },
        [&out](unsigned char byte) { AppendHex(out, "\\x", byte); });
    out += '"';
}

// A title, its artist and its album as the text line names them: the title quoted, then
// ", artist" and ", album" with theirs.
void AppendTexts(std::string& out, std::string_view title, std::string_view artist,
                 std::string_view album) {
    AppendQuoted(out, title);
    out += ", artist ";
    AppendQuoted(out, artist);
    out += ", album ";
    AppendQuoted(out, album);
}

void AppendPrintable(std::string& out, std::string_view text) {
    AppendEscaped(
        out, text,
        [](std::uint64_t word) {
            return Below(word, 0x20) | Equal(word, 0x7F) | Equal(word, '\\');
        },
        [](unsigned char byte) { return byte < 0x20 || byte == 0x7F || byte == '\\'; },
        [&out](unsigned char byte) { AppendEscape(out, byte, false); });
}

// The length of the well-formed UTF-8 sequence at p that Qt's conversion passes on
// unchanged, or 0. Byte order marks and noncharacters are left to Qt, whatever it makes of
// them.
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

void AppendJsonEscape(std::string& out, unsigned char byte) {
    AppendEscape(out, byte, true);
}

// Appends text as the inside of a JSON string. With checkUtf8, false (and out partly
// written) at the first byte that is not part of a sequence PlainSequenceLength accepts.
bool AppendJsonText(std::string& out, std::string_view text, bool checkUtf8) {
    const char* p = text.data();
    const char* const end = p + text.size();
    const char* run = p;
    while (p < end) {
        if (end - p >= 8) {
            const std::uint64_t word = WordAt(p);
            if ((Below(word, 0x20) | Equal(word, '"') | Equal(word, '\\') | (word & kHighBits)) ==
                0) {
                p += 8;
                continue;
            }
        }
        const auto byte = static_cast<unsigned char>(*p);
        if (byte >= 0x80) {
            const std::size_t length = checkUtf8 ? PlainSequenceLength(p, end) : 1;
            if (length == 0) {
                return false;
            }
            p += length;
        } else if (byte < 0x20 || byte == '"' || byte == '\\') {
            out.append(run, p);
            AppendJsonEscape(out, byte);
            run = ++p;
        } else {
            ++p;
        }
    }
    out.append(run, end);
    return true;
}

void AppendJsonString(std::string& out, std::string_view bytes) {
    // JSON is UTF-8: a byte that is no part of a valid sequence becomes U+FFFD, as Qt's
    // conversion makes it. Well-formed text, by far the most, needs no conversion.
    const std::size_t start = out.size();
    out += '"';
    if (!AppendJsonText(out, bytes, true)) {
        out.resize(start + 1);
        const std::string converted =
            QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
        AppendJsonText(out, converted, false);
    }
    out += '"';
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
    out.reserve(text.size());
    AppendPrintable(out, text);
    return out;
}

void AppendTextLine(std::string& line, const std::string& file, const TMPEGAudio& audio,
                    const TagFacts& facts) {
    const TMPEGFileInfo& data = audio.Data;
    AppendPrintable(line, file);
    line += ": ";
    line += audio.VersionText();
    line += " Layer ";
    line += audio.LayerText();
    line += ", ";
    line += audio.ModeText();
    line += ", ";
    AppendNumber(line, ShownBitRate(audio));
    line += IsVbr(audio) ? " kBit/s (VBR, average), " : " kBit/s, ";
    AppendNumber(line, data.SampleRate);
    line += " Hz, ";
    AppendNumber(line, data.Duration);
    line += " s ";
    line += album::FormatTrackTime(data.Duration);
    line += ", frame ";
    AppendNumber(line, data.FrameLength);
    line += " bytes, first frame at ";
    AppendNumber(line, audio.FirstFrameOffset);
    line += audio.IsTagged() ? ", tagged: title " : ", untagged: title ";
    AppendTexts(line, audio.Title(), audio.Artist(), audio.Album());
    line += ", year ";
    AppendQuoted(line, data.Year);
    line += ", comment ";
    AppendQuoted(line, data.Comment);
    line += ", genre ";
    AppendNumber(line, data.Genre);
    line += ", track ";
    AppendNumber(line, data.Track);
    const tags::Id3v2Tag& id3v2 = facts.id3v2;
    if (id3v2.version == 0) {
        line += "; no ID3v2";
    } else {
        line += "; ID3v2.";
        AppendNumber(line, id3v2.version);
        line += ": title ";
        AppendTexts(line, id3v2.title, id3v2.artist, id3v2.album);
        line += ", pictures ";
        AppendNumber(line, id3v2.pictures);
    }
    line += "; shown: title ";
    AppendTexts(line, facts.shown.title, facts.shown.artist, facts.shown.album);
    line += '\n';
}

std::string JsonString(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size() + 2);
    AppendJsonString(out, bytes);
    return out;
}

void AppendJsonLine(std::string& line, const std::string& file, const TMPEGAudio& audio,
                    const TagFacts& facts) {
    const TMPEGFileInfo& data = audio.Data;
    const auto text = [&line](std::string_view key, std::string_view value) {
        line += key;
        AppendJsonString(line, value);
    };
    const auto number = [&line](std::string_view key, long long value) {
        line += key;
        AppendNumber(line, value);
    };
    const auto flag = [&line](std::string_view key, bool value) {
        line += key;
        line += value ? "true" : "false";
    };
    text("{\"file\":", file);
    text(",\"version\":", audio.VersionText());
    text(",\"layer\":", audio.LayerText());
    text(",\"mode\":", audio.ModeText());
    number(",\"bitrate\":", ShownBitRate(audio));
    flag(",\"vbr\":", IsVbr(audio));
    number(",\"samplerate\":", data.SampleRate);
    number(",\"duration\":", data.Duration);
    text(",\"time\":", album::FormatTrackTime(data.Duration));
    number(",\"framelength\":", data.FrameLength);
    number(",\"firstframe\":", audio.FirstFrameOffset);
    flag(",\"tagged\":", audio.IsTagged());
    text(",\"title\":", audio.Title());
    text(",\"artist\":", audio.Artist());
    text(",\"album\":", audio.Album());
    text(",\"year\":", data.Year);
    text(",\"comment\":", data.Comment);
    number(",\"genre\":", data.Genre);
    number(",\"track\":", data.Track);
    const tags::Id3v2Tag& id3v2 = facts.id3v2;
    if (id3v2.version == 0) {
        line += ",\"id3v2\":null";
    } else {
        number(",\"id3v2\":{\"version\":", id3v2.version);
        text(",\"title\":", id3v2.title);
        text(",\"artist\":", id3v2.artist);
        text(",\"album\":", id3v2.album);
        number(",\"pictures\":", id3v2.pictures);
        line += '}';
    }
    text(",\"shown\":{\"title\":", facts.shown.title);
    text(",\"artist\":", facts.shown.artist);
    text(",\"album\":", facts.shown.album);
    line += "}}\n";
}

void AppendJsonErrorLine(std::string& line, const std::string& file, const std::string& error) {
    line += "{\"file\":";
    AppendJsonString(line, file);
    line += ",\"error\":";
    AppendJsonString(line, error);
    line += "}\n";
}

} // namespace info
