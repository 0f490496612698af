/*
 * Checks the language file handed out by CheckedLanguageFile() and the code that reads and fills
 * its texts. One group of tests runs each key of LanguageKeys() through each language and compares
 * place holders, shortcut letters and the keys found in the program's own sources; the helpers
 * between them pull those out of plain strings. The other group writes small or deliberately
 * damaged files into a TempDir and pins the rules of Lookup(), Languages() and Exists(). The
 * translator set with SetTexts() is shared beyond a single test, so the test that replaces it
 * installs another one before it ends.
 */
#include "core/i18n/LanguageFile.h"
#include "core/app/MenuTable.h"
#include "core/i18n/LanguageKeys.h"
#include "core/i18n/Texts.h"

#include "support/CheckedLanguageFile.h"
#include "support/EnglishTexts.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QString>

#include <cctype>
#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using i18n::kTranslationNotFound;
using i18n::LanguageFile;

TEST(SuppliedLanguageFile, HoldsEveryKeyInEveryLanguage) {
    const std::vector<std::string>& keys = i18n::LanguageKeys();
    // The exact count makes adding or removing a key a deliberate step: this number has to change
    // with the list. Comparing it with the size of a set then shows that no key is listed twice.
    EXPECT_EQ(keys.size(), 411u);
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size());

    const LanguageFile file(CheckedLanguageFile());
    ASSERT_TRUE(file.Exists()) << file.Path();
    const std::vector<std::string> languages = file.Languages();
    // German and English lead; every further language follows them.
    ASSERT_GE(languages.size(), 2u);
    // The order is part of what is checked, since Languages() gives the sections as they stand in
    // the file.
    EXPECT_EQ(languages[0], "Deutsch");
    EXPECT_EQ(languages[1], "English");
    for (const std::string& language : languages) {
        for (const std::string& key : keys) {
            // A missing key and an empty value are different answers: the first gives
            // kTranslationNotFound, the second an empty string, so each needs its own check.
            const std::string text = file.Lookup(language, key);
            EXPECT_NE(text, kTranslationNotFound) << language << " lacks " << key;
            EXPECT_FALSE(text.empty()) << language << " has no text for " << key;
        }
    }
}

// The place holders of a text: a translation that drops %2 would drop what the message names.
std::multiset<std::string> PlaceHolders(const std::string& text) {
    // A multiset keeps repeats but not positions. A translation may turn "%1 in %2" into "%2: %1",
    // yet using %1 twice where English has it once counts as a difference.
    std::multiset<std::string> found;
    // The search goes on one character after the last "%", not after its digits. In "%%1" the
    // first "%" has no digit behind it and is passed over, and the second still yields "%1".
    for (std::size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1)) {
        std::size_t end = at + 1;
        // Takes the whole run of digits, so "%10" is recorded as one holder and not as "%1" with a
        // 0 behind it.
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
            ++end;
        }
        if (end > at + 1) {
            found.insert(text.substr(at, end - at));
        }
    }
    return found;
}

