/*
 * Puts exact bytes into files of a temporary folder, runs ini::IniFile on them and compares what
 * it returns or what the file holds afterwards. Two table-driven tests share one pattern: a row
 * gives the file's text, the names asked for and the expected result, and the same file name is
 * written anew for the next row. The other tests follow one file through several calls, so there
 * the order of the steps matters. Where a write has to fail, the tests also look at the disk,
 * since a refusal must leave the old bytes in place and no stray files. The two permission tests
 * do their work in a child process, whose exit code is the only result that comes back.
 */
#include "core/config/IniFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One file and one question to it. The text is the whole file, and expected holds either the value
// or the default that the test passes in.
struct StringCase {
    // Shown by SCOPED_TRACE when a row fails, as the loop's checks share the same source line.
    const char* what;
    std::string text;
    std::string section;
    std::string key;
    std::string expected;
};

TEST(IniFileRead, Strings) {
    // Differs from the empty string on purpose: "k=" must give "" while a missing key gives this
    // text, and an empty default would hide the difference.
    const std::string def = "<default>";
    // The rows fix the order of the clean-up: blanks around the value go first, then one matching
    // pair of quotes. So k= " padded " with blanks outside the quotes gives the inner text with
    // its own blanks, and ""x"" loses just the outer pair and gives "x" with quotes. Only the
    // first equals sign splits the line, so k=a=b gives a=b. Of sections with the same name just
    // the first is searched, even when the key stands only in a later one.
    const std::vector<StringCase> cases = {
        {"names ignore case", "[Main]\nName=x\n", "mAIN", "nAME", "x"},
        {"non-ASCII names ignore case", "[Ärger]\nÖl=ja\n", "äRGER", "öL", "ja"},
        {"blanks dropped", "  [ Main ]\t\n\t Name \t=\t a  b \t\n", "Main", "Name", "a  b"},
        {"blanks around the asked names", "[Main]\nName=x\n", " Main ", "\tName", "x"},
        {"double quotes dropped", "[s]\nk= \" padded \" \n", "s", "k", " padded "},
        {"single quotes dropped", "[s]\nk=' x '\n", "s", "k", " x "},
        {"only one pair of quotes", "[s]\nk=\"\"x\"\"\n", "s", "k", "\"x\""},
        {"quotes of an empty value", "[s]\nk=\"\"\n", "s", "k", ""},
        {"mismatched quotes kept", "[s]\nk=\"x'\n", "s", "k", "\"x'"},
        {"opening quote alone kept", "[s]\nk=\"abc\n", "s", "k", "\"abc"},
        {"lone quote kept", "[s]\nk=\"\n", "s", "k", "\""},
        {"empty value is not the default", "[s]\nk=\n", "s", "k", ""},
        {"blank value is empty", "[s]\nk=  \t\n", "s", "k", ""},
        {"value keeps later equals signs", "[s]\nk=a=b\n", "s", "k", "a=b"},
        {"UTF-8 value", "[s]\nk=Grüße\n", "s", "k", "Grüße"},
        {"missing key", "[s]\nk=1\n", "s", "other", def},
        {"missing section", "[s]\nk=1\n", "t", "k", def},
        {"empty file", "", "s", "k", def},
        {"first duplicate key wins", "[s]\nk=1\nK=2\n", "s", "k", "1"},
        {"first duplicate section wins", "[s]\nk=1\n[S]\nk=2\n", "s", "k", "1"},
        {"later duplicate section is hidden", "[s]\nx=1\n[s]\nk=2\n", "s", "k", def},
        {"key of the next section", "[s]\n[t]\nk=1\n", "s", "k", def},
        {"lines before any section", "k=top\n[s]\nx=1\n", "s", "k", def},
        {"lines before any section, empty name", "k=top\n[s]\n", "", "k", def},
        {"line without equals is no key", "[s]\nk\nk=1\n", "s", "k", "1"},
        {"unclosed bracket is no section", "[s]\n[t\nk=1\n", "s", "k", "1"},
        {"byte-order mark skipped", "\xEF\xBB\xBF[s]\nk=1\n", "s", "k", "1"},
        {"CRLF line breaks", "[s]\r\nk=v\r\n", "s", "k", "v"},
        {"last line without break", "[s]\nk=v", "s", "k", "v"},
    };
    TempDir dir;
    for (const StringCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row overwrites read.ini and gets a new object, so nothing carries over from the row
        // before.
        const ini::IniFile file(dir.Write("read.ini", c.text));
        EXPECT_EQ(file.ReadString(c.section, c.key, def), c.expected);
    }
    // A file that does not exist reads like an empty one: the default comes back and nothing is
    // thrown.
    EXPECT_EQ(ini::IniFile(dir.File("missing.ini")).ReadString("s", "k", def), def);
}

