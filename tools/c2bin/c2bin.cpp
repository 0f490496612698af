// c2bin SOURCE.c NAME.bin
//
// Reads a C source that declares a picture as an unsigned char array (as mklogo writes it) and
// writes the array's bytes to NAME.bin. The source's name is matched without regard to case
// when no file has exactly that name.
//
// The source is read by a small hand-written scanner: top-level declarations are split at ';',
// comments, preprocessor lines and string literals are skipped. Of the declarations it uses
//   - the one unsigned char (or uint8_t) array with a { } initializer: the bytes; hexadecimal,
//     decimal and octal values 0..255, a trailing comma allowed; its size, when given in the
//     brackets, must be the number of values;
//   - integer constants whose names end in "_width" / "Width" and "_height" / "Height" (or are
//     just "width" and "height"): when given, width x height must fill the array as YCbCr 4:2:0.

#include "../common/ToolFiles.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A fault in the source, at a byte offset.
struct SourceError {
    std::size_t offset;
    std::string message;
};

enum class TokenKind { End, Identifier, Number, Literal, Punctuation };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string_view text;
    std::uint64_t value = 0; // of a number
    std::size_t offset = 0;
};

bool IsIdentifierStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsIdentifierChar(char c) {
    return IsIdentifierStart(c) || (c >= '0' && c <= '9');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) { return LowerAscii(c); });
    return text;
}

class Scanner {
public:
    explicit Scanner(std::string_view source)
        : begin_(source.data())
        , p_(source.data())
        , end_(source.data() + source.size()) {
        if (source.size() >= 3 && source.substr(0, 3) == "\xEF\xBB\xBF") {
            p_ += 3; // UTF-8 byte order mark
        }
    }

    // Skips white space and comments.
    void SkipSpace() {
        while (p_ != end_) {
            const char c = *p_;
            if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\v') {
                ++p_;
            } else if (c == '/' && p_ + 1 != end_ && p_[1] == '*') {
                const char* start = p_;
                p_ += 2;
                while (p_ + 1 < end_ && !(p_[0] == '*' && p_[1] == '/')) {
                    ++p_;
                }
                if (p_ + 1 >= end_) {
                    throw SourceError{Offset(start), "unterminated comment"};
                }
                p_ += 2;
            } else if (c == '/' && p_ + 1 != end_ && p_[1] == '/') {
                while (p_ != end_ && *p_ != '\n') {
                    ++p_;
                }
            } else {
                return;
            }
        }
    }

    // The next token of a declaration; preprocessor lines are skipped.
    Token Next() {
        for (;;) {
            SkipSpace();
            if (p_ == end_) {
                return Token{TokenKind::End, {}, 0, Offset(p_)};
            }
            if (*p_ != '#') {
                break;
            }
            while (p_ != end_ && *p_ != '\n') {
                if (*p_ == '\\' && p_ + 1 != end_ && (p_[1] == '\n' || p_[1] == '\r')) {
                    p_ += p_[1] == '\r' && p_ + 2 != end_ && p_[2] == '\n' ? 3 : 2;
                } else {
                    ++p_;
                }
            }
        }
        const char* start = p_;
        if (IsIdentifierStart(*p_)) {
            while (p_ != end_ && IsIdentifierChar(*p_)) {
                ++p_;
            }
            return Token{TokenKind::Identifier, View(start), 0, Offset(start)};
        }
        if (IsDigit(*p_)) {
            const std::uint64_t value = Number();
            return Token{TokenKind::Number, View(start), value, Offset(start)};
        }
        if (*p_ == '"' || *p_ == '\'') {
            const char quote = *p_++;
            while (p_ != end_ && *p_ != quote && *p_ != '\n') {
                p_ += *p_ == '\\' && p_ + 1 != end_ ? 2 : 1;
            }
            if (p_ == end_ || *p_ != quote) {
                throw SourceError{Offset(start), "unterminated literal"};
            }
            ++p_;
            return Token{TokenKind::Literal, View(start), 0, Offset(start)};
        }
        ++p_;
        return Token{TokenKind::Punctuation, View(start), 0, Offset(start)};
    }

    // Reads the values of a { } initializer whose '{' has been read, up to its '}'.
    std::vector<unsigned char> Bytes(std::size_t expected) {
        std::vector<unsigned char> bytes;
        bytes.reserve(expected != 0 ? expected : static_cast<std::size_t>(end_ - p_) / 5);
        for (;;) {
            SkipSpace();
            if (p_ == end_) {
                throw SourceError{Offset(p_), "the array's initializer has no closing '}'"};
            }
            if (*p_ == '}') {
                break; // an empty list, or after a trailing comma
            }
            const char* start = p_;
            if (!IsDigit(*p_)) {
                throw SourceError{Offset(start), "expected a byte value, found " + Quote(start)};
            }
            const std::uint64_t value = Number();
            if (value > 255) {
                throw SourceError{Offset(start),
                                  "value " + std::string(View(start)) + " does not fit in a byte"};
            }
            bytes.push_back(static_cast<unsigned char>(value));
            SkipSpace();
            if (p_ != end_ && *p_ == ',') {
                ++p_;
            } else if (p_ != end_ && *p_ != '}') {
                throw SourceError{Offset(p_), "expected ',' or '}', found " + Quote(p_)};
            }
        }
        ++p_;
        return bytes;
    }

