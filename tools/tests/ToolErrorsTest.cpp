// Bad input to either tool: a non-zero exit, one line on stderr naming the tool and the fault
// (a wrong command line adds the usage below it), and nothing new in the folder (no output,
// no temporary file).

#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace tooltest;

// The defaults give the size mklogo accepts, so a case built on them fails only for the fault it
// adds.
RgbImage Picture(int width = kWidth, int height = kHeight) {
    return RgbImage(width, height, {90, 120, 200});
}

std::string Bmp(const BmpLayout& layout) {
    return EncodeBmp(Picture(), layout);
}

// One failing run: setUp fills an empty folder, then tool is started there with args. The name
// also becomes part of the test's name.
struct ErrorCase {
    const char* name;
    std::string tool;
    std::function<void(const ToolFolder&)> setUp;
    std::vector<std::string> args;
    std::string message; // a part of the expected message
};

// Parameters print as their names.
void PrintTo(const ErrorCase& test, std::ostream* out) {
    *out << test.name;
}

// A source with no fault, for the cases where the arguments or the output file must be what fails.
const std::string kGoodSource = "const unsigned char a[3] = {1, 2, 3};\n";

void WriteFile(const ToolFolder& folder, const std::string& name, const std::string& bytes) {
    folder.Write(name, bytes);
}

std::function<void(const ToolFolder&)>
Files(std::vector<std::pair<std::string, std::string>> files) {
    // The list is captured by value because the function is called when the test runs, long after
    // the arguments of Files are gone.
    return [files](const ToolFolder& folder) {
        for (const auto& [name, bytes] : files) {
            WriteFile(folder, name, bytes);
        }
    };
}

std::function<void(const ToolFolder&)> Source(const std::string& text) {
    return Files({{"e2logo.c", text}});
}

// 30000 lines of values, a comment longer than any buffer on line 30002, then tail.
std::string LongSourceEndingIn(const std::string& tail,
                               const std::string& values = "0x10,0x10,0x10,0x10,") {
    std::string source = "const unsigned char a[] = {\n";
    for (int line = 0; line < 30000; ++line) {
        source += values + "\n";
    }
    return source + "/*" + std::string(200000, '*') + "*/\n" + tail;
}