// The keys the code looks up by a literal: Text("E101", ...), GetLang("D11"), getLang_("B2"),
// texts_("…"), Message("D44", ...).
std::vector<std::string> LookedUpKeys(const std::string& code) {
    std::vector<std::string> keys;
    // Some names end in others: "Text(" also occurs inside "ScannerText(" and "LangText(". The
    // longer ones are therefore listed themselves, and the check of the preceding character keeps
    // a call from being counted under the shorter name too.
    for (const std::string call : {"Text(", "ScannerText(", "LangText(", "GetLang(", "getLang(",
                                   "getLang_(", "texts(", "texts_(", "Message("}) {
        for (std::size_t at = code.find(call); at != std::string::npos;
             at = code.find(call, at + 1)) {
            // Testing at == 0 first keeps code[at - 1] from reading before the start. In
            // "ScannerText(" the search for "Text(" stops behind an "r", so that hit is no whole
            // name.
            const bool wholeName =
                at == 0 || !(std::isalnum(static_cast<unsigned char>(code[at - 1])) != 0 ||
                             code[at - 1] == '_');
            std::size_t quote = at + call.size();
            if (call == "LangText(") { // LangText(getLang, "KEY")
                const std::size_t comma = code.find(',', quote);
                // Without a comma the position becomes the end of the code, which the bounds check
                // below turns into a skipped hit.
                quote = comma == std::string::npos ? code.size() : comma + 1;
            }
            // Line breaks count as space too, so a call whose key was wrapped onto the next line
            // is still found. The cast matters because isspace is undefined for negative char
            // values, which UTF-8 bytes can be.
            while (quote < code.size() && std::isspace(static_cast<unsigned char>(code[quote]))) {
                ++quote;
            }
            // A call whose argument is a variable or an expression is passed over here; only
            // literals can be compared with the list.
            if (!wholeName || quote >= code.size() || code[quote] != '"') {
                continue;
            }
            std::size_t end = quote + 1;
            while (end < code.size() && std::isalnum(static_cast<unsigned char>(code[end])) != 0) {
                ++end;
            }
            // For "E101" with its opening quote at 10, end stops at 15 on the closing quote, and
            // the key is the 4 characters from 11.
            const std::string key = code.substr(quote + 1, end - quote - 1);
            const bool letters = !key.empty() && std::isalpha(static_cast<unsigned char>(key[0]));
            const bool digits =
                !key.empty() && std::isdigit(static_cast<unsigned char>(key.back()));
            // A key starts with a letter, ends with a digit and is closed by a quote directly
            // after it. That keeps out ordinary strings such as "Deutsch" or "E101 failed". A
            // listed key that ends in a letter would not be collected either.
            if (end < code.size() && code[end] == '"' && letters && digits) {
                keys.push_back(key);
            }
        }
    }
    return keys;
}

TEST(SuppliedLanguageFile, EveryTextNamesWhatItsEnglishTextNames) {
    const LanguageFile file(CheckedLanguageFile());
    for (const std::string& language : file.Languages()) {
        for (const std::string& key : i18n::LanguageKeys()) {
            EXPECT_EQ(PlaceHolders(file.Lookup(language, key)),
                      PlaceHolders(file.Lookup("English", key)))
                << language << " " << key;
        }
    }
}

// The letter after a single "&", lower case; none for a text without one ("&&" is an ampersand).
std::optional<QString> ShortcutLetter(const std::string& text) {
    const QString shown = QString::fromStdString(text);
    // Stopping one short of the end means a last "&", as in "Ende &", has no letter, and an empty
    // text never enters the loop.
    for (qsizetype at = 0; at + 1 < shown.size(); ++at) {
        if (shown[at] != u'&') {
            continue;
        }
        if (shown[at + 1] == u'&') {
            // Together with the loop's own step this jumps over both characters of "&&". Otherwise
            // the second "&" in "Drag &&Drop" would be taken as marking the D.
            ++at;
            continue;
        }
        // A character outside the basic plane takes two UTF-16 units in a QString, so both are
        // kept. Lower case makes "&Datei" and "&datei" clash.
        return shown.mid(at + 1, shown[at + 1].isHighSurrogate() ? 2 : 1).toLower();
    }
    return std::nullopt;
}