private:
    // An integer literal: hexadecimal (0x..), octal (0..) or decimal, with optional u/l suffixes.
    std::uint64_t Number() {
        const char* start = p_;
        constexpr std::uint64_t kLimit = std::uint64_t{1} << 40; // far beyond any picture
        std::uint64_t value = 0;
        bool digits = true;
        if (*p_ == '0' && p_ + 1 != end_ && (p_[1] == 'x' || p_[1] == 'X')) {
            p_ += 2;
            digits = p_ != end_ && HexValue(*p_) >= 0;
            for (; p_ != end_ && HexValue(*p_) >= 0; ++p_) {
                value = std::min(value * 16 + static_cast<std::uint64_t>(HexValue(*p_)), kLimit);
            }
        } else if (*p_ == '0') {
            for (++p_; p_ != end_ && *p_ >= '0' && *p_ <= '7'; ++p_) {
                value = std::min(value * 8 + static_cast<std::uint64_t>(*p_ - '0'), kLimit);
            }
        } else {
            for (; p_ != end_ && IsDigit(*p_); ++p_) {
                value = std::min(value * 10 + static_cast<std::uint64_t>(*p_ - '0'), kLimit);
            }
        }
        while (p_ != end_ && (*p_ == 'u' || *p_ == 'U' || *p_ == 'l' || *p_ == 'L')) {
            ++p_;
        }
        if (!digits || (p_ != end_ && (IsIdentifierChar(*p_) || *p_ == '.'))) {
            while (p_ != end_ && (IsIdentifierChar(*p_) || *p_ == '.')) {
                ++p_;
            }
            throw SourceError{Offset(start), "bad number '" + std::string(View(start)) + "'"};
        }
        return value;
    }

    std::size_t Offset(const char* at) const { return static_cast<std::size_t>(at - begin_); }
    std::string_view View(const char* start) const {
        return {start, static_cast<std::size_t>(p_ - start)};
    }
    // A short printable excerpt for a message.
    std::string Quote(const char* at) const {
        if (at == end_) {
            return "the end of the file";
        }
        std::string text = "'";
        for (const char* c = at; c != end_ && c != at + 12 && *c != '\n' && *c != '\r'; ++c) {
            text += static_cast<unsigned char>(*c) < 0x20 ? '?' : *c;
        }
        return text + "'";
    }

    const char* begin_;
    const char* p_;
    const char* end_;
};

struct Picture {
    std::vector<unsigned char> bytes;
    std::optional<std::uint64_t> declaredSize;
    std::size_t arrayOffset = 0;
    std::optional<std::uint64_t> width;
    std::optional<std::uint64_t> height;
};

bool IsPunctuation(const Token& token, char c) {
    return token.kind == TokenKind::Punctuation && token.text[0] == c;
}

bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

using Dimension = std::optional<std::uint64_t> Picture::*;

// Which dimension an integer constant of this name declares, if any.
Dimension DimensionOf(std::string_view name) {
    const std::string lower = LowerAscii(std::string(name));
    if (lower == "width" || EndsWith(lower, "_width") || EndsWith(name, "Width")) {
        return &Picture::width;
    }
    if (lower == "height" || EndsWith(lower, "_height") || EndsWith(name, "Height")) {
        return &Picture::height;
    }
    return nullptr;
}