// Each case has a single fault, except where one must win over another: MklogoTwoArguments names a
// second file that does not exist, and the message must still be about the number of arguments.
std::vector<ErrorCase> Cases() {
    // Encoded once and then cut with substr: without its last byte the pixels are incomplete, and
    // with only 30 bytes the header is.
    const std::string bmp = Bmp({});
    return {
        {"MklogoNoArgument", kMklogo, Files({}), {}, "mklogo: no BMP file given"},
        {"MklogoTwoArguments",
         kMklogo,
         Files({{"a.bmp", bmp}}),
         {"a.bmp", "b.bmp"},
         "more than one BMP file given"},
        {"MklogoMissingFile", kMklogo, Files({}), {"a.bmp"}, "mklogo: a.bmp: cannot read"},
        {"NotABmp",
         kMklogo,
         Files({{"a.bmp", "GIF89a, not a BMP at all"}}),
         {"a.bmp"},
         "a.bmp: not a BMP file"},
        {"WrongSize",
         kMklogo,
         Files({{"a.bmp", EncodeBmp(Picture(640, 480))}}),
         {"a.bmp"},
         "a.bmp: not a 704 x 576 24-bit BMP (got 640 x 480, 24 bits)"},
        {"ThirtyTwoBits",
         kMklogo,
         Files({{"a.bmp", Bmp({false, 40, 0, 32, 0})}}),
         {"a.bmp"},
         "(got 704 x 576, 32 bits)"},
        {"Compressed",
         kMklogo,
         Files({{"a.bmp", Bmp({false, 40, 0, 24, 4})}}),
         {"a.bmp"},
         "compressed BMP"},
        {"TruncatedPixels",
         kMklogo,
         Files({{"a.bmp", bmp.substr(0, bmp.size() - 1)}}),
         {"a.bmp"},
         "truncated BMP"},
        {"TruncatedHeader",
         kMklogo,
         Files({{"a.bmp", bmp.substr(0, 30)}}),
         {"a.bmp"},
         "truncated BMP"},
        {"C2binOneArgument",
         kC2bin,
         Source(kGoodSource),
         {"e2logo.c"},
         "a source and an output file are needed"},
        {"C2binMissingFile",
         kC2bin,
         Files({}),
         {"e2Logo.c", "a.bin"},
         "c2bin: e2Logo.c: cannot read (No such file or directory)"},
        {"WrongCount",
         kC2bin,
         Source("const unsigned char a[4] = {1, 2, 3};"),
         {"e2logo.c", "a.bin"},
         "declared with 4 bytes but holds 3"},
        {"Garbage",
         kC2bin,
         Source("\x7f"
                "ELF\x02\x01\x01 garbage garbage"),
         {"e2logo.c", "a.bin"},
         "e2logo.c:1: unexpected end of file"},
        {"NoArray",
         kC2bin,
         Source(
             "const unsigned int e2logo_width = 704;\nconst unsigned int e2logo_height = 576;\n"),
         {"e2logo.c", "a.bin"},
         "no unsigned char array"},
        {"GarbageValue",
         kC2bin,
         Source("const unsigned char a[] = {\n1,\n2, zz};"),
         {"e2logo.c", "a.bin"},
         "e2logo.c:3: expected a byte value, found 'zz};'"},
        {"ValueTooLarge",
         kC2bin,
         Source("const unsigned char a[] = {1, 256};"),
         {"e2logo.c", "a.bin"},
         "value 256 does not fit in a byte"},
        {"ValueTooLargeAmongCloseValues",
         kC2bin,
         Source("const unsigned char a[] = {1,2,\n255,1234,3};"),
         {"e2logo.c", "a.bin"},
         "e2logo.c:2: value 1234 does not fit in a byte"},
        {"BadNumber",
         kC2bin,
         Source("const unsigned char a[] = {1, 0x1g};"),
         {"e2logo.c", "a.bin"},
         "bad number '0x1g'"},
        {"MissingComma",
         kC2bin,
         Source("const unsigned char a[] = {1 2};"),
         {"e2logo.c", "a.bin"},
         "expected ',' or '}'"},
        {"NotFourTwoZero",
         kC2bin,
         Source("const unsigned int w_width = 4;\nconst unsigned int w_height = 2;\n"
                "const unsigned char a[8] = {1, 2, 3, 4, 5, 6, 7, 8};"),
         {"e2logo.c", "a.bin"},
         "a 4 x 2 YCbCr 4:2:0 picture does not fill 8 bytes"},
        {"CutShort",
         kC2bin,
         Source("const unsigned char a[6] = {\n0x10,0x10,\n0x1"),
         {"e2logo.c", "a.bin"},
         "no closing '}'"},
        {"FaultDeepInALongSource",
         kC2bin,
         Source(LongSourceEndingIn("zz};")),
         {"e2logo.c", "a.bin"},
         "e2logo.c:30003: expected a byte value, found 'zz};'"},
        {"FaultDeepInALongDecimalSource",
         kC2bin,
         Source(LongSourceEndingIn("255,\n256};", "16,128,7,240,")),
         {"e2logo.c", "a.bin"},
         "e2logo.c:30004: value 256 does not fit in a byte"},
        {"UnterminatedComment",
         kC2bin,
         Source("/* made by hand\nconst unsigned char a[] = {1};"),
         {"e2logo.c", "a.bin"},
         "e2logo.c:1: unterminated comment"},
        {"OutputFolderMissing",
         kC2bin,
         Source(kGoodSource),
         {"e2logo.c", "nowhere/a.bin"},
         "cannot create nowhere/a.bin.part-"},
        {"OutputIsAFolder",
         kC2bin,
         [](const ToolFolder& folder) {
             // Written out by hand because Files can only make files, and this case needs a folder
             // too.
             WriteFile(folder, "e2logo.c", kGoodSource);
             // A file cannot be renamed onto a folder, so c2bin fails at its last step, when its
             // temporary file is already written. The comparison of listings then shows whether
             // that file was removed.
             fs::create_directory(folder.File("a.bin"));
         },
         {"e2logo.c", "a.bin"},
         "cannot rename"},
    };
}

class ToolErrors : public ::testing::TestWithParam<ErrorCase> {};

// The same checks serve both tools and all faults; only the message and the folder come from the
// case.
TEST_P(ToolErrors, FailCleanly) {
    const ErrorCase& test = GetParam();
    ToolFolder folder;
    test.setUp(folder);
    // Taken after setUp, so the input files belong to the expected state and only what the tool
    // adds or removes shows up.
    const std::set<std::string> before = folder.Listing();

    const RunResult run = folder.Run(test.tool, test.args);

    EXPECT_NE(run.exitCode, 0);
    // The tool is given as a path, but its messages begin with the bare program name.
    const std::string toolName = fs::path(test.tool).filename().string();
    EXPECT_EQ(run.err.rfind(toolName + ": ", 0), 0u) << run.err;
    // The first line with its line end. If stderr has no line end, find gives npos, adding 1 wraps
    // to 0 and first is empty, so the checks below fail as they should.
    const std::string first = run.err.substr(0, run.err.find('\n') + 1);
    // Exit code 2 marks a wrong command line, the one kind of fault that adds the usage. With any
    // other code the first line must be all there is.
    if (run.exitCode == 2) {
        EXPECT_NE(run.err.find("\nUsage: " + toolName + " "), std::string::npos) << run.err;
    } else {
        EXPECT_EQ(first, run.err) << "not one line";
    }
    // Only the first line is searched, so words that happen to be in the usage text cannot satisfy
    // the case.
    EXPECT_NE(first.find(test.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(folder.Listing(), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, ToolErrors, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) {
                             // The names must be unique among the cases, as two tests of one suite
                             // cannot share a name.
                             return info.param.name;
                         });

} // namespace
