#pragma once

#include <string>

class TMPEGAudio;

// One line of lumora-info for an analysed file: what the album collection stores (version
// and layer text, mode, bit rate, sample rate, playing time, tag texts) beside the raw facts.
namespace info {

std::string TextLine(const std::string& file, const TMPEGAudio& audio);
std::string JsonLine(const std::string& file, const TMPEGAudio& audio);
// The JSON line of a file that could not be analysed: its name and the reason, no facts.
std::string JsonErrorLine(const std::string& file, const std::string& error);

// A JSON string literal of a text: control characters escaped, and each byte that is not
// part of valid UTF-8 (a file name in another encoding) replaced by U+FFFD.
std::string JsonString(const std::string& bytes);

// A file name for the text line, on one line: a backslash and the control characters are
// escaped (\\, \n, \r, \t, \xNN); other bytes stay as they are.
std::string Printable(const std::string& text);

} // namespace info
