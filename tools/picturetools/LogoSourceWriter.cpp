#include "LogoSourceWriter.h"

#include "PictureTools.h"

#include <cstring>
#include <utility>

namespace picturetools {
namespace {

// Every byte value as it is written: its decimal digits and a comma ("16," or "255,"), the
// shortest form of a C integer for the values of a picture.
struct ByteText {
    std::array<char, 4> text;
    std::size_t size;
};
constexpr std::array<ByteText, 256> kByteTexts = [] {
    std::array<ByteText, 256> table{};
    for (std::size_t value = 0; value < table.size(); ++value) {
        ByteText& entry = table[value];
        std::size_t size = 0;
        if (value >= 100) {
            entry.text[size++] = static_cast<char>('0' + value / 100);
        }
        if (value >= 10) {
            entry.text[size++] = static_cast<char>('0' + value / 10 % 10);
        }
        entry.text[size++] = static_cast<char>('0' + value % 10);
        entry.text[size++] = ',';
        entry.size = size;
    }
    return table;
}();

// The file name as it may appear inside a C comment on one line.
std::string CommentSafe(const std::string& text) {
    std::string safe;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) {
            safe += '?';
        } else if (c == '*' && i + 1 < text.size() && text[i + 1] == '/') {
            safe += "* "; // would end the comment
        } else {
            safe += static_cast<char>(c);
        }
    }
    return safe;
}

} // namespace

LogoSourceWriter::LogoSourceWriter(Sink sink, const std::string& inputName)
    : sink_(std::move(sink)) {
    const std::string head = "/* Made by mklogo from " + CommentSafe(inputName) +
                             ": 704 x 576, YCbCr 4:2:0 (BT.601), Y then Cb then Cr. */\n"
                             "const unsigned int e2logo_width = 704;\n"
                             "const unsigned int e2logo_height = 576;\n"
                             "const unsigned char e2logo[" +
                             std::to_string(kPictureSize) + "] = {\n";
    sink_(head.data(), head.size());
}

void LogoSourceWriter::Bytes(const unsigned char* bytes, std::size_t size) {
    // Locals, not members, in the loop: the compiler must assume that a store through a char
    // pointer changes any member.
    char* text = text_;
    std::size_t column = column_;
    char* const full = buffer_.data() + buffer_.size() - kLineSize;
    for (std::size_t i = 0; i < size; ++i) {
        if (text > full) {
            text_ = text;
            Flush();
            text = text_;
        }
        const ByteText& entry = kByteTexts[bytes[i]];
        std::memcpy(text, entry.text.data(), 4); // the line has room for four
        text += entry.size;
        if (++column == kBytesPerLine) {
            *text++ = '\n';
            column = 0;
        }
    }
    text_ = text;
    column_ = column;
}

void LogoSourceWriter::End() {
    if (column_ != 0) {
        *text_++ = '\n';
    }
    Flush();
    sink_("};\n", 3);
}

void LogoSourceWriter::Flush() {
    sink_(buffer_.data(), static_cast<std::size_t>(text_ - buffer_.data()));
    text_ = buffer_.data();
}

} // namespace picturetools
