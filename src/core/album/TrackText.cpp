#include "core/album/TrackText.h"

#include <charconv>
#include <cstring>

namespace album {

std::string PadNumber(std::int64_t value, int width) {
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width) {
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    }
    return digits;
}

namespace {

// Writes value as PadNumber makes it, at at; past it. Room for 24 bytes at least.
char* PutPadded(char* at, std::int64_t value, int width) {
    char digits[24];
    char* const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    for (auto length = end - digits; length < width; ++length) {
        *at++ = '0';
    }
    std::memcpy(at, digits, static_cast<std::size_t>(end - digits));
    return at + (end - digits);
}

} // namespace

std::string FormatTrackTime(std::int64_t seconds) {
    // Built in place: a page and lumora-info ask for the time of every title.
    char text[64] = "( ";
    char* at = PutPadded(text + 2, seconds / 60, 2);
    *at++ = ':';
    at = PutPadded(at, seconds % 60, 2);
    *at++ = ' ';
    *at++ = ')';
    return std::string(text, at);
}

std::string FormatClock(std::int64_t seconds) {
    seconds = seconds < 0 ? 0 : seconds;
    return PadNumber(seconds / 3600, 2) + ":" + PadNumber(seconds / 60 % 60, 2) + ":" +
           PadNumber(seconds % 60, 2);
}

} // namespace album
