// mklogo [--] NAME.bmp
//
// Turns a 704 x 576 24-bit uncompressed BMP into "e2logo.c" in the current folder: a C source
// holding the picture in the player's format, planar YCbCr 4:2:0 (BT.601 limited range), the
// Y plane (704 x 576 bytes), then Cb (352 x 288), then Cr (352 x 288). Each chroma sample is
// the colour of the mean RGB of its 2 x 2 block of pixels.
//
// The program runs once per title, so it stays lean: the BMP is read a band of rows at a time,
// the Y plane is written out as it is converted (only the chroma planes are held), and the
// output text is formatted by hand from a table into a buffer written whenever full.

#include "../common/ToolCommandLine.h"
#include "../common/ToolFiles.h"
#include "BmpReader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr const char* kOutputName = "e2logo.c";
constexpr std::size_t kBytesPerLine = 32;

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

// Writes the C source as the picture is converted: the declarations, then the bytes,
// kBytesPerLine to a line, formatted into a buffer that goes out whenever it is full.
class SourceWriter {
public:
    SourceWriter(tools::AtomicFile& out, const std::string& inputName)
        : out_(out) {
        const std::string head = "/* Made by mklogo from " + CommentSafe(inputName) +
                                 ": 704 x 576, YCbCr 4:2:0 (BT.601), Y then Cb then Cr. */\n"
                                 "const unsigned int e2logo_width = 704;\n"
                                 "const unsigned int e2logo_height = 576;\n"
                                 "const unsigned char e2logo[" +
                                 std::to_string(mklogo::kPictureSize) + "] = {\n";
        out_.Write(head.data(), head.size());
    }

    void Bytes(const unsigned char* bytes, std::size_t size) {
        // Locals, not members, in the loop: the compiler must assume that a store through a
        // char pointer changes any member.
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

    void End() {
        if (column_ != 0) {
            *text_++ = '\n';
        }
        Flush();
        out_.Write("};\n", 3);
    }

private:
    static constexpr std::size_t kLineSize = kBytesPerLine * 4 + 1;

    void Flush() {
        out_.Write(buffer_.data(), static_cast<std::size_t>(text_ - buffer_.data()));
        text_ = buffer_.data();
    }

    tools::AtomicFile& out_;
    std::array<char, 400 * kLineSize> buffer_;
    char* text_ = buffer_.data();
    std::size_t column_ = 0;
};

constexpr const char* kUsage = "Usage: mklogo [--] NAME.bmp\n"
                               "       mklogo -h | --help\n"
                               "       mklogo --version\n";

constexpr tools::ToolMessages kMessages{"mklogo", kUsage};

void PrintHelp() {
    std::fputs(kUsage, stdout);
    std::fputs("Turns a 704 x 576 24-bit uncompressed BMP into e2logo.c in the current folder:\n"
               "a C source whose unsigned char array holds the picture in the TV player's\n"
               "format, planar YCbCr 4:2:0 (ITU-R BT.601, limited range), the Y plane, then\n"
               "Cb, then Cr. An existing e2logo.c is replaced only once the new one is\n"
               "complete.\n"
               "\n"
               "  --          ends the options: the argument after it is the file\n"
               "  -h, --help  show this help and exit\n"
               "  --version   show the program's version and exit\n"
               "\n"
               "Exit status:\n"
               "  0  e2logo.c was written\n"
               "  1  the BMP could not be read or is not one mklogo takes, or e2logo.c could\n"
               "     not be written\n"
               "  2  a wrong command line\n",
               stdout);
}

} // namespace

int main(int argc, char** argv) {
    const tools::ToolCommandLine line = tools::ReadToolCommandLine(argc, argv);
    switch (line.ask) {
    case tools::ToolCommandLine::Ask::Help:
        PrintHelp();
        return 0;
    case tools::ToolCommandLine::Ask::Version:
        std::printf("mklogo (Lumora) %s\n", LUMORA_VERSION);
        return 0;
    case tools::ToolCommandLine::Ask::WrongOption:
        return kMessages.UsageError("unknown option " + line.wrongOption);
    case tools::ToolCommandLine::Ask::Run:
        break;
    }
    const std::vector<std::string>& names = line.names;
    if (names.size() != 1) {
        return kMessages.UsageError(names.empty() ? "no BMP file given"
                                                  : "more than one BMP file given");
    }
    const std::string& inputName = names.front();
    errno = 0;
    const tools::FilePtr file(std::fopen(inputName.c_str(), "rb"));
    if (!file) {
        return kMessages.Fail(inputName + ": cannot read (" + tools::ErrnoText(errno) + ")");
    }
    std::error_code ec;
    const std::uintmax_t fileSize = std::filesystem::file_size(inputName, ec);
    // The output is opened first, so that the Y plane can be written as it is converted; a
    // BMP found wrong on the way leaves no output behind.
    std::string error;
    tools::AtomicFile out(kOutputName);
    if (!out.Open(error)) {
        return kMessages.Fail(error);
    }
    SourceWriter source(out, inputName);
    std::vector<unsigned char> chroma;
    error = mklogo::ReadBmp(
        file.get(), ec ? UINTMAX_MAX : fileSize,
        [&source](const unsigned char* rows, std::size_t size) { source.Bytes(rows, size); },
        chroma);
    if (!error.empty()) {
        return kMessages.Fail(inputName + ": " + error);
    }
    source.Bytes(chroma.data(), chroma.size());
    source.End();
    if (!out.Commit(error)) {
        return kMessages.Fail(error);
    }
    return 0;
}