TEST(IniFileRead, IntegersAndBools) {
    TempDir dir;
    // One section holds all the numbers, and the key names say which form is tried. The bool
    // checks further down reuse some of these keys.
    const ini::IniFile file(dir.Write("numbers.ini", "[n]\n"
                                                     "decimal=42\n"
                                                     "negative=-17\n"
                                                     "plus=+5\n"
                                                     "zeros=007\n"
                                                     "blanks=  7 \n"
                                                     "quoted=\"8\"\n"
                                                     "hexLower=0x1f\n"
                                                     "hexUpper=0X1F\n"
                                                     "dollar=$Ff\n"
                                                     "negativeHex=-$10\n"
                                                     "hexPattern=0xFFFFFFFF\n"
                                                     "max=2147483647\n"
                                                     "min=-2147483648\n"
                                                     "overMax=2147483648\n"
                                                     "underMin=-2147483649\n"
                                                     "hexOver=0x100000000\n"
                                                     "huge=99999999999999999999999\n"
                                                     "empty=\n"
                                                     "trailing=12abc\n"
                                                     "inner=1 2\n"
                                                     "fraction=1.5\n"
                                                     "hexOnlyPrefix=0x\n"
                                                     "dollarOnly=$\n"
                                                     "signOnly=-\n"
                                                     "decimalHexDigit=1f\n"
                                                     "true=1\n"
                                                     "false=0\n"
                                                     "minusOne=-1\n"
                                                     "word=yes\n"));
    // Hex digits may fill all 32 bits and are then taken as a bit pattern, so 0xFFFFFFFF gives -1,
    // while 0x100000000 needs a 33rd bit and gives the default. Decimal values must lie in the int
    // range: 2147483647 is read, 2147483648 is not. A sign may stand before the hex prefix, so
    // -$10 is -16. Text that is a number only in part, such as 12abc, gives the default and not
    // 12. The minimum is spelled as a subtraction because the literal 2147483648 does not fit into
    // an int.
    const std::vector<std::pair<std::string, int>> integers = {
        {"decimal", 42},
        {"negative", -17},
        {"plus", 5},
        {"zeros", 7},
        {"blanks", 7},
        {"quoted", 8},
        {"hexLower", 31},
        {"hexUpper", 31},
        {"dollar", 255},
        {"negativeHex", -16},
        {"hexPattern", -1},
        {"max", 2147483647},
        {"min", -2147483647 - 1},
        {"overMax", 99},
        {"underMin", 99},
        {"hexOver", 99},
        {"huge", 99},
        {"empty", 99},
        {"trailing", 99},
        {"inner", 99},
        {"fraction", 99},
        {"hexOnlyPrefix", 99},
        {"dollarOnly", 99},
        {"signOnly", 99},
        {"decimalHexDigit", 99},
        {"missing", 99},
    };
    for (const auto& [key, expected] : integers) {
        SCOPED_TRACE(key);
        // The default 99 equals none of the numbers in the file, so it can only come from a
        // fallback.
        EXPECT_EQ(file.ReadInteger("n", key, 99), expected);
    }

    // Both defaults, so a value that falls back to the default shows it.
    const std::vector<std::pair<std::string, std::optional<bool>>> bools = {
        {"true", true},     {"false", false},       {"minusOne", true},
        {"hexLower", true}, {"word", std::nullopt}, {"missing", std::nullopt},
    };
    // A bool is read as a number, and anything but zero is true, so -1 and 0x1f are true. The word
    // "yes" is no number and counts as missing. For such a key the expectation is empty, and
    // value_or makes it follow the default: false in the first round, true in the second.
    for (const auto& [key, expected] : bools) {
        SCOPED_TRACE(key);
        for (const bool def : {false, true}) {
            EXPECT_EQ(file.ReadBool("n", key, def), expected.value_or(def));
        }
    }
}

