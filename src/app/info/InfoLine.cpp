#include "app/info/InfoLine.h"

#include "core/album/TrackText.h"
#include "core/mpgtools/TMPEGAudio.h"
#include "core/text/Utf8Path.h"

#include <QString>

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <system_error>
#include <utility>

namespace info {
namespace {

// The lines are built by appending to one string: a line is a few hundred bytes made of some
// thirty pieces, and joining them with + would copy it once per piece.

void AppendHex(std::string& out, const char* prefix, unsigned char byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += prefix;
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
}

void AppendNumber(std::string& out, long long value) {
    std::array<char, 24> digits{};
    char* end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    out.append(digits.data(), end);
}

// A text in double quotes for the text line; control characters (NUL bytes of a year
// field, say) are shown as \xNN.
void AppendQuoted(std::string& out, const std::string& text) {
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || c == '"' || c == '\\') {
            AppendHex(out, "\\x", byte);
        } else {
            out += c;
        }
    }
    out += '"';
}

void AppendPrintable(std::string& out, const std::string& text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                AppendHex(out, "\\x", byte);
            } else {
                out += c;
            }
        }
    }
}

void AppendJsonString(std::string& out, const std::string& bytes) {
    // JSON is UTF-8: a byte that is no part of a valid sequence becomes U+FFFD. Plain ASCII
    // needs no such look.
    const bool ascii = std::all_of(bytes.begin(), bytes.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    const std::string converted =
        ascii ? std::string()
              : QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
    const std::string& text = ascii ? bytes : converted;
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20) {
                AppendHex(out, "\\u00", byte);
            } else {
                out += c;
            }
        }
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

constexpr std::size_t kLineBytes = 640;

} // namespace

void ReadId3v2WithAnalysis(TMPEGAudio& audio, tags::Id3v2Tag& tag) {
    audio.OnAnalysed = [&tag](mpgtools::AudioFileReader& file) {
        tag = tags::ReadId3v2(file, false);
    };
}

TagFacts ReadTagFacts(const std::string& file, const TMPEGAudio& audio, tags::Id3v2Tag id3v2) {
    namespace fs = std::filesystem;
    TagFacts facts;
    facts.id3v2 = std::move(id3v2);
    const fs::path path = text::PathFromUtf8(file);
    std::error_code error;
    fs::path folder = fs::absolute(path, error).parent_path();
    if (error) {
        folder = path.parent_path();
    }
    std::string albumDir = text::Utf8FromPath(folder);
    if (albumDir.empty() || albumDir.back() != '/') {
        albumDir += '/';
    }
    facts.shown =
        album::TitleTexts(audio, facts.id3v2, albumDir, "", text::Utf8FromPath(path.stem()));
    return facts;
}

std::string Printable(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    AppendPrintable(out, text);
    return out;
}

std::string TextLine(const std::string& file, const TMPEGAudio& audio, const TagFacts& facts) {
    const TMPEGFileInfo& data = audio.Data;
    std::string line;
    line.reserve(kLineBytes);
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
    AppendQuoted(line, audio.Title());
    line += ", artist ";
    AppendQuoted(line, audio.Artist());
    line += ", album ";
    AppendQuoted(line, audio.Album());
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
        AppendQuoted(line, id3v2.title);
        line += ", artist ";
        AppendQuoted(line, id3v2.artist);
        line += ", album ";
        AppendQuoted(line, id3v2.album);
        line += ", pictures ";
        AppendNumber(line, id3v2.pictures);
    }
    line += "; shown: title ";
    AppendQuoted(line, facts.shown.title);
    line += ", artist ";
    AppendQuoted(line, facts.shown.artist);
    line += ", album ";
    AppendQuoted(line, facts.shown.album);
    return line;
}

std::string JsonString(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size() + 2);
    AppendJsonString(out, bytes);
    return out;
}

std::string JsonLine(const std::string& file, const TMPEGAudio& audio, const TagFacts& facts) {
    const TMPEGFileInfo& data = audio.Data;
    std::string line;
    line.reserve(kLineBytes);
    const auto text = [&line](const char* key, const std::string& value) {
        line += key;
        AppendJsonString(line, value);
    };
    const auto number = [&line](const char* key, long long value) {
        line += key;
        AppendNumber(line, value);
    };
    const auto flag = [&line](const char* key, bool value) {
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
    line += "}}";
    return line;
}

std::string JsonErrorLine(const std::string& file, const std::string& error) {
    std::string line = "{\"file\":";
    AppendJsonString(line, file);
    line += ",\"error\":";
    AppendJsonString(line, error);
    line += '}';
    return line;
}

} // namespace info
