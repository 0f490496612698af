#include "core/text/Windows1252.h"

#include "core/text/TextCut.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace text {
namespace {

// Code points of the bytes 0x80 to 0x9F; every other byte stands for the code point of
// its own value.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t CodePointOf(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) {
        return kHighControls[byte - 0x80];
    }
    return byte;
}

int ByteOf(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        return static_cast<int>(cp);
    }
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == cp) {
            return static_cast<int>(0x80 + i);
        }
    }
    return -1;
}

} // namespace

std::string FromWindows1252(std::string_view bytes) {
    // Written into room for the longest form, three bytes of each byte: on the stack for the
    // short texts of a tag, whose string then needs no memory of its own.
    constexpr std::size_t kShort = 128;
    char shortRoom[kShort * 3];
    std::string longRoom;
    char* room = shortRoom;
    if (bytes.size() > kShort) {
        longRoom.resize(bytes.size() * 3);
        room = longRoom.data();
    }
    char* at = room;
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    // Eight plain ASCII bytes at a time, the most of most texts, stay as they are.
    const auto plainAscii = [](const char* eight) {
        std::uint64_t word = 0;
        std::memcpy(&word, eight, sizeof word);
        return (word & 0x8080808080808080u) == 0;
    };
    while (p < end) {
        if (end - p >= 8 && plainAscii(p)) {
            std::memcpy(at, p, 8);
            at += 8;
            p += 8;
            continue;
        }
        at = PutUtf8(at, CodePointOf(static_cast<unsigned char>(*p++)));
    }
    if (room != shortRoom) {
        longRoom.resize(static_cast<std::size_t>(at - room));
        return longRoom;
    }
    return std::string(room, at);
}

std::string ToWindows1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const DecodedChar ch = DecodeUtf8At(utf8, pos);
        const int byte = ch.valid ? ByteOf(ch.codePoint) : -1;
        out += byte < 0 ? '?' : static_cast<char>(byte);
        pos += ch.length;
    }
    return out;
}

} // namespace text