// A file with comments, blank lines, odd lines and layout that writes must leave alone.
const std::string kMixed = "; settings\n"
                           "\n"
                           "top=1\n"
                           "[Main]\n"
                           "  Name = old value  \n"
                           "Other=2\n"
                           "odd line\n"
                           "\n"
                           "[Second]\n"
                           "name=second\n";

// One write and the whole file before and after it. Comparing all bytes also catches a changed
// line break or a lost blank in a line that the write should not touch.
struct WriteCase {
    const char* what;
    std::string before;
    std::string section;
    std::string key;
    std::string value;
    std::string after;
};

TEST(IniFileWrite, KeepsEveryOtherLine) {
    // A replaced value keeps what stands before it and loses the blanks behind it: "  Name = old
    // value  " becomes "  Name = new". A new key goes below the last line of its section that is
    // not blank, so in kMixed it follows "odd line" and the empty line before [Second] stays. A
    // new section goes to the end of the file. Added lines use the line break the file already
    // has, and a last line without a break gets one first, so that "[s]\r\nk=1" does not run into
    // the next header.
    const std::vector<WriteCase> cases = {
        {"replace keeps key spelling and layout", kMixed, "MAIN", "NAME", "new",
         "; settings\n\ntop=1\n[Main]\n  Name = new\nOther=2\nodd line\n\n[Second]\nname=second\n"},
        {"add key after the last filled line", kMixed, "main", "Added", "x",
         "; settings\n\ntop=1\n[Main]\n  Name = old value  \nOther=2\nodd line\nAdded=x\n\n"
         "[Second]\nname=second\n"},
        {"add section at the end", kMixed, "New", "k", "v", kMixed + "[New]\nk=v\n"},
        {"replace an empty value", "[s]\nk=\nj=1\n", "s", "k", "v", "[s]\nk=v\nj=1\n"},
        {"replace a blank value", "[s]\nk=   \n", "s", "k", "v", "[s]\nk=v\n"},
        {"replace a quoted value", "[s]\nk=\"a b\"\n", "s", "k", "c", "[s]\nk=c\n"},
        {"replace the first duplicate key", "[s]\nk=1\nK=2\n", "s", "K", "3", "[s]\nk=3\nK=2\n"},
        {"write into the first duplicate section", "[s]\nx=1\n[S]\nk=2\n", "S", "k", "3",
         "[s]\nx=1\nk=3\n[S]\nk=2\n"},
        {"add key to an empty section", "[s]\n\n[t]\n", "s", "k", "v", "[s]\nk=v\n\n[t]\n"},
        {"add key after a last line without break", "[s]\nk=1", "s", "j", "2", "[s]\nk=1\nj=2\n"},
        {"add section after a last line without break", "[s]\nk=1", "t", "j", "2",
         "[s]\nk=1\n[t]\nj=2\n"},
        {"lines before any section stay there", "k=top\n", "s", "k", "v", "k=top\n[s]\nk=v\n"},
        {"empty file", "", "s", "k", "v", "[s]\nk=v\n"},
        {"CRLF replace", "[s]\r\nk=1\r\n", "s", "k", "2", "[s]\r\nk=2\r\n"},
        {"CRLF add key", "[s]\r\nk=1\r\n\r\n[t]\r\n", "s", "j", "2",
         "[s]\r\nk=1\r\nj=2\r\n\r\n[t]\r\n"},
        {"CRLF add section", "[s]\r\nk=1", "t", "j", "2", "[s]\r\nk=1\r\n[t]\r\nj=2\r\n"},
        {"byte-order mark kept", "\xEF\xBB\xBF[s]\nk=1\n", "s", "k", "2", "\xEF\xBB\xBF[s]\nk=2\n"},
    };
    TempDir dir;
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        ini::IniFile file(dir.Write("write.ini", c.before));
        // ASSERT leaves the whole test on failure, so the rows after a refused write are not run.
        ASSERT_TRUE(file.WriteString(c.section, c.key, c.value));
        EXPECT_EQ(ReadFileBytes(file.Path()), c.after);
        // Reading with the same names must find the line just written. With duplicate keys or
        // sections this shows that reads and writes pick the same one, the first.
        EXPECT_EQ(file.ReadString(c.section, c.key, "<default>"), c.value);
    }
}

