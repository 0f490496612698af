#include "core/text/CaseFold.h"

#include "core/text/TextCut.h"

#include <algorithm>

namespace text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kByteOrderMark = 0xFEFF;

// Reads the code points of a UTF-8 text one after another, as ValidUtf8 reads them.
class CodePoints {
public:
    explicit CodePoints(std::string_view text)
        : text_(text) {
        if (pos_ < text_.size()) {
            const DecodedChar first = DecodeUtf8At(text_, pos_);
            if (first.valid && first.codePoint == kByteOrderMark) {
                pos_ = first.length;
            }
        }
    }

    bool AtEnd() const { return pos_ >= text_.size(); }

    char32_t Next() {
        const DecodedChar next = DecodeUtf8At(text_, pos_);
        pos_ += next.length;
        return next.valid ? next.codePoint : kReplacement;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

char32_t FoldCase(char32_t codePoint) {
    if (codePoint < 0x80) {
        return codePoint >= 'A' && codePoint <= 'Z' ? codePoint + ('a' - 'A') : codePoint;
    }
    const detail::CaseFoldPair* const begin = detail::kCaseFolds;
    const detail::CaseFoldPair* const end = begin + detail::kCaseFoldCount;
    const detail::CaseFoldPair* const found = std::lower_bound(
        begin, end, codePoint,
        [](const detail::CaseFoldPair& pair, char32_t wanted) { return pair.from < wanted; });
    return found != end && found->from == codePoint ? found->to : codePoint;
}

std::string ValidUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (CodePoints points(bytes); !points.AtEnd();) {
        AppendUtf8(out, points.Next());
    }
    return out;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    CodePoints left(a);
    CodePoints right(b);
    while (!left.AtEnd() && !right.AtEnd()) {
        if (FoldCase(left.Next()) != FoldCase(right.Next())) {
            return false;
        }
    }
    return left.AtEnd() && right.AtEnd();
}

} // namespace text