// Whether the declaration so far ends "unsigned char NAME [SIZE]" (or uint8_t), and its size.
bool IsByteArray(const std::vector<Token>& head, std::optional<std::uint64_t>& size) {
    if (head.size() < 3 || !IsPunctuation(head.back(), ']')) {
        return false;
    }
    std::size_t open = head.size() - 2;
    size.reset();
    if (head[open].kind == TokenKind::Number) {
        size = head[open].value;
        --open;
    }
    if (open < 1 || !IsPunctuation(head[open], '[') ||
        head[open - 1].kind != TokenKind::Identifier) {
        return false;
    }
    const std::size_t name = open - 1;
    for (std::size_t i = 0; i < name; ++i) {
        if (head[i].text == "uint8_t" ||
            (head[i].text == "unsigned" && i + 1 < name && head[i + 1].text == "char")) {
            return true;
        }
    }
    return false;
}

// Skips an initializer up to the ';' that ends its declaration.
void SkipInitializer(Scanner& scanner) {
    int depth = 0;
    for (;;) {
        const Token token = scanner.Next();
        if (token.kind == TokenKind::End) {
            throw SourceError{token.offset, "unexpected end of file in a declaration"};
        }
        if (token.kind != TokenKind::Punctuation) {
            continue;
        }
        const char c = token.text[0];
        if (c == '{' || c == '(' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ')' || c == ']') {
            if (--depth < 0) {
                throw SourceError{token.offset, "unbalanced '" + std::string(1, c) + "'"};
            }
        } else if (c == ';' && depth == 0) {
            return;
        }
    }
}

// Skips a { } block (a function body, a structure) whose '{' has been read.
void SkipBlock(Scanner& scanner, std::size_t openOffset) {
    for (int depth = 1; depth > 0;) {
        const Token token = scanner.Next();
        if (token.kind == TokenKind::End) {
            throw SourceError{openOffset, "unbalanced '{'"};
        }
        if (IsPunctuation(token, '{')) {
            ++depth;
        } else if (IsPunctuation(token, '}')) {
            --depth;
        }
    }
}

void ExpectSemicolon(Scanner& scanner, const char* after) {
    const Token token = scanner.Next();
    if (!IsPunctuation(token, ';')) {
        throw SourceError{token.offset, std::string("expected ';' after ") + after};
    }
}

// Reads the declaration's initializer, whose '=' has been read.
void ReadInitializer(Scanner& scanner, const std::vector<Token>& head, Picture& picture,
                     bool& found) {
    std::optional<std::uint64_t> size;
    if (IsByteArray(head, size)) {
        const std::size_t offset = head.front().offset;
        if (found) {
            throw SourceError{offset, "a second unsigned char array"};
        }
        const Token open = scanner.Next();
        if (!IsPunctuation(open, '{')) {
            throw SourceError{open.offset, "the array's initializer is not a { } list"};
        }
        found = true;
        picture.arrayOffset = offset;
        picture.declaredSize = size;
        // The declared size sets the room to reserve, unless it is absurd.
        constexpr std::uint64_t kMaxReserve = 64 << 20;
        picture.bytes =
            scanner.Bytes(size && *size <= kMaxReserve ? static_cast<std::size_t>(*size) : 0);
        ExpectSemicolon(scanner, "the array");
        return;
    }
    const Dimension dimension = !head.empty() && head.back().kind == TokenKind::Identifier
                                    ? DimensionOf(head.back().text)
                                    : nullptr;
    if (dimension == nullptr) {
        SkipInitializer(scanner);
        return;
    }
    const Token value = scanner.Next();
    if (value.kind != TokenKind::Number) {
        throw SourceError{value.offset,
                          std::string(head.back().text) + " is not set to a plain number"};
    }
    ExpectSemicolon(scanner, "the number");
    std::optional<std::uint64_t>& slot = picture.*dimension;
    if (slot && *slot != value.value) {
        throw SourceError{value.offset, "a second, different " + std::string(head.back().text)};
    }
    slot = value.value;
}