TEST(IniFileWrite, CreatesTheFileAndWritesNumbers) {
    TempDir dir;
    ini::IniFile file(dir.File("new.ini"));
    // The file does not exist yet, so the first write has to create it along with the section. The
    // next writes add to what that one left.
    ASSERT_TRUE(file.WriteString("Main", "Name", "Grüße"));
    ASSERT_TRUE(file.WriteInteger("Main", "Count", -5));
    ASSERT_TRUE(file.WriteBool("Main", "On", true));
    ASSERT_TRUE(file.WriteBool("Other", "Off", false));
    // Bools are stored as 1 and 0, and sections and keys stand in the order in which they were
    // first written, with no empty line between sections.
    EXPECT_EQ(ReadFileBytes(file.Path()), "[Main]\nName=Grüße\nCount=-5\nOn=1\n[Other]\nOff=0\n");
    // The defaults in these three reads are the opposite of, or different from, the stored values,
    // so a read that missed its key would fail.
    EXPECT_EQ(file.ReadInteger("main", "count", 0), -5);
    EXPECT_TRUE(file.ReadBool("main", "on", false));
    EXPECT_FALSE(file.ReadBool("other", "off", true));

    // The file is replaced through a temporary one that must not be left behind.
    std::vector<std::string> names;
    // The order of a directory listing is unspecified, which does not matter here as a single name
    // is expected.
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"new.ini"});
}

TEST(IniFileWrite, FailsWithoutChangesWhereItCannotWrite) {
    TempDir dir;
    // Three kinds of path that cannot be written: the parent folders are missing, the parent is a
    // plain file, and the path itself is a folder.
    const std::string missingFolder = dir.File("no/such/folder/x.ini");
    EXPECT_FALSE(ini::IniFile(missingFolder).WriteString("s", "k", "v"));
    // Missing parent folders must not be created, so not even the topmost one may exist
    // afterwards.
    EXPECT_FALSE(fs::exists(dir.Path() / "no"));

    const std::string plain = dir.Write("plain", "text");
    EXPECT_FALSE(ini::IniFile(plain + "/x.ini").WriteString("s", "k", "v"));
    EXPECT_EQ(ReadFileBytes(plain), "text");

    const std::string folder = dir.File("folder");
    fs::create_directory(folder);
    EXPECT_FALSE(ini::IniFile(folder).WriteString("s", "k", "v"));
    EXPECT_TRUE(fs::is_directory(folder));
    // The folder must neither be replaced by a file nor receive one inside it.
    EXPECT_TRUE(fs::is_empty(folder));
}