// The texts shown together in one menu or one dialog: the menu bar's titles, each menu's
// items, and the buttons and labels that share a dialog or a box.
std::vector<std::vector<std::string>> ShortcutGroups() {
    std::vector<std::vector<std::string>> groups;
    std::vector<std::string> titles;
    for (const menus::Menu& menu : menus::MenuBar()) {
        titles.emplace_back(menu.captionKey);
        std::vector<std::string> items;
        for (const menus::MenuItem& item : menu.items) {
            // A separator shows no text, so it has no caption to look up.
            if (!item.IsSeparator()) {
                items.emplace_back(item.captionKey);
            }
        }
        groups.push_back(items);
    }
    // The titles are a group of their own: they share the bar with each other, while a title and
    // an item of its menu may use the same letter.
    groups.push_back(titles);
    // Unlike the menus, these groups are kept by hand: a button added to a dialog is only compared
    // with its neighbours once its key is entered here.
    const std::vector<std::vector<std::string>> dialogs = {
        {"B1", "B2"},                               // text input, MP3 folder, output, scanner
        {"B1", "B2", "B6", "B3"},                   // colours
        {"R2", "R3", "R4", "R5", "B1", "B2", "B3"}, // overscan frame
        {"B7", "B8"},                               // a question
        {"E2703", "E2704", "B2"},                   // which artist to edit
        {"B5", "E2502", "B2"},                      // save before closing
        {"B4", "B2"},                               // file open
        {"B5", "B2"},                               // file save
    };
    groups.insert(groups.end(), dialogs.begin(), dialogs.end());
    return groups;
}

TEST(SuppliedLanguageFile, GivesEachTextOfAMenuOrDialogItsOwnShortcutLetter) {
    const LanguageFile file(CheckedLanguageFile());
    std::size_t letters = 0;
    for (const std::string& language : file.Languages()) {
        for (const std::vector<std::string>& group : ShortcutGroups()) {
            // A fresh map for each group and language, so the same letter may be used again in
            // another menu or another language.
            std::map<QString, std::string> taken; // letter -> key
            for (const std::string& key : group) {
                const std::optional<QString> letter = ShortcutLetter(file.Lookup(language, key));
                if (!letter) {
                    continue;
                }
                ++letters;
                // emplace leaves an existing entry alone, so on a clash first->second is the key
                // that took the letter earlier, and the message can name both.
                const auto [first, added] = taken.emplace(*letter, key);
                EXPECT_TRUE(added) << language << ": " << key << " and " << first->second
                                   << " share the letter " << letter->toStdString();
            }
        }
    }
    // Without this count the test would also pass if ShortcutLetter() found nothing at all.
    EXPECT_GT(letters, 0u) << "the groups name the texts that carry letters";
}

TEST(ShortcutLetters, AreTheLetterAfterASingleAmpersand) {
    EXPECT_EQ(ShortcutLetter("&Datei"), QStringLiteral("d"));
    EXPECT_EQ(ShortcutLetter("A&bbruch"), QStringLiteral("b"));
    EXPECT_EQ(ShortcutLetter("&Édition"), QStringLiteral("é"));
    EXPECT_EQ(ShortcutLetter("Drag && &Drop"), QStringLiteral("d"));
    EXPECT_FALSE(ShortcutLetter("Drag && Drop"));
    EXPECT_FALSE(ShortcutLetter("Speichern"));
    EXPECT_FALSE(ShortcutLetter("Ende &"));
}

// Every key the program's code looks up is one the language file must hold: a key used in the
// code but missing from the list would show "Translation not found" or a bare key.
TEST(SuppliedLanguageFile, HoldsEveryKeyTheCodeLooksUp) {
    const std::vector<std::string>& listed = i18n::LanguageKeys();
    const std::set<std::string> keys(listed.begin(), listed.end());
    std::size_t lookups = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(
             std::filesystem::path(LUMORA_SOURCE_DIR) / "src")) {
        // Lookups written in headers are not scanned.
        if (entry.path().extension() != ".cpp") {
            continue;
        }
        std::ifstream in(entry.path());
        std::stringstream code;
        code << in.rdbuf();
        for (const std::string& key : LookedUpKeys(code.str())) {
            ++lookups;
            EXPECT_TRUE(keys.count(key) == 1) << entry.path().filename() << " looks up " << key;
        }
    }
    EXPECT_GT(lookups, 0u) << "the pattern finds the lookups";
}

