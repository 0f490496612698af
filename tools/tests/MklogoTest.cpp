// mklogo: the YCbCr picture it writes into e2logo.c.

#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace tooltest;

// Runs mklogo on image and returns the bytes of its array.
std::string Convert(const ToolFolder& folder, const RgbImage& image, const BmpLayout& layout = {}) {
    // The name matters to one caller: the first comment of e2logo.c repeats it, and
    // KnownColoursGiveTheirYCbCr looks for it there.
    folder.Write("page.bmp", EncodeBmp(image, layout));
    const RunResult run = folder.Run(kMklogo, {"page.bmp"});
    // A fatal ASSERT cannot be used in a function that returns a value. A failed run is recorded
    // here, and the callers stop at their own ASSERT on the size of the bytes.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out + run.err, ""); // silent on success
    return ArrayBytes(folder.Read("e2logo.c"));
}

enum class Pattern { Flat, Checker, Stripes };

// A band of rows: one colour, or two mixed pixel by pixel (a checkerboard, or columns).
struct Band {
    // The name is shown by SCOPED_TRACE when a pixel of the band fails.
    const char* name;
    Pattern pattern;
    Rgb first;
    Rgb second;
    // Luma is kept for each pixel, so a mixed band has two values of it. Chroma is shared by a 2 x
    // 2 block, so the band has one Cb and one Cr. A flat band uses only first and yFirst.
    int yFirst;
    int ySecond;
    int cb;
    int cr;
};

// The chroma of a mixed band is that of the mean of its two colours. For red and blue, Cb is (90 +
// 240) / 2 = 165 and Cr is (240 + 110) / 2 = 175, values that neither colour gives alone.
const Band kBands[] = {
    {"black", Pattern::Flat, {0, 0, 0}, {}, 16, 16, 128, 128},
    {"white", Pattern::Flat, {255, 255, 255}, {}, 235, 235, 128, 128},
    {"red", Pattern::Flat, {255, 0, 0}, {}, 81, 81, 90, 240},
    {"green", Pattern::Flat, {0, 255, 0}, {}, 145, 145, 54, 34},
    {"blue", Pattern::Flat, {0, 0, 255}, {}, 41, 41, 240, 110},
    {"grey", Pattern::Flat, {128, 128, 128}, {}, 126, 126, 128, 128},
    // Chroma of the mean colour of each 2 x 2 block, not of one of its pixels.
    {"red/blue checkerboard", Pattern::Checker, {255, 0, 0}, {0, 0, 255}, 81, 41, 165, 175},
    {"black/white columns", Pattern::Stripes, {0, 0, 0}, {255, 255, 255}, 16, 235, 128, 128},
};
constexpr int kBandCount = static_cast<int>(std::size(kBands));
// 576 rows over 8 bands give 72 each. The division must leave no remainder, or y / kBandRows would
// run past the table in the last rows, and the result must be even, or a 2 x 2 block would mix two
// bands.
constexpr int kBandRows = kHeight / kBandCount;

// Both mixed patterns put two pixels of each colour into every 2 x 2 block, which is why the
// expected chroma is a plain half-and-half mean.
bool IsSecond(Pattern pattern, int x, int y) {
    return (pattern == Pattern::Checker && (x + y) % 2 == 1) ||
           (pattern == Pattern::Stripes && x % 2 == 1);
}