// The write permission is taken from the folder and not from the file. Replacing a file through a
// temporary one needs a new entry in the folder, so the write has to fail and the old file must
// stay whole.
TEST(IniFileWrite, FailsWithoutChangesInReadOnlyFolder) {
    TempDir dir;
    const fs::path folder = dir.Path() / "locked";
    fs::create_directory(folder);
    const std::string path = (folder / "settings.ini").string();
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // before the permissions change. The file must also be made while the folder can still be
    // written to.
    std::ofstream(path) << "[s]\nk=1\n";
    // The child may run as another user, who needs these rights on the outer folder to reach the
    // path at all. Without them the write would fail for the wrong reason.
    fs::permissions(dir.Path(), fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    fs::permissions(folder, fs::perms::owner_write, fs::perm_options::remove);

    // EXPECT_EXIT runs the block in a child process, so the change of user ends with it and the
    // later tests keep their rights. Permission bits do not hold back root, hence the change.
    // Checks made inside the child would not reach the parent, so the outcome travels as the exit
    // code: 0 when the write was refused.
    EXPECT_EXIT(
        {
            BecomeOrdinaryUser();
            std::_Exit(ini::IniFile(path).WriteString("s", "k", "2") ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFileBytes(path), "[s]\nk=1\n");
    // One entry means that just settings.ini is there and the failed write left no temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST(IniFileWrite, DoesNotOverwriteAnUnreadableFile) {
    // The user may write the file and its folder, but not read the file.
    TempDir dir;
    const fs::path folder = dir.Path() / "own";
    fs::create_directory(folder);
    const std::string path = (folder / "secret.ini").string();
    std::ofstream(path) << "[s]\nk=1\n";
    fs::permissions(dir.Path(), fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    // Without an option the call replaces the whole mode, so writing by the owner is the one right
    // left.
    fs::permissions(path, fs::perms::owner_write);
    // As root the test has made files that belong to root, and the ordinary user would have no
    // rights to the file at all. Handing over both file and folder makes that user the owner, who
    // may write but not read. Without root the test's user owns them already.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(folder.c_str(), kOrdinaryUserId, kOrdinaryUserId), 0);
        ASSERT_EQ(chown(path.c_str(), kOrdinaryUserId, kOrdinaryUserId), 0);
    }

    // The read gives its default, as if the key were missing. The write must still tell an
    // unreadable file from an empty one: taking it for empty would replace it with just [s] and
    // j=2, and k=1 would be lost.
    EXPECT_EXIT(
        {
            BecomeOrdinaryUser();
            ini::IniFile file(path);
            const bool unread = file.ReadString("s", "k", "unread") == "unread";
            const bool refused = !file.WriteString("s", "j", "2");
            std::_Exit(unread && refused ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFileBytes(path), "[s]\nk=1\n");
}

TEST(IniFile, ReadsTheFileAsItIsNow) {
    TempDir dir;
    ini::IniFile file(dir.Write("live.ini", "[s]\nk=1\n"));
    EXPECT_EQ(file.ReadString("s", "k", ""), "1");
    EXPECT_FALSE(file.SectionExists("t"));

    // The file changes behind the object's back, and the same object must see both the new value
    // and the new section.
    dir.Write("live.ini", "[s]\nk=2\n[t]\n");
    EXPECT_EQ(file.ReadString("s", "k", ""), "2");
    EXPECT_TRUE(file.SectionExists("t"));

    // This time a second object makes the change. It turns k=2 into k=3 and the file keeps its 12
    // bytes, so the size alone would not give the change away.
    ini::IniFile other(file.Path());
    ASSERT_TRUE(other.WriteString("s", "k", "3"));
    EXPECT_EQ(file.ReadString("s", "k", ""), "3");

    // A write starts from the file on disk, not from what this object saw before.
    dir.Write("live.ini", "[s]\nk=4\nadded=outside\n");
    ASSERT_TRUE(file.WriteString("s", "j", "5"));
    EXPECT_EQ(ReadFileBytes(file.Path()), "[s]\nk=4\nadded=outside\nj=5\n");

    // With the file gone the last value seen, 4 or 3, must not come back from memory.
    fs::remove(file.Path());
    EXPECT_EQ(file.ReadString("s", "k", "gone"), "gone");
    EXPECT_FALSE(file.SectionExists("s"));
}

TEST(IniFile, ReadSectionsInFileOrderOnce) {
    TempDir dir;
    // Only a line that begins with a bracket, after blanks or the byte-order mark, and also closes
    // it is a section. So k=[x] is a key and [unclosed is nothing. The last three headers repeat
    // earlier names in other case and add no entry.
    const ini::IniFile file(dir.Write("sections.ini", "\xEF\xBB\xBF[b]\r\n"
                                                      "k=[x]\r\n"
                                                      "  [ Ärger ]  \r\n"
                                                      "[A]\r\n"
                                                      "[unclosed\r\n"
                                                      "[ärger]\r\n"
                                                      "[B]\r\n"
                                                      "[a]\r\n"));
    // A name is listed in the spelling of its first header, so Ärger stays although ärger follows.
    EXPECT_EQ(file.ReadSections(), (std::vector<std::string>{"b", "Ärger", "A"}));
    EXPECT_TRUE(file.SectionExists("ÄRGER"));
    EXPECT_TRUE(file.SectionExists("b"));
    EXPECT_FALSE(file.SectionExists("x"));
    EXPECT_FALSE(file.SectionExists("unclosed"));

    // An empty file and a missing one both give an empty list, so the two cannot be told apart
    // this way.
    EXPECT_TRUE(ini::IniFile(dir.Write("empty.ini", "")).ReadSections().empty());
    EXPECT_TRUE(ini::IniFile(dir.File("missing.ini")).ReadSections().empty());
}

} // namespace