Picture ParseSource(std::string_view source) {
    Scanner scanner(source);
    Picture picture;
    bool found = false;
    std::vector<Token> head; // the declaration read so far
    for (;;) {
        const Token token = scanner.Next();
        if (token.kind == TokenKind::End) {
            if (!head.empty()) {
                throw SourceError{token.offset, "unexpected end of file in a declaration"};
            }
            break;
        }
        if (IsPunctuation(token, ';')) {
            head.clear();
        } else if (IsPunctuation(token, '=')) {
            ReadInitializer(scanner, head, picture, found);
            head.clear();
        } else if (IsPunctuation(token, '{')) {
            SkipBlock(scanner, token.offset);
            head.clear();
        } else if (IsPunctuation(token, '}')) {
            throw SourceError{token.offset, "unbalanced '}'"};
        } else {
            head.push_back(token);
        }
    }

    if (!found) {
        throw SourceError{source.size(), "no unsigned char array with a { } initializer"};
    }
    const std::uint64_t count = picture.bytes.size();
    if (count == 0) {
        throw SourceError{picture.arrayOffset, "the array is empty"};
    }
    if (picture.declaredSize && *picture.declaredSize != count) {
        throw SourceError{picture.arrayOffset, "the array is declared with " +
                                                   std::to_string(*picture.declaredSize) +
                                                   " bytes but holds " + std::to_string(count)};
    }
    if (picture.width.has_value() != picture.height.has_value()) {
        throw SourceError{picture.arrayOffset,
                          picture.width ? "a width but no height" : "a height but no width"};
    }
    if (picture.width) {
        const std::uint64_t w = *picture.width;
        const std::uint64_t h = *picture.height;
        if (w == 0 || h == 0 || w % 2 != 0 || h % 2 != 0 || w * h * 3 / 2 != count) {
            throw SourceError{picture.arrayOffset, "a " + std::to_string(w) + " x " +
                                                       std::to_string(h) +
                                                       " YCbCr 4:2:0 picture does not fill " +
                                                       std::to_string(count) + " bytes"};
        }
    }
    return picture;
}

// The source file: the given name itself, or else the one file in its folder whose name
// differs from it only in the case of letters.
std::optional<fs::path> FindSource(const fs::path& given, std::string& error) {
    std::error_code ec;
    if (fs::exists(given, ec)) {
        return given;
    }
    const fs::path folder = given.parent_path();
    const std::string wanted = LowerAscii(given.filename().string());
    std::vector<fs::path> matches;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (LowerAscii(it->path().filename().string()) == wanted &&
            it->is_regular_file(typeError)) {
            matches.push_back(folder / it->path().filename());
        }
    }
    if (matches.empty()) {
        error = "no such file";
        return std::nullopt;
    }
    if (matches.size() > 1) {
        std::sort(matches.begin(), matches.end());
        error = "no such file, and several differing only in case (" + matches[0].string() + ", " +
                matches[1].string() + ")";
        return std::nullopt;
    }
    return matches.front();
}

std::size_t LineOf(std::string_view source, std::size_t offset) {
    return 1 + static_cast<std::size_t>(std::count(
                   source.begin(),
                   source.begin() + static_cast<std::ptrdiff_t>(std::min(offset, source.size())),
                   '\n'));
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "c2bin: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "c2bin: wrong arguments; usage: c2bin SOURCE.c NAME.bin\n");
        return 2;
    }
    const fs::path given = argv[1];
    const fs::path outputName = argv[2];

    std::string error;
    const std::optional<fs::path> sourcePath = FindSource(given, error);
    if (!sourcePath) {
        return Fail(given.string() + ": " + error);
    }
    std::vector<unsigned char> file;
    if (!tools::ReadWholeFile(*sourcePath, file, error)) {
        return Fail(sourcePath->string() + ": cannot read (" + error + ")");
    }
    const std::string_view source(reinterpret_cast<const char*>(file.data()), file.size());
    Picture picture;
    try {
        picture = ParseSource(source);
    } catch (const SourceError& fault) {
        return Fail(sourcePath->string() + ":" + std::to_string(LineOf(source, fault.offset)) +
                    ": " + fault.message);
    }
    if (!tools::WriteFileAtomically(outputName, picture.bytes.data(), picture.bytes.size(),
                                    error)) {
        return Fail(error);
    }
    return 0;
}