TEST(MessageTexts, FillTheirNamesThroughTheInstalledTranslator) {
    // Answers an unknown key with kTranslationNotFound, as LanguageFile does, so that X9 reaches
    // the fallback of key and names.
    i18n::SetTexts([](const std::string& key) -> std::string {
        const std::map<std::string, std::string> texts = {
            {"X1", "%2 before %1"}, {"X2", "%1, %10 and %11"}, {"X3", "%1 %3"}};
        const auto found = texts.find(key);
        return found != texts.end() ? found->second : kTranslationNotFound;
    });
    struct Case {
        std::string key;
        std::vector<std::string> names;
        std::string expected;
    };
    const std::vector<std::string> ten = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    const std::vector<Case> cases = {
        {"X1", {"one", "two"}, "two before one"},
        {"X1", {"%2", "x"}, "x before %2"},           // a name is never filled in again
        {"X2", ten, "a, j and a1"},                   // %11 of ten names is %1 followed by "1"
        {"X3", {"only"}, "only %3"},                  // a holder without a name stays
        {"X9", {"/m/a b/", "why"}, "X9 /m/a b/ why"}, // a missing key still names its names
    };
    for (const Case& c : cases) {
        EXPECT_EQ(i18n::Text(c.key, c.names), c.expected) << c.key;
    }

    // errno is set directly before the call and read directly after it, so that nothing else can
    // change it in between.
    errno = EACCES;
    (void)i18n::Text("X1", {"a", "b"});
    EXPECT_EQ(errno, EACCES) << "a message made before its reason keeps errno";

    // With no translator set, the text is the key followed by its names, separated by blanks.
    i18n::SetTexts(nullptr);
    EXPECT_EQ(i18n::Text("X1", {"one", "two"}), "X1 one two");
    UseEnglishTexts();
}

TEST(LanguageFileLookup, FindsTextsAndReportsWhatIsMissing) {
    struct Case {
        const char* what;
        std::string language;
        std::string key;
        std::string expected;
    };
    // These rows belong to the file written below. M26 stands only under Deutsch, so asking
    // English for it shows that a lookup does not fall back to another section.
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

    // This path is never written: a missing file must give the ordinary "not found" answers and an
    // empty list.
    const LanguageFile missing(dir.File("nothing.cfg"));
    EXPECT_FALSE(missing.Exists());
    EXPECT_EQ(missing.Lookup("Deutsch", "B1"), kTranslationNotFound);
    EXPECT_TRUE(missing.Languages().empty());
}

TEST(LanguageFileLookup, SeesAnEditedFileAtOnce) {
    TempDir dir;
    const std::string path = dir.Write("language.cfg", "[English]\nB2=&Cancel\n");
    // One object is kept through both rewrites and never told to reload, so whatever it remembers
    // must give way to the new contents by itself.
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
    // The second section differs from the first only in case. The first one wins, so "hidden" must
    // never come back.
    std::string text = "[English]\nB1=&OK\n[english]\nB1=hidden\n";
    for (int i = 0; i < 50000; ++i) {
        text += "[S" + std::to_string(i) + "]\nB1=" + std::to_string(i) + "\n";
    }
    // A line of ten million characters without "=" holds no key, and the section after it must
    // still be read.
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
    // English, the 50000 numbered sections and Deutsch make 50002; the repeated [english] adds no
    // entry.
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
    // Alpha is listed although it has no keys, and the later [alpha] is the same language, so it
    // neither appears again nor moves the first.
    EXPECT_EQ(file.Languages(), (std::vector<std::string>{"Zulu", "Alpha", "Mitte"}));

    // A folder of that name is no language file.
    EXPECT_FALSE(LanguageFile(dir.Path().string()).Exists());
}

TEST(PadLabel, AppendsTwoBlanksFewerPerCharacter) {
    struct Case {
        std::string text;
        std::size_t blanks; // appended
    };
    // The blanks are twice what the text lacks to 20 characters: 18 characters get 2 * (20 - 18) =
    // 4. From 20 on there are none, and the row of 25 characters guards against a difference below
    // zero.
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
