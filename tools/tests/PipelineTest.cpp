// mklogo and c2bin together, as the program runs them: BMP -> e2logo.c -> NAME.bin.

#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

using namespace tooltest;

// Something like a text line: letter cells of strokes one or two pixels wide.
void DrawText(RgbImage& image, int x, int y, int letters, Rgb ink, unsigned seed) {
    // The step to the next cell is in the loop header, so a space moves on by 9 pixels too. The
    // widest strokes take 7, which leaves a gap of 2 between letters.
    for (int i = 0; i < letters; ++i, x += 9) {
        // A multiplicative hash of the letter's position: unsigned arithmetic wraps by definition,
        // so a seed gives the same text on every run. With seed 1 the first letter has shape 1 >>
        // 7 = 0, which is a space.
        const unsigned shape = (seed + 2654435761u * static_cast<unsigned>(i)) >> 7;
        if (shape % 7 == 0) {
            continue; // a space
        }
        // The five low bits switch the strokes on independently. Fill leaves out its right and
        // bottom ends, so the stem is 2 pixels wide and 13 high.
        if (shape & 1) {
            image.Fill(x, y, x + 2, y + 13, ink); // stem
        }
        if (shape & 2) {
            image.Fill(x, y, x + 7, y + 1, ink); // top
        }
        if (shape & 4) {
            image.Fill(x, y + 6, x + 6, y + 7, ink); // middle
        }
        if (shape & 8) {
            image.Fill(x, y + 12, x + 7, y + 13, ink); // bottom
        }
        if (shape & 16) {
            image.Fill(x + 5, y + 6, x + 7, y + 13, ink); // right stem
        }
    }
}

// Draws both end points. The number of steps is the longer of the two distances, so neither
// coordinate moves by more than one pixel at a time and the line has no holes. The ends must be
// different points, because steps is the divisor.
void DrawLine(RgbImage& image, int x0, int y0, int x1, int y1, Rgb ink) {
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= steps; ++i) {
        image.At(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps) = ink;
    }
}

// A page as the program renders one: a smooth background, flat panels, text, a picture.
RgbImage RenderedPage() {
    RgbImage page(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // The shades stay in range without clamping: the bottom right pixel is {57, 146, 205}.
            // Blue changes every 5 rows, also between the two rows of a block, so not every
            // background block is of one colour.
            page.At(x, y) = {10 + y / 12, 30 + y / 6 + x / 32, 90 + y / 5};
        }
    }
    // The panels begin and end at odd coordinates, so their edges cut through 2 x 2 blocks, the
    // hard case for shared chroma.
    page.Fill(31, 23, 673, 87, {150, 20, 30}); // title band
    DrawText(page, 47, 41, 40, {255, 255, 255}, 1);
    page.Fill(31, 109, 451, 537, {245, 245, 240}); // track list
    for (int line = 0; line < 14; ++line) {
        // The step of 29 is odd, so lines of text start on odd and even rows in turn. The last one
        // starts at 121 + 13 * 29 = 498 and ends above the panel's lower edge at 537.
        const int y = 121 + line * 29;
        // The highlight is filled before the text of its line is drawn, or it would cover the
        // letters.
        if (line == 4) {
            page.Fill(33, y - 7, 449, y + 20, {250, 210, 40}); // the current track
        }
        DrawText(page, 45, y, 24 + line % 5 * 4, {20, 20, 20}, 97 * line + 5);
    }
    for (int y = 131; y < 331; ++y) { // cover picture: smooth shades, a few sharp lines
        for (int x = 477; x < 677; ++x) {
            // Distances from the centre of the 200 x 200 square. The farthest corner is about 141
            // away, so red goes down to about 101, and green and blue stay within 30 to 170: no
            // clamping is needed.
            const double dx = x - 577;
            const double dy = y - 231;
            const double d = std::sqrt(dx * dx + dy * dy);
            page.At(x, y) = {static_cast<int>(200 - d * 0.7), static_cast<int>(80 + dy * 0.5),
                             static_cast<int>(120 + dx * 0.5)};
        }
    }
    DrawLine(page, 477, 131, 676, 330, {0, 0, 0});
    DrawLine(page, 477, 330, 676, 131, {255, 255, 255});
    page.Fill(477, 361, 677, 397, {40, 140, 60}); // a button
    DrawText(page, 489, 373, 19, {255, 255, 255}, 33);
    return page;
}

