#pragma once

#include "core/album/TitleTexts.h"
#include "core/tags/Id3v2Tag.h"

#include <string>

class TMPEGAudio;

// One line of lumora-info for an analysed file: what the album collection stores (version
// and layer text, mode, bit rate, sample rate, playing time, ID3v1 texts) beside the raw
// facts, then the file's ID3v2 tag and the texts the page shows for it.
//
// The lines are appended to one output buffer: thousands of files go out through a few
// large writes, with no string of their own per line.
namespace info {

// What a file's tags give beyond its MPEG analysis.
struct TagFacts {
    tags::Id3v2Tag id3v2; // without the cover's bytes
    // Title, artist and album as the page shows them under today's collection rules, with
    // the file's own folder as the folder loaded.
    album::TitleNames shown;
};

// Has audio read the ID3v2 tag of each file it analyses into tag, while the analysis holds the
// file open: the file is opened once for both. tag must outlive audio's loads.
void ReadId3v2WithAnalysis(TMPEGAudio& audio, tags::Id3v2Tag& tag);

// Gathers the facts of analysed files. A relative file name is taken in the working folder
// of the reader's construction, which lumora-info never leaves.
class TagFactsReader {
public:
    TagFactsReader();

    // The facts of the file that audio has analysed, with the ID3v2 tag read during the
    // analysis: the tag and the shown texts. Valid until the next call.
    const TagFacts& Read(const std::string& file, const TMPEGAudio& audio, tags::Id3v2Tag id3v2);

private:
    std::string workingFolder_; // empty when it could not be found
    std::string absolute_;
    std::string albumDir_;
    std::string baseName_;
    TagFacts facts_;
};

// Each appends one line to out, with its line break.
void AppendTextLine(std::string& out, const std::string& file, const TMPEGAudio& audio,
                    const TagFacts& facts);
void AppendJsonLine(std::string& out, const std::string& file, const TMPEGAudio& audio,
                    const TagFacts& facts);
// The JSON line of a file that could not be analysed: its name and the reason, no facts.
void AppendJsonErrorLine(std::string& out, const std::string& file, const std::string& error);

// A JSON string literal of a text: control characters escaped, and each byte that is not
// part of valid UTF-8 (a file name in another encoding) replaced by U+FFFD.
std::string JsonString(const std::string& bytes);

// A file name for the text line, on one line: a backslash and the control characters are
// escaped (\\, \n, \r, \t, \xNN); other bytes stay as they are.
std::string Printable(const std::string& text);

} // namespace info
