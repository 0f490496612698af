// Texts compared and cleaned without Qt must come out as Qt's own handling makes them: the
// window and lumora-info show the same titles. Qt is the reference here.

#include "core/text/CaseFold.h"
#include "core/album/CollectionFiles.h"

#include <gtest/gtest.h>

#include <QChar>
#include <QString>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

std::string Utf8(char32_t cp) {
    return QString::fromUcs4(&cp, 1).toStdString();
}

bool QtEqualIgnoringCase(const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

TEST(CaseFold, EveryCodePointFoldsAsQtFoldsIt) {
    for (char32_t cp = 0; cp < 0x110000; ++cp) {
        ASSERT_EQ(static_cast<std::uint32_t>(text::FoldCase(cp)),
                  static_cast<std::uint32_t>(QChar::toCaseFolded(cp)))
            << std::hex << static_cast<std::uint32_t>(cp);
    }
}

TEST(CaseFold, ValidUtf8ReadsBytesAsQtReadsThem) {
    const std::vector<std::string> cases = {"",
                                            "plain",
                                            "\xEF\xBB\xBF"
                                            "after a mark",
                                            "a mark \xEF\xBB\xBF inside",
                                            "\xEF\xBB\xBF\xEF\xBB\xBF",
                                            "\xC3",
                                            "\xE2\x82"
                                            "a",
                                            "\xF0\x90\x28\xBC",
                                            "\xED\xA0\x80",
                                            "\xC0\x80",
                                            "\xF4\x90\x80\x80",
                                            "\xEF\xBF\xBF\xEF\xB7\x90",
                                            std::string("nul\0inside", 10)};
    for (const std::string& bytes : cases) {
        EXPECT_EQ(
            text::ValidUtf8(bytes),
            QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString());
    }
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
        std::string bytes(random() % 12, '\0');
        for (char& c : bytes) { // mostly the bytes of multi-byte sequences
            c = static_cast<char>(random() % 3 == 0 ? random() % 128 : 0x80 + random() % 128);
        }
        ASSERT_EQ(
            text::ValidUtf8(bytes),
            QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString());
    }
}

TEST(CaseFold, EqualIgnoringCaseAgreesWithQt) {
    struct Case {
        std::string a;
        std::string b;
        bool equal;
    };
    const std::vector<Case> cases = {
        {"ABBA", "abba", true},
        {"Die \xC3\x84rzte", "die \xC3\xA4RZTE", true},
        {"\xCE\xA3\xCE\xA3", "\xCF\x83\xCF\x82", true}, // capital, small and final sigma
        {"\xEF\xBB\xBF"
         "abba",
         "ABBA", true},                                 // a mark at the start is no letter
        {"\xC3", "\xFF", true},                         // both unreadable bytes
        {"\xC3\x9F", "ss", false},                      // sharp s is one letter
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", true}, // Deseret, beyond 16 bits
        {"abc", "abcd", false},
        {"", "", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text::EqualIgnoringCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(QtEqualIgnoringCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    }

    // Texts and copies of them with letters of another case, from every pair that folds.
    std::vector<std::pair<char32_t, char32_t>> folds;
    for (char32_t cp = 0x80; cp < 0x110000; ++cp) {
        if (QChar::toCaseFolded(cp) != cp) {
            folds.emplace_back(cp, QChar::toCaseFolded(cp));
        }
    }
    std::mt19937 random(11);
    for (int i = 0; i < 20000; ++i) {
        std::string a;
        std::string b;
        for (int k = static_cast<int>(random() % 6); k > 0; --k) {
            const auto& [from, to] = folds[random() % folds.size()];
            a += Utf8(random() % 2 != 0 ? from : to);
            b += Utf8(random() % 2 != 0 ? from : to);
            if (random() % 8 == 0) {
                b += static_cast<char>(0x80 + random() % 128); // a loose byte
            }
        }
        ASSERT_EQ(text::EqualIgnoringCase(a, b), QtEqualIgnoringCase(a, b)) << a << " / " << b;
    }
}

// The names of a folder's files are folded to find covers whatever their case: plain ASCII
// names without Qt, the others through it, with the same result.
TEST(CaseFold, FileNamesFoldAsQtFoldsThem) {
    std::string every;
    for (int c = 1; c < 0x80; ++c) {
        every += static_cast<char>(c);
    }
    for (const std::string& name :
         {every, std::string("Cover.JPG"), std::string("FOLDER.jpeg"),
          std::string("\xC3\x84LBUM.JPG"), std::string("K\xE2\x84\xAA.png")}) {
        EXPECT_EQ(album::files::FoldedName(name),
                  QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))
                      .toCaseFolded()
                      .toStdString());
    }
}

} // namespace