// Needed because shared chroma can combine with a pixel's own luma into a colour outside RGB, for
// example a black pixel in a block that is otherwise red.
double Clamp(double value) {
    return std::clamp(value, 0.0, 255.0);
}

// BT.601 limited range back to full-range RGB, each chroma sample for its 2 x 2 block.
Rgb Decode(const YuvView& yuv, int x, int y) {
    // Luma 16 to 235 is stretched to 0 to 255, and chroma 16 to 240 to -127.5 to 127.5, before the
    // full-range matrix is applied.
    const double luma = (yuv.Y(x, y) - 16) * 255.0 / 219.0;
    const double cb = (yuv.Cb(x, y) - 128) * 255.0 / 224.0;
    const double cr = (yuv.Cr(x, y) - 128) * 255.0 / 224.0;
    return {static_cast<int>(std::lround(Clamp(luma + 1.402 * cr))),
            static_cast<int>(std::lround(Clamp(luma - 0.344136 * cb - 0.714136 * cr))),
            static_cast<int>(std::lround(Clamp(luma + 1.772 * cb)))};
}

// The picture converted with the exact formulas in floating point: the best 4:2:0 picture
// there is of it.
std::string ExactConversion(const RgbImage& image) {
    std::string bytes(kPictureSize, '\0');
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Rgb& p = image.At(x, y);
            bytes[static_cast<std::size_t>(y) * kWidth + x] =
                static_cast<char>(std::lround(ExactY(p.r, p.g, p.b)));
        }
    }
    for (int y = 0; y < kHeight; y += 2) {
        for (int x = 0; x < kWidth; x += 2) {
            double r = 0;
            double g = 0;
            double b = 0;
            for (const Rgb& p :
                 {image.At(x, y), image.At(x + 1, y), image.At(x, y + 1), image.At(x + 1, y + 1)}) {
                // A quarter of a whole number is exact in binary, so adding quarters gives the
                // same mean as dividing the sum.
                r += p.r / 4.0;
                g += p.g / 4.0;
                b += p.b / 4.0;
            }
            // The index within a chroma plane, which is half as wide as the picture: pixel (2,2)
            // gives 1 * 352 + 1 = 353. The same index serves Cb and Cr, whose planes follow the
            // luma one after the other.
            const std::size_t i = static_cast<std::size_t>(y / 2) * (kWidth / 2) + x / 2;
            bytes[kLumaSize + i] = static_cast<char>(std::lround(ExactCb(r, g, b)));
            bytes[kLumaSize + kChromaSize + i] = static_cast<char>(std::lround(ExactCr(r, g, b)));
        }
    }
    return bytes;
}

