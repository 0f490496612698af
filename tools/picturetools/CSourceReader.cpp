#include "CSourceReader.h"

#include "common/ToolFiles.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace c2bin {
namespace {

// A fault in the source, on a line.
struct SourceError {
    std::size_t line;
    std::string message;
};

// A failure to read the source or to write the output; the message says it all.
struct FileError {
    std::string message;
};

enum class TokenKind { End, Identifier, Number, Literal, Punctuation };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;        // of an identifier; the character of a punctuation mark
    std::uint64_t value = 0; // of a number
    std::size_t line = 0;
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

constexpr int HexValue(char c) {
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

// The value of each hexadecimal digit; -1 for any other character.
constexpr std::array<int, 256> kHexDigits = [] {
    std::array<int, 256> table{};
    for (std::size_t c = 0; c < table.size(); ++c) {
        table[c] = HexValue(static_cast<char>(c));
    }
    return table;
}();

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) { return LowerAscii(c); });
    return text;
}

// Reads the source through a window of the file. At the start of each token at least
// kLookahead bytes are in the window (unless the file ends first), so that a token never
// straddles a refill; comments, literals and preprocessor lines are skipped across refills.
class Scanner {
public:
    Scanner(std::FILE* file, std::string name)
        : file_(file)
        , name_(std::move(name))
        , window_(kWindowSize) {
        p_ = end_ = window_.data();
        lineMark_ = p_;
        Refill();
        if (end_ - p_ >= 3 && std::string_view(p_, 3) == "\xEF\xBB\xBF") {
            p_ += 3; // UTF-8 byte order mark
        }
    }

