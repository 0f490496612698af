#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Texts compared and cleaned as the window's own text handling does it, without it: lumora-info
// shows the same texts as the album page, and it starts faster without that library.
namespace text {

// The code point's case-folded form: "A" and "a" both give "a", "Σ", "σ" and "ς" give "σ".
char32_t FoldCase(char32_t codePoint);

// The text as the window reads UTF-8: a byte order mark at its start is dropped, and each byte
// that is no part of a well-formed sequence becomes U+FFFD.
std::string ValidUtf8(std::string_view bytes);

// Whether the two UTF-8 texts, read as ValidUtf8 reads them, are equal but for case.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

namespace detail {

struct CaseFoldPair {
    char32_t from;
    char32_t to;
};

extern const CaseFoldPair kCaseFolds[];
extern const std::size_t kCaseFoldCount;

} // namespace detail
} // namespace text
