#pragma once

// The C source that holds a picture in the player's format, as mklogo writes it to e2logo.c:
// a comment naming the BMP, the width and height, then the bytes as a decimal array, 32 to a
// line. The text is formatted by hand from a table into a buffer that goes to the sink
// whenever it is full, so that a picture can be written while it is converted.

#include <array>
#include <cstddef>
#include <functional>
#include <string>

namespace picturetools {

class LogoSourceWriter {
public:
    // Takes the text in pieces, in order.
    using Sink = std::function<void(const char* text, std::size_t size)>;

    // Sends the declarations; inputName is the BMP named in the first line's comment.
    LogoSourceWriter(Sink sink, const std::string& inputName);
    LogoSourceWriter(const LogoSourceWriter&) = delete;
    LogoSourceWriter& operator=(const LogoSourceWriter&) = delete;

    // Sends the picture's bytes, in any number of pieces: kPictureSize in all.
    void Bytes(const unsigned char* bytes, std::size_t size);

    // Sends the rest of the text and the end of the array.
    void End();

private:
    static constexpr std::size_t kBytesPerLine = 32;
    static constexpr std::size_t kLineSize = kBytesPerLine * 4 + 1;

    void Flush();

    Sink sink_;
    std::array<char, 400 * kLineSize> buffer_;
    char* text_ = buffer_.data();
    std::size_t column_ = 0;
};

} // namespace picturetools