    // Skips white space and comments.
    void SkipSpace() {
        while (More()) {
            const char c = *p_;
            if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\v') {
                ++p_;
                continue;
            }
            if (c != '/') {
                return;
            }
            Ensure(2);
            if (end_ - p_ < 2 || (p_[1] != '*' && p_[1] != '/')) {
                return;
            }
            if (p_[1] == '/') {
                while (More() && *p_ != '\n') {
                    ++p_;
                }
                continue;
            }
            const std::size_t line = Line();
            p_ += 2;
            for (;;) {
                Ensure(2);
                if (end_ - p_ < 2) {
                    throw SourceError{line, "unterminated comment"};
                }
                if (p_[0] == '*' && p_[1] == '/') {
                    p_ += 2;
                    break;
                }
                ++p_;
            }
        }
    }

    // The next token of a declaration; preprocessor lines are skipped.
    Token Next() {
        for (;;) {
            SkipSpace();
            if (!More()) {
                return Token{TokenKind::End, {}, 0, Line()};
            }
            if (*p_ != '#') {
                break;
            }
            SkipLine();
        }
        Ensure(kLookahead);
        Token token;
        token.line = Line();
        char* start = p_;
        if (IsIdentifierStart(*p_)) {
            while (p_ != end_ && IsIdentifierChar(*p_)) {
                ++p_;
            }
            if (p_ == end_ && !eof_) {
                throw SourceError{token.line, "name too long"};
            }
            token.kind = TokenKind::Identifier;
            token.text.assign(start, p_);
        } else if (IsDigit(*p_)) {
            token.kind = TokenKind::Number;
            token.value = Number(token.line);
        } else if (*p_ == '"' || *p_ == '\'') {
            const char quote = *p_++;
            while (More() && *p_ != quote && *p_ != '\n') {
                if (*p_ == '\\') {
                    ++p_;
                    if (!More()) {
                        break;
                    }
                }
                ++p_;
            }
            if (!More() || *p_ != quote) {
                throw SourceError{token.line, "unterminated literal"};
            }
            ++p_;
            token.kind = TokenKind::Literal;
        } else {
            token.kind = TokenKind::Punctuation;
            token.text.assign(1, *p_++);
        }
        return token;
    }

    // Reads the values of a { } initializer whose '{' has been read, up to its '}', and hands
    // them to add(bytes, count) in pieces. Returns their number.
    template <typename Add>
    std::uint64_t Bytes(Add&& add) {
        std::uint64_t count = 0;
        for (;;) {
            SkipSpace();
            Ensure(kLookahead);
            if (p_ == end_) {
                throw SourceError{Line(), "the array's initializer has no closing '}'"};
            }
            if (*p_ == '}') {
                break; // an empty list, or after a trailing comma
            }
            // The usual values, with line ends between them, read in one sweep up to the
            // look-ahead margin (or the end of the file).
            // The values are gathered in a local array and handed on together; the line ends
            // passed are counted on the way.
            const char* const sweepEnd = eof_ ? end_ : end_ - kLookahead;
            const char* q = p_;
            unsigned char values[512];
            std::size_t gathered = 0;
            std::size_t lineEnds = 0;
            Line(p_);
            for (;;) {
                if (q + 5 > sweepEnd) {
                    break;
                }
                if (*q == '\n') {
                    ++lineEnds;
                    ++q;
                    continue;
                }
                // Decimal ("16," or "255,", as mklogo writes them) or "0xHH,". Anything else
                // (octal, a suffix, space before the comma) is left to the general reader.
                const unsigned first = static_cast<unsigned>(q[0] - '0');
                if (first > 9) {
                    break;
                }
                if (first == 0 && (q[1] == 'x' || q[1] == 'X')) {
                    const int high = kHexDigits[static_cast<unsigned char>(q[2])];
                    const int low = kHexDigits[static_cast<unsigned char>(q[3])];
                    if ((high | low) < 0 || q[4] != ',') {
                        break;
                    }
                    values[gathered++] = static_cast<unsigned char>(high << 4 | low);
                    q += 5;
                } else {
                    unsigned value = first;
                    const char* digit = q + 1;
                    for (int more = 0; more < 2; ++more, ++digit) {
                        const unsigned next = static_cast<unsigned>(*digit - '0');
                        if (next > 9) {
                            break;
                        }
                        value = value * 10 + next;
                    }
                    if (*digit != ',' || value > 255 || (first == 0 && digit != q + 1)) {
                        break;
                    }
                    values[gathered++] = static_cast<unsigned char>(value);
                    q = digit + 1;
                }
                if (gathered == sizeof values) {
                    add(values, gathered);
                    count += gathered;
                    gathered = 0;
                }
            }
            add(values, gathered);
            count += gathered;
            line_ += lineEnds;
            lineMark_ = q;
            if (q != p_) {
                p_ += q - p_;
                continue;
            }
            if (!IsDigit(*p_)) {
                throw SourceError{Line(), "expected a byte value, found " + Excerpt()};
            }
            char* start = p_;
            const std::uint64_t value = Number(0);
            if (value > 255) {
                throw SourceError{Line(start),
                                  "value " + std::string(start, p_) + " does not fit in a byte"};
            }
            const unsigned char byte = static_cast<unsigned char>(value);
            add(&byte, 1);
            ++count;
            SkipSpace();
            if (More() && *p_ == ',') {
                ++p_;
            } else if (p_ != end_ && *p_ != '}') {
                throw SourceError{Line(), "expected ',' or '}', found " + Excerpt()};
            }
        }
        ++p_;
        return count;
    }

    // The line of the current position.
    std::size_t Line() { return Line(p_); }

