/*
 * Decodes and encodes single UTF-8 characters, and counts and cuts texts on top of that. The
 * counting and cutting loops step by the length DecodeUtf8At returns, which is at least 1 even for
 * a malformed byte, so they move forward on any input.
 */
#include "core/text/TextCut.h"

namespace text {

DecodedChar DecodeUtf8At(std::string_view text, std::size_t pos) {
    // Plain char may be signed; without the cast a byte such as 0xC3 could turn negative and fail
    // the range tests.
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byteAt(pos);
    if (lead < 0x80) {
        return {lead, 1, true};
    }

    std::size_t length = 0;
    char32_t cp = 0;
    // The smallest code point that needs this length; a smaller result is an overlong form, as C0
    // 80 for 0.
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        return {};
    }
    // A sequence cut off by the end of the text gives up only its lead byte; the caller decodes
    // the rest from the next position.
    if (pos + length > text.size()) {
        return {};
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byteAt(pos + i);
        if ((next & 0xC0) != 0x80) {
            return {};
        }
        // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        cp = (cp << 6) | (next & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return {};
    }
    return {cp, length, true};
}

char* PutUtf8(char* at, char32_t cp) {
    if (cp < 0x80) {
        *at++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *at++ = static_cast<char>(0xC0 | (cp >> 6));
        *at++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *at++ = static_cast<char>(0xE0 | (cp >> 12));
        *at++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *at++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *at++ = static_cast<char>(0xF0 | (cp >> 18));
        *at++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *at++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *at++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return at;
}

std::size_t CharCount(std::string_view utf8) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < utf8.size(); pos += DecodeUtf8At(utf8, pos).length) {
        ++count;
    }
    return count;
}

std::string CutToChars(std::string_view utf8, std::size_t maxChars) {
    std::size_t pos = 0;
    for (std::size_t n = 0; n < maxChars && pos < utf8.size(); ++n) {
        pos += DecodeUtf8At(utf8, pos).length;
    }
    return std::string(utf8.substr(0, pos));
}

std::string CutToBytes(std::string_view utf8, std::size_t maxBytes) {
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t next = pos + DecodeUtf8At(utf8, pos).length;
        // With maxBytes 2, "aé" stops here: "é" would end at byte 3, so only "a" is kept.
        if (next > maxBytes) {
            break;
        }
        pos = next;
    }
    return std::string(utf8.substr(0, pos));
}

} // namespace text
