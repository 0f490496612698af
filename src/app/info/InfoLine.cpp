#include "app/info/InfoLine.h"

#include "core/album/TrackText.h"
#include "core/mpgtools/TMPEGAudio.h"
#include "core/text/Utf8Path.h"

#include <QString>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace info {
namespace {

std::string Hex2(unsigned char c) {
    char buffer[3];
    std::snprintf(buffer, sizeof buffer, "%02X", c);
    return buffer;
}

// A text in double quotes for the text line; control characters (NUL bytes of a year
// field, say) are shown as \xNN.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || c == '"' || c == '\\') {
            out += "\\x" + Hex2(byte);
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// A file with a Xing header has no one bit rate (BitRate is -1): its average stands in for
// it, as on the album page, with a mark that says so.
bool IsVbr(const TMPEGAudio& audio) {
    return audio.Data.BitRate < 0;
}

int ShownBitRate(const TMPEGAudio& audio) {
    return IsVbr(audio) ? audio.AverageBitRate() : audio.Data.BitRate;
}

std::string Id3v2Text(const tags::Id3v2Tag& tag) {
    if (tag.version == 0) {
        return "no ID3v2";
    }
    return "ID3v2." + std::to_string(tag.version) + ": title " + Quoted(tag.title) + ", artist " +
           Quoted(tag.artist) + ", album " + Quoted(tag.album) + ", pictures " +
           std::to_string(tag.pictures);
}

} // namespace

TagFacts ReadTagFacts(const std::string& file, const TMPEGAudio& audio) {
    namespace fs = std::filesystem;
    TagFacts facts;
    facts.id3v2 = tags::ReadId3v2(file, false);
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
                out += "\\x" + Hex2(byte);
            } else {
                out += c;
            }
        }
    }
    return out;
}

std::string TextLine(const std::string& file, const TMPEGAudio& audio, const TagFacts& facts) {
    const TMPEGFileInfo& data = audio.Data;
    std::string line =
        Printable(file) + ": " + audio.VersionText() + " Layer " + audio.LayerText() + ", " +
        audio.ModeText() + ", " + std::to_string(ShownBitRate(audio)) + " kBit/s" +
        (IsVbr(audio) ? " (VBR, average)" : "") + ", " + std::to_string(data.SampleRate) + " Hz, " +
        std::to_string(data.Duration) + " s " + album::FormatTrackTime(data.Duration) + ", frame " +
        std::to_string(data.FrameLength) + " bytes, first frame at " +
        std::to_string(audio.FirstFrameOffset) + ", ";
    line += audio.IsTagged() ? "tagged" : "untagged";
    line += ": title " + Quoted(audio.Title()) + ", artist " + Quoted(audio.Artist()) + ", album " +
            Quoted(audio.Album()) + ", year " + Quoted(data.Year) + ", comment " +
            Quoted(data.Comment) + ", genre " + std::to_string(data.Genre) + ", track " +
            std::to_string(data.Track);
    line += "; " + Id3v2Text(facts.id3v2) + "; shown: title " + Quoted(facts.shown.title) +
            ", artist " + Quoted(facts.shown.artist) + ", album " + Quoted(facts.shown.album);
    return line;
}

std::string JsonString(const std::string& bytes) {
    // JSON is UTF-8: a byte that is no part of a valid sequence becomes U+FFFD.
    const std::string text =
        QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
    std::string out = "\"";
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
                out += "\\u00" + Hex2(byte);
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

std::string JsonLine(const std::string& file, const TMPEGAudio& audio, const TagFacts& facts) {
    const TMPEGFileInfo& data = audio.Data;
    const auto number = [](auto value) { return std::to_string(value); };
    const tags::Id3v2Tag& id3v2 = facts.id3v2;
    const std::string id3v2Object = id3v2.version == 0
                                        ? "null"
                                        : "{\"version\":" + number(id3v2.version) +
                                              ",\"title\":" + JsonString(id3v2.title) +
                                              ",\"artist\":" + JsonString(id3v2.artist) +
                                              ",\"album\":" + JsonString(id3v2.album) +
                                              ",\"pictures\":" + number(id3v2.pictures) + "}";
    return "{\"file\":" + JsonString(file) + ",\"version\":" + JsonString(audio.VersionText()) +
           ",\"layer\":" + JsonString(audio.LayerText()) +
           ",\"mode\":" + JsonString(audio.ModeText()) +
           ",\"bitrate\":" + number(ShownBitRate(audio)) +
           ",\"vbr\":" + (IsVbr(audio) ? "true" : "false") +
           ",\"samplerate\":" + number(data.SampleRate) + ",\"duration\":" + number(data.Duration) +
           ",\"time\":" + JsonString(album::FormatTrackTime(data.Duration)) +
           ",\"framelength\":" + number(data.FrameLength) +
           ",\"firstframe\":" + number(audio.FirstFrameOffset) +
           ",\"tagged\":" + (audio.IsTagged() ? "true" : "false") +
           ",\"title\":" + JsonString(audio.Title()) + ",\"artist\":" + JsonString(audio.Artist()) +
           ",\"album\":" + JsonString(audio.Album()) + ",\"year\":" + JsonString(data.Year) +
           ",\"comment\":" + JsonString(data.Comment) + ",\"genre\":" + number(data.Genre) +
           ",\"track\":" + number(data.Track) + ",\"id3v2\":" + id3v2Object +
           ",\"shown\":{\"title\":" + JsonString(facts.shown.title) +
           ",\"artist\":" + JsonString(facts.shown.artist) +
           ",\"album\":" + JsonString(facts.shown.album) + "}}";
}

std::string JsonErrorLine(const std::string& file, const std::string& error) {
    return "{\"file\":" + JsonString(file) + ",\"error\":" + JsonString(error) + "}";
}

} // namespace info
