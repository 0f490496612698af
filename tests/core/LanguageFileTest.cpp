#include "core/i18n/LanguageFile.h"
#include "core/i18n/LanguageKeys.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace {

using i18n::kTranslationNotFound;
using i18n::LanguageFile;

TEST(SuppliedLanguageFile, HoldsEveryKeyInEveryLanguage) {
    const std::vector<std::string>& keys = i18n::LanguageKeys();
    EXPECT_EQ(keys.size(), 173u);
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size());

    const LanguageFile file(LUMORA_LANGUAGE_FILE);
    ASSERT_TRUE(file.Exists()) << file.Path();
    const std::vector<std::string> languages = file.Languages();
    EXPECT_EQ(languages, (std::vector<std::string>{"Deutsch", "English"}));
    for (const std::string& language : languages) {
        for (const std::string& key : keys) {
            const std::string text = file.Lookup(language, key);
            EXPECT_NE(text, kTranslationNotFound) << language << " lacks " << key;
            EXPECT_FALSE(text.empty()) << language << " has no text for " << key;
        }
    }
}

TEST(LanguageFileLookup, FindsTextsAndReportsWhatIsMissing) {
    struct Case {
        const char* what;
        std::string language;
        std::string key;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"plain text", "Deutsch", "B1", "&Ok"},
        {"UTF-8 text", "Deutsch", "M26", "Cover löschen"},
        {"names ignore case", "dEUTSCH", "b1", "&Ok"},
        {"non-ASCII section name ignores case", "ÉLVISH", "B1", "Élf"},
        {"second section", "English", "B1", "&OK"},
        {"empty value is an empty text", "Deutsch", "Empty", ""},
        {"missing key", "Deutsch", "B2", kTranslationNotFound},
        {"key only in another section", "English", "M26", kTranslationNotFound},
        {"missing section", "Français", "B1", kTranslationNotFound},
        {"no language chosen", i18n::kNoLanguage, "B1", kTranslationNotFound},
        {"empty language name", "", "B1", kTranslationNotFound},
    };
    TempDir dir;
    const LanguageFile file(dir.Write("language.cfg", "[Deutsch]\n"
                                                      "B1=&Ok\n"
                                                      "M26=Cover löschen\n"
                                                      "Empty=\n"
                                                      "[English]\n"
                                                      "B1=&OK\n"
                                                      "[Élvish]\n"
                                                      "B1=Élf\n"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(file.Lookup(c.language, c.key), c.expected);
    }

    const LanguageFile missing(dir.File("nothing.cfg"));
    EXPECT_FALSE(missing.Exists());
    EXPECT_EQ(missing.Lookup("Deutsch", "B1"), kTranslationNotFound);
    EXPECT_TRUE(missing.Languages().empty());
}

TEST(LanguageFileLookup, SeesAnEditedFileAtOnce) {
    TempDir dir;
    const std::string path = dir.Write("language.cfg", "[English]\nB2=&Cancel\n");
    const LanguageFile file(path);
    EXPECT_EQ(file.Lookup("English", "B2"), "&Cancel");

    dir.Write("language.cfg", "[English]\nB2=&Abort\n[Deutsch]\nB2=&Abbruch\n");
    EXPECT_EQ(file.Lookup("English", "B2"), "&Abort");
    EXPECT_EQ(file.Lookup("Deutsch", "B2"), "&Abbruch");
    EXPECT_EQ(file.Languages(), (std::vector<std::string>{"English", "Deutsch"}));

    dir.Write("language.cfg", "[English]\n");
    EXPECT_EQ(file.Lookup("English", "B2"), kTranslationNotFound);
}

// A damaged file of many sections and very long lines answers every key of the program with
// the same rules as a small one. Before the file was parsed once, this took minutes: every
// lookup read the whole file again and the sections were compared pairwise.
TEST(LanguageFileLookup, AnswersFromAHugeDamagedFile) {
    std::string text = "[English]\nB1=&OK\n[english]\nB1=hidden\n";
    for (int i = 0; i < 50000; ++i) {
        text += "[S" + std::to_string(i) + "]\nB1=" + std::to_string(i) + "\n";
    }
    text += std::string(10'000'000, 'x') + "\n";
    text += "[Deutsch]\nM26=Cover l\xC3\xB6schen\n" + std::string(1'000'000, '=') + "\n";
    TempDir dir;
    const LanguageFile file(dir.Write("language.cfg", text));

    for (const std::string& key : i18n::LanguageKeys()) {
        const std::string expected = key == "B1" ? "&OK" : kTranslationNotFound;
        EXPECT_EQ(file.Lookup("English", key), expected) << key;
        EXPECT_NE(file.Lookup("Deutsch", key), "hidden") << key;
    }
    EXPECT_EQ(file.Lookup("Deutsch", "M26"), "Cover löschen");
    EXPECT_EQ(file.Lookup("S49999", "B1"), "49999");
    const std::vector<std::string> languages = file.Languages();
    ASSERT_EQ(languages.size(), 50002u);
    EXPECT_EQ(languages.front(), "English");
    EXPECT_EQ(languages.back(), "Deutsch");
}

TEST(LanguageFileSections, ListsLanguagesInFileOrder) {
    TempDir dir;
    const LanguageFile file(dir.Write("language.cfg", "; a comment line\n"
                                                      "[Zulu]\nB1=x\n"
                                                      "[Alpha]\n"
                                                      "[Mitte]\nB1=y\n"
                                                      "[alpha]\nB1=z\n"));
    EXPECT_TRUE(file.Exists());
    EXPECT_EQ(file.Languages(), (std::vector<std::string>{"Zulu", "Alpha", "Mitte"}));

    // A folder of that name is no language file.
    EXPECT_FALSE(LanguageFile(dir.Path().string()).Exists());
}

TEST(PadLabel, AppendsTwoBlanksFewerPerCharacter) {
    struct Case {
        std::string text;
        std::size_t blanks; // appended
    };
    const std::vector<Case> cases = {
        {"", 40},
        {"0123456789", 20},
        {"012345678901234567", 4},
        {"0123456789012345678", 2},
        {"01234567890123456789", 0},
        {"0123456789012345678901234", 0},
        // Characters, not bytes: 10 characters in 20 bytes, 19 characters in 22 bytes.
        {"ÄÖÜäöüßéàç", 20},
        {"Überschrift für Öl:", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(i18n::PadLabel(c.text), c.text + std::string(c.blanks, ' '));
    }
}

} // namespace
