#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Cutting UTF-8 texts to a capacity: fields that hold a number of characters are cut by
// characters, fields that hold a number of bytes never lose half a character.
namespace text {

struct DecodedChar {
    char32_t codePoint = 0;
    std::size_t length = 1; // bytes taken by the character; 1 for a malformed byte
    bool valid = false;
};

// Decodes the UTF-8 character that starts at pos (pos < text.size()). A byte that does not
// start a well-formed sequence is one invalid character of one byte.
DecodedChar DecodeUtf8At(std::string_view text, std::size_t pos);

// Writes the UTF-8 form of a code point (at most U+10FFFF) at at, which has room for four
// bytes; returns the position after it.
char* PutUtf8(char* at, char32_t codePoint);

// Number of characters, a malformed byte counting as one.
std::size_t CharCount(std::string_view utf8);

// The first maxChars characters of the text.
std::string CutToChars(std::string_view utf8, std::size_t maxChars);

// The longest start of the text that fits maxBytes without splitting a character.
std::string CutToBytes(std::string_view utf8, std::size_t maxBytes);

} // namespace text
