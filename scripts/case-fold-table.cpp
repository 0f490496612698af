// Writes src/core/text/CaseFoldTable.cpp: the code points whose case folding (as Qt folds
// them, which the window's comparisons use) is another code point, with that code point.
// Build and run: scripts/case-fold-table.sh
#include <QChar>

#include <cstdio>

int main() {
    std::printf(
        "// The code points that case folding maps to another one, in order, each with its\n"
        "// folded form: made by scripts/case-fold-table.sh from Qt's tables.\n\n"
        "#include \"core/text/CaseFold.h\"\n\n"
        "namespace text::detail {\n\n"
        "// clang-format off\n"
        "const CaseFoldPair kCaseFolds[] = {\n");
    int count = 0;
    for (char32_t c = 0; c < 0x110000; ++c) {
        const char32_t folded = QChar::toCaseFolded(c);
        if (folded != c) {
            std::printf("%s{0x%05X, 0x%05X},", count % 4 == 0 ? "    " : " ",
                        static_cast<unsigned>(c), static_cast<unsigned>(folded));
            if (++count % 4 == 0) {
                std::printf("\n");
            }
        }
    }
    std::printf("%s};\n// clang-format on\n\n"
                "const std::size_t kCaseFoldCount = sizeof kCaseFolds / sizeof kCaseFolds[0];\n\n"
                "} // namespace text::detail\n",
                count % 4 == 0 ? "" : "\n");
    return 0;
}