TEST(Mklogo, KnownColoursGiveTheirYCbCr) {
    RgbImage image(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        const Band& band = kBands[y / kBandRows];
        for (int x = 0; x < kWidth; ++x) {
            image.At(x, y) = IsSecond(band.pattern, x, y) ? band.second : band.first;
        }
    }
    ToolFolder folder;
    const std::string bytes = Convert(folder, image);
    ASSERT_EQ(bytes.size(), kPictureSize);
    const YuvView yuv(bytes);

    for (int y = 0; y < kHeight; ++y) {
        const Band& band = kBands[y / kBandRows];
        SCOPED_TRACE(band.name);
        for (int x = 0; x < kWidth; ++x) {
            const int expected = IsSecond(band.pattern, x, y) ? band.ySecond : band.yFirst;
            ASSERT_NEAR(yuv.Y(x, y), expected, 1) << "Y at " << x << "," << y;
            ASSERT_NEAR(yuv.Cb(x, y), band.cb, 1) << "Cb at " << x << "," << y;
            ASSERT_NEAR(yuv.Cr(x, y), band.cr, 1) << "Cr at " << x << "," << y;
        }
    }

    const std::string source = folder.Read("e2logo.c");
    // rfind with position 0 can match only at the very start, so this is a test of the prefix.
    EXPECT_EQ(source.rfind("/* Made by mklogo from page.bmp: 704 x 576,", 0), 0u)
        << source.substr(0, 100);
    EXPECT_NE(source.find("\nconst unsigned int e2logo_width = 704;\n"), std::string::npos);
    EXPECT_NE(source.find("\nconst unsigned int e2logo_height = 576;\n"), std::string::npos);
    // 608256 is 704 x 576 luma bytes plus half as many again for the two chroma planes.
    EXPECT_NE(source.find("\nconst unsigned char e2logo[608256] = {\n"), std::string::npos);
    EXPECT_EQ(source.substr(source.size() - 3), "};\n");
}

// Rows of both BMP orientations and of the longer headers land where they belong: every
// pixel differs from its neighbours and from its mirror images.
class MklogoLayout : public ::testing::TestWithParam<BmpLayout> {};

TEST_P(MklogoLayout, EveryPixelInItsPlace) {
    RgbImage image(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Red depends on the row alone and blue falls from 255 at the left edge to 0 at the
            // right, so a flipped picture shows. Green grows by 3 with each column and by 1 with
            // each row, modulo 256, so even neighbours with the same blue differ: (0,0) is {0, 0,
            // 255} and (1,0) is {0, 3, 255}.
            image.At(x, y) = {(y * 37) & 255, (x * 3 + y) & 255, 255 - x * 255 / (kWidth - 1)};
        }
    }
    ToolFolder folder;
    const std::string bytes = Convert(folder, image, GetParam());
    ASSERT_EQ(bytes.size(), kPictureSize);
    const YuvView yuv(bytes);

    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Rgb& p = image.At(x, y);
            ASSERT_LE(std::abs(yuv.Y(x, y) - std::lround(ExactY(p.r, p.g, p.b))), 1)
                << "Y at " << x << "," << y;
        }
    }
    // Steps of 2 visit each block once, at its top left pixel. Both sizes are even, so x + 1 and y
    // + 1 stay inside the image.
    for (int y = 0; y < kHeight; y += 2) {
        for (int x = 0; x < kWidth; x += 2) {
            Rgb sum;
            for (const Rgb& p :
                 {image.At(x, y), image.At(x + 1, y), image.At(x, y + 1), image.At(x + 1, y + 1)}) {
                sum.r += p.r;
                sum.g += p.g;
                sum.b += p.b;
            }
            const double r = sum.r / 4.0;
            const double g = sum.g / 4.0;
            const double b = sum.b / 4.0;
            ASSERT_LE(std::abs(yuv.Cb(x, y) - std::lround(ExactCb(r, g, b))), 1)
                << "Cb at " << x << "," << y;
            ASSERT_LE(std::abs(yuv.Cr(x, y) - std::lround(ExactCr(r, g, b))), 1)
                << "Cr at " << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Orientations, MklogoLayout,
                         ::testing::Values(BmpLayout{false, 40, 0, 24, 0},
                                           BmpLayout{true, 40, 0, 24, 0},
                                           BmpLayout{true, 124, 6, 24, 0},
                                           BmpLayout{false, 108, 2, 24, 0}),
                         [](const ::testing::TestParamInfo<BmpLayout>& info) {
                             // Test names must be unique within the suite and hold only letters,
                             // digits and underscores. Orientation and header size are enough to
                             // tell these four apart, as in TopDownHeader124; a case that repeats
                             // both would need more in its name.
                             return std::string(info.param.topDown ? "TopDown" : "BottomUp") +
                                    "Header" + std::to_string(info.param.headerSize);
                         });

} // namespace
