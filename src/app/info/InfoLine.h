#pragma once

#include <string>

class TMPEGAudio;

// One line of lumora-info for an analysed file: what the album collection stores (version
// and layer text, mode, bit rate, sample rate, playing time, tag texts) beside the raw facts.
namespace info {

std::string TextLine(const std::string& file, const TMPEGAudio& audio);
std::string JsonLine(const std::string& file, const TMPEGAudio& audio);

// A JSON string literal of a UTF-8 text, control characters escaped.
std::string JsonString(const std::string& text);

} // namespace info