private:
    static constexpr std::size_t kWindowSize = 1 << 16;
    static constexpr std::size_t kLookahead = 256;

    // Whether a byte is left, reading more of the file when the window is used up.
    bool More() {
        if (p_ == end_ && !eof_) {
            Refill();
        }
        return p_ != end_;
    }

    // Makes n bytes (at most kLookahead) available at p_, unless the file ends first.
    void Ensure(std::size_t n) {
        if (static_cast<std::size_t>(end_ - p_) < n && !eof_) {
            Refill();
        }
    }

    // Moves what is left of the window to its front and fills the rest from the file.
    void Refill() {
        Line(p_); // lines before the part that is dropped
        const std::size_t left = static_cast<std::size_t>(end_ - p_);
        std::copy(p_, end_, window_.data());
        p_ = window_.data();
        lineMark_ = p_;
        end_ = window_.data() + left;
        const std::size_t room = window_.size() - left;
        errno = 0;
        const std::size_t got = std::fread(end_, 1, room, file_);
        end_ += got;
        if (got < room) {
            if (std::ferror(file_) != 0) {
                throw FileError{name_ + ": cannot read (" + tools::ErrnoText(errno) + ")"};
            }
            eof_ = true;
        }
    }

    // The line of a position at or after the last one asked for.
    std::size_t Line(const char* at) {
        if (at < lineMark_) {
            return line_;
        }
        line_ += static_cast<std::size_t>(std::count(lineMark_, at, '\n'));
        lineMark_ = at;
        return line_;
    }

    void SkipLine() {
        while (More() && *p_ != '\n') {
            if (*p_ == '\\') { // continued on the next line
                ++p_;
                if (More() && *p_ == '\r') {
                    ++p_;
                }
                if (!More()) {
                    break;
                }
            }
            ++p_;
        }
    }

    // An integer literal: hexadecimal (0x..), octal (0..) or decimal, with optional u/l
    // suffixes. The caller has made kLookahead bytes available.
    std::uint64_t Number(std::size_t line) {
        char* start = p_;
        constexpr std::uint64_t kLimit = std::uint64_t{1} << 40; // far beyond any picture
        std::uint64_t value = 0;
        bool digits = true;
        if (*p_ == '0' && end_ - p_ >= 2 && (p_[1] == 'x' || p_[1] == 'X')) {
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
        if (!digits || (p_ != end_ && (IsIdentifierChar(*p_) || *p_ == '.')) ||
            (p_ == end_ && !eof_)) {
            while (p_ != end_ && (IsIdentifierChar(*p_) || *p_ == '.')) {
                ++p_;
            }
            throw SourceError{line != 0 ? line : Line(start),
                              "bad number '" + std::string(start, p_) + "'"};
        }
        return value;
    }

    // A short printable excerpt at the current position, for a message.
    std::string Excerpt() {
        Ensure(12);
        if (p_ == end_) {
            return "the end of the file";
        }
        std::string text = "'";
        for (const char* c = p_; c != end_ && c != p_ + 12 && *c != '\n' && *c != '\r'; ++c) {
            text += static_cast<unsigned char>(*c) < 0x20 ? '?' : *c;
        }
        return text + "'";
    }

    std::FILE* file_;
    std::string name_;
    std::vector<char> window_;
    char* p_ = nullptr;
    char* end_ = nullptr;
    bool eof_ = false;
    const char* lineMark_ = nullptr; // newlines before it are counted in line_
    std::size_t line_ = 1;
};

// Gathers the array's bytes into pieces for the output.
class ByteSink {
public:
    explicit ByteSink(ByteOutput& out)
        : out_(out) {}

    void Open() {
        std::string error;
        if (!out_.Open(error)) {
            throw FileError{error};
        }
        buffer_.resize(kBufferSize);
    }
    void Add(const unsigned char* bytes, std::size_t size) {
        while (size > 0) {
            const std::size_t piece = std::min(size, buffer_.size() - used_);
            std::copy(bytes, bytes + piece, buffer_.data() + used_);
            used_ += piece;
            bytes += piece;
            size -= piece;
            if (used_ == buffer_.size()) {
                out_.Write(buffer_.data(), used_);
                used_ = 0;
            }
        }
    }
    void Commit() {
        out_.Write(buffer_.data(), used_);
        std::string error;
        if (!out_.Commit(error)) {
            throw FileError{error};
        }
    }

private:
    static constexpr std::size_t kBufferSize = 1 << 16;
    ByteOutput& out_;
    std::vector<unsigned char> buffer_;
    std::size_t used_ = 0;
};

struct Picture {
    bool found = false;
    std::uint64_t count = 0;
    std::optional<std::uint64_t> declaredSize;
    std::size_t arrayLine = 0;
    std::optional<std::uint64_t> width;
    std::optional<std::uint64_t> height;
};

using Dimension = std::optional<std::uint64_t> Picture::*;

bool IsPunctuation(const Token& token, char c) {
    return token.kind == TokenKind::Punctuation && token.text[0] == c;
}

bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Which dimension an integer constant of this name declares, if any.
Dimension DimensionOf(const std::string& name) {
    const std::string lower = LowerAscii(name);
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
            throw SourceError{token.line, "unexpected end of file in a declaration"};
        }
        if (token.kind != TokenKind::Punctuation) {
            continue;
        }
        const char c = token.text[0];
        if (c == '{' || c == '(' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ')' || c == ']') {
            if (--depth < 0) {
                throw SourceError{token.line, "unbalanced '" + token.text + "'"};
            }
        } else if (c == ';' && depth == 0) {
            return;
        }
    }
}