bool SameColour(const Rgb& a, const Rgb& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// The second figure leaves out the blocks where 4:2:0 itself loses colour, so it can be held to a
// fixed limit.
struct Quality {
    double psnr = 0;        // over all pixels
    double psnrUniform = 0; // over the pixels of 2 x 2 blocks of one colour
};

// squares adds up three components for each pixel, hence the 3. A mean squared error of 6.5 gives
// 40 dB. No error at all gives infinity, which passes any lower limit, while no pixels at all
// gives NaN, which fails every comparison.
double Psnr(double squares, double pixels) {
    return 10 * std::log10(255.0 * 255.0 / (squares / (3 * pixels)));
}

// Decodes each pixel and adds its squared error to the total, and also to the uniform figures when
// its block has one colour in the original.
Quality Measure(const RgbImage& original, const YuvView& yuv) {
    double squares = 0;
    double uniformSquares = 0;
    double uniformPixels = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Rgb& a = original.At(x, y);
            const Rgb b = Decode(yuv, x, y);
            const double error =
                (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
            squares += error;
            // Clearing the lowest bit gives the top left pixel of the block, so x = 5 becomes 4.
            // All four pixels of a block make the same comparison, and the block counts as a whole
            // or not at all.
            const int bx = x & ~1;
            const int by = y & ~1;
            const Rgb& corner = original.At(bx, by);
            if (SameColour(corner, original.At(bx + 1, by)) &&
                SameColour(corner, original.At(bx, by + 1)) &&
                SameColour(corner, original.At(bx + 1, by + 1))) {
                uniformSquares += error;
                uniformPixels += 1;
            }
        }
    }
    return {Psnr(squares, double{kWidth} * kHeight), Psnr(uniformSquares, uniformPixels)};
}

