#pragma once

#include <string>
#include <string_view>

// Texts in memory are UTF-8; ID3v1 tag bytes are Windows-1252. These two functions are
// the only crossing between the two.
namespace text {

// Every byte maps to one character. The five bytes Windows-1252 leaves undefined (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of the same number, so that any
// tag read and written back keeps its bytes.
std::string FromWindows1252(std::string_view bytes);

// A character Windows-1252 cannot hold becomes "?"; so does a byte that is not part of a
// well-formed UTF-8 sequence.
std::string ToWindows1252(std::string_view utf8);

} // namespace text