// Skips a { } block (a function body, a structure) whose '{' has been read.
void SkipBlock(Scanner& scanner, std::size_t openLine) {
    for (int depth = 1; depth > 0;) {
        const Token token = scanner.Next();
        if (token.kind == TokenKind::End) {
            throw SourceError{openLine, "unbalanced '{'"};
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
        throw SourceError{token.line, std::string("expected ';' after ") + after};
    }
}

// Reads the declaration's initializer, whose '=' has been read.
void ReadInitializer(Scanner& scanner, const std::vector<Token>& head, Picture& picture,
                     ByteSink& sink) {
    std::optional<std::uint64_t> size;
    if (IsByteArray(head, size)) {
        const std::size_t line = head.front().line;
        if (picture.found) {
            throw SourceError{line, "a second unsigned char array"};
        }
        const Token open = scanner.Next();
        if (!IsPunctuation(open, '{')) {
            throw SourceError{open.line, "the array's initializer is not a { } list"};
        }
        picture.found = true;
        picture.arrayLine = line;
        picture.declaredSize = size;
        sink.Open();
        picture.count = scanner.Bytes(
            [&sink](const unsigned char* bytes, std::size_t size) { sink.Add(bytes, size); });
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
        throw SourceError{value.line, head.back().text + " is not set to a plain number"};
    }
    ExpectSemicolon(scanner, "the number");
    std::optional<std::uint64_t>& slot = picture.*dimension;
    if (slot && *slot != value.value) {
        throw SourceError{value.line, "a second, different " + head.back().text};
    }
    slot = value.value;
}

// Reads the whole source, sending the array's bytes to sink, and checks what it declares.
void ReadSource(Scanner& scanner, ByteSink& sink) {
    constexpr std::size_t kHeadLimit = 64;
    Picture picture;
    std::vector<Token> head; // the declaration read so far
    for (;;) {
        Token token = scanner.Next();
        if (token.kind == TokenKind::End) {
            if (!head.empty()) {
                throw SourceError{token.line, "unexpected end of file in a declaration"};
            }
            break;
        }
        if (IsPunctuation(token, ';')) {
            head.clear();
        } else if (IsPunctuation(token, '=')) {
            ReadInitializer(scanner, head, picture, sink);
            head.clear();
        } else if (IsPunctuation(token, '{')) {
            SkipBlock(scanner, token.line);
            head.clear();
        } else if (IsPunctuation(token, '}')) {
            throw SourceError{token.line, "unbalanced '}'"};
        } else {
            // Only the end of a declaration matters; text that never ends one (garbage) must
            // not pile up.
            if (head.size() == kHeadLimit) {
                head.erase(head.begin(), head.begin() + kHeadLimit / 2);
            }
            head.push_back(std::move(token));
        }
    }

    if (!picture.found) {
        throw SourceError{scanner.Line(), "no unsigned char array with a { } initializer"};
    }
    const std::uint64_t count = picture.count;
    if (count == 0) {
        throw SourceError{picture.arrayLine, "the array is empty"};
    }
    if (picture.declaredSize && *picture.declaredSize != count) {
        throw SourceError{picture.arrayLine, "the array is declared with " +
                                                 std::to_string(*picture.declaredSize) +
                                                 " bytes but holds " + std::to_string(count)};
    }
    if (picture.width.has_value() != picture.height.has_value()) {
        throw SourceError{picture.arrayLine,
                          picture.width ? "a width but no height" : "a height but no width"};
    }
    if (picture.width) {
        const std::uint64_t w = *picture.width;
        const std::uint64_t h = *picture.height;
        if (w == 0 || h == 0 || w % 2 != 0 || h % 2 != 0 || w * h * 3 / 2 != count) {
            throw SourceError{picture.arrayLine, "a " + std::to_string(w) + " x " +
                                                     std::to_string(h) +
                                                     " YCbCr 4:2:0 picture does not fill " +
                                                     std::to_string(count) + " bytes"};
        }
    }
    sink.Commit();
}

} // namespace

std::string ConvertSource(std::FILE* file, const std::string& sourceName, ByteOutput& out) {
    ByteSink sink(out);
    try {
        Scanner scanner(file, sourceName);
        ReadSource(scanner, sink);
    } catch (const SourceError& fault) {
        return sourceName + ":" + std::to_string(fault.line) + ": " + fault.message;
    } catch (const FileError& fault) {
        return fault.message;
    }
    return {};
}

} // namespace c2bin