// 4:2:0 keeps one colour for each 2 x 2 block, so coloured edges and coloured text lose colour
// in any conversion: the page is measured against the exact conversion as a whole, and where
// the blocks are of one colour against 40 dB.
TEST(Pipeline, RenderedPageSurvivesBmpToBin) {
    const RgbImage page = RenderedPage();
    ToolFolder folder;
    // The space in the name checks that the tools take a file name with a space as one argument.
    folder.Write("Title 01.bmp", EncodeBmp(page));

    const RunResult made = folder.Run(kMklogo, {"Title 01.bmp"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    // mklogo writes e2logo.c, but c2bin is asked for e2Logo.c, so this step relies on the search
    // that ignores case.
    const RunResult converted = folder.Run(kC2bin, {"e2Logo.c", "Title 01.bin"});
    ASSERT_EQ(converted.exitCode, 0) << converted.err;
    EXPECT_EQ(converted.out + converted.err, "");
    // The whole folder is compared, so a temporary file left by either tool fails the test.
    EXPECT_EQ(folder.Listing(),
              (std::set<std::string>{"Title 01.bmp", "e2logo.c", "Title 01.bin"}));

    const std::string bin = folder.Read("Title 01.bin");
    ASSERT_EQ(bin.size(), kPictureSize);
    EXPECT_TRUE(bin == ArrayBytes(folder.Read("e2logo.c"))) << "the .bin is not the array";

    const Quality quality = Measure(page, YuvView(bin));
    const std::string exactBytes = ExactConversion(page);
    const Quality best = Measure(page, YuvView(exactBytes));
    // The figures go into the test report even when the test passes, so a slow loss of quality can
    // be followed.
    RecordProperty("psnr", std::to_string(quality.psnr));
    RecordProperty("psnr_exact", std::to_string(best.psnr));
    RecordProperty("psnr_uniform_blocks", std::to_string(quality.psnrUniform));
    // 0.05 dB allows about 1.2 % more mean squared error than the exact conversion.
    EXPECT_GT(quality.psnr, best.psnr - 0.05);
    EXPECT_GT(quality.psnrUniform, 40.0);
}

// c2bin finds its source whatever the case of the name it is given, but a file of exactly
// that name comes first.
struct NameCase {
    // Also the last part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::string argument;
    std::string expected;
};

void PrintTo(const NameCase& test, std::ostream* out) {
    *out << test.name;
}

// The two sources differ in their values, so the bytes of out.bin tell which file was read.
const std::string kSourceA = "const unsigned char a[3] = {1, 2, 3};\n";
const std::string kSourceB = "const unsigned char b[3] = {4, 5, 6};\n";

class C2binSourceName : public ::testing::TestWithParam<NameCase> {};

TEST_P(C2binSourceName, FindsTheFile) {
    const NameCase& test = GetParam();
    ToolFolder folder;
    // Made before the files are written, because one case keeps its source in it.
    fs::create_directory(folder.File("sub"));
    for (const auto& [name, content] : test.files) {
        folder.Write(name, content);
    }
    const RunResult run = folder.Run(kC2bin, {test.argument, "out.bin"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(folder.Read("out.bin"), test.expected);
}

// ExactNameFirst needs a file system that tells upper from lower case, since its two files differ
// only in that. In InAFolder the folder is given as it is spelt and only the file name differs in
// case.
INSTANTIATE_TEST_SUITE_P(
    Cases, C2binSourceName,
    ::testing::Values(NameCase{"OtherCase", {{"e2logo.c", kSourceA}}, "e2Logo.c", "\1\2\3"},
                      NameCase{"InAFolder", {{"sub/E2LOGO.C", kSourceA}}, "sub/e2Logo.c", "\1\2\3"},
                      NameCase{"ExactNameFirst",
                               {{"e2logo.c", kSourceA}, {"e2Logo.c", kSourceB}},
                               "e2Logo.c",
                               "\4\5\6"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return info.param.name; });

// The C that c2bin reads besides mklogo's own layout.
struct SourceCase {
    const char* name;
    std::string source;
    // The bytes of out.bin. They may include zeros, and then the string must be built with an
    // explicit length.
    std::string expected;
};

void PrintTo(const SourceCase& test, std::ostream* out) {
    *out << test.name;
}

class C2binSource : public ::testing::TestWithParam<SourceCase> {};

TEST_P(C2binSource, GivesTheArrayBytes) {
    ToolFolder folder;
    folder.Write("logo.c", GetParam().source);
    const RunResult run = folder.Run(kC2bin, {"logo.c", "out.bin"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(folder.Read("out.bin"), GetParam().expected);
}

// NumberForms mixes hexadecimal, decimal, octal (010 is 8), a suffix and a trailing comma. Its
// expected string has a length because a zero byte would otherwise end it. AmongOtherCode hides
// braces in a macro, a string and a character, and puts another array first. In
// PictureSizeDeclared a 4 x 2 picture needs 8 luma and 2 + 2 chroma bytes, the 12 declared.
INSTANTIATE_TEST_SUITE_P(
    Cases, C2binSource,
    ::testing::Values(
        SourceCase{"NumberForms", "unsigned char p[] = {0x0a, 0XfF, 10, 010, 0, 255u, 0x7,};",
                   std::string("\x0a\xff\x0a\x08\x00\xff\x07", 7)},
        SourceCase{"NumberFormsSideBySide", "unsigned char p[] = {10,010,0,00,255,0x0a,7,255u,99};",
                   std::string("\x0a\x08\x00\x00\xff\x0a\x07\xff\x63", 9)},
        SourceCase{"CommentsEverywhere",
                   "// logo\n/* {9} */ const /* x */ unsigned char\r\n p /**/[3] = {\n"
                   "1, // one\n/* two: */ 2 /* , */,\n3 };\n",
                   "\1\2\3"},
        SourceCase{"AmongOtherCode",
                   "#include <stdint.h>\n#define OPEN \\\n  \"{\"\n"
                   "static const char* s = \"};{\";\nchar c = '}';\n"
                   "int f(void) { return 1; }\nstruct S { int a[2]; } t = {{1, 2}};\n"
                   "const uint8_t pic[4] = {1, 2, 3, 4};\nint bandwidth = 3;\n",
                   "\1\2\3\4"},
        SourceCase{"PictureSizeDeclared",
                   "const unsigned int logo_width = 4;\nconst unsigned int logo_height = 2;\n"
                   "const unsigned char logo[12] = {16,16,16,16,16,16,16,16,128,128,128,128};",
                   std::string(8, '\x10') + std::string(4, '\x80')}),
    [](const ::testing::TestParamInfo<SourceCase>& info) { return info.param.name; });

} // namespace
