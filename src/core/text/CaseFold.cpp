/*
 * Walks UTF-8 texts one code point at a time, so that cleaning and comparing read malformed bytes
 * alike. CodePoints does the walk on top of DecodeUtf8At; ValidUtf8 writes out what it yields,
 * while EqualIgnoringCase runs two walks side by side and compares folded values without building
 * a string.
 */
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
        // Only a mark at the very start is skipped; a later U+FEFF comes out of Next like any
        // character. The size check keeps an empty text from being decoded.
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

} // namespace

char32_t FoldCase(char32_t codePoint) {
    if (codePoint < 0x80) {
        return codePoint >= 'A' && codePoint <= 'Z' ? codePoint + ('a' - 'A') : codePoint;
    }
    const detail::CaseFoldPair* const begin = detail::kCaseFolds;
    const detail::CaseFoldPair* const end = begin + detail::kCaseFoldCount;
    // The binary search needs kCaseFolds sorted by from; a code point without a pair folds to
    // itself.
    const detail::CaseFoldPair* const found = std::lower_bound(
        begin, end, codePoint,
        [](const detail::CaseFoldPair& pair, char32_t wanted) { return pair.from < wanted; });
    return found != end && found->from == codePoint ? found->to : codePoint;
}

std::string ValidUtf8(std::string_view bytes) {
    // A byte becomes at most three (U+FFFD); a sequence never grows.
    std::string out(bytes.size() * 3, '\0');
    char* at = out.data();
    for (CodePoints points(bytes); !points.AtEnd();) {
        at = PutUtf8(at, points.Next());
    }
    out.resize(static_cast<std::size_t>(at - out.data()));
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
    // Both must end together: "ab" against "abc" leaves "c" unread and is unequal.
    return left.AtEnd() && right.AtEnd();
}

} // namespace text
