// The picture tools library as the output run uses it: a page's pixels straight to the .bin
// bytes and to the C source, byte for byte what mklogo and c2bin make of the same page, and
// the check that a found tool is one of this build.

#include "picturetools/PictureTools.h"

#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

using namespace tooltest;

struct PictureCase {
    const char* name;
    std::function<RgbImage()> make;
};

void PrintTo(const PictureCase& test, std::ostream* out) {
    *out << test.name;
}

RgbImage Random(unsigned seed, const std::vector<int>& values) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> pick(0, values.size() - 1);
    RgbImage image(kWidth, kHeight);
    for (Rgb& p : image.pixels) {
        p = {values[pick(random)], values[pick(random)], values[pick(random)]};
    }
    return image;
}

std::vector<int> AllValues() {
    std::vector<int> values(256);
    for (int i = 0; i < 256; ++i) {
        values[static_cast<std::size_t>(i)] = i;
    }
    return values;
}

// Bands of saturated, secondary and grey colours, each 2 x 2 block of one colour.
RgbImage FlatBands() {
    const Rgb colours[] = {{0, 0, 0},     {255, 255, 255}, {255, 0, 0},   {0, 255, 0},
                           {0, 0, 255},   {255, 255, 0},   {0, 255, 255}, {255, 0, 255},
                           {1, 254, 128}, {127, 128, 129}, {254, 1, 1},   {2, 2, 253}};
    RgbImage image(kWidth, kHeight);
    constexpr int kBand = kHeight / 12;
    for (int i = 0; i < 12; ++i) {
        image.Fill(0, i * kBand, kWidth, (i + 1) * kBand, colours[i]);
    }
    return image;
}

// Edges inside and between the 2 x 2 blocks: a one-pixel checkerboard, then coloured lines at
// odd places over a white field.
RgbImage SharpEdges() {
    RgbImage image(kWidth, kHeight, {255, 255, 255});
    for (int y = 0; y < kHeight / 2; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if ((x + y) % 2 == 0) {
                image.At(x, y) = {0, 0, 0};
            }
        }
    }
    for (int x = 1; x < kWidth; x += 7) {
        image.Fill(x, kHeight / 2, x + 1 + x % 3, kHeight, {255, 0, x % 2 == 0 ? 0 : 255});
    }
    image.Fill(0, kHeight - 3, kWidth, kHeight - 2, {0, 255, 0});
    return image;
}

const PictureCase kPictures[] = {
    {"RandomPixels", [] { return Random(24, AllValues()); }},
    {"ComponentsAtTheEnds",
     [] {
         return Random(255, {0, 1, 254, 255});
     }},
    {"FlatBlack",
     [] {
         return RgbImage(kWidth, kHeight, {0, 0, 0});
     }},
    {"FlatWhite",
     [] {
         return RgbImage(kWidth, kHeight, {255, 255, 255});
     }},
    {"FlatBands", FlatBands},
    {"SharpEdges", SharpEdges},
};

// The image as a page of 32-bit pixels whose rows are longer than the picture, with noise in
// the alpha bytes and in the padding: neither may reach the picture.
struct Rgb32Page {
    static constexpr std::size_t kStride = kWidth + 5; // pixels per row

    explicit Rgb32Page(const RgbImage& image)
        : pixels(kStride * kHeight, 0xdeadbeef) {
        std::mt19937 random(7);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const Rgb& p = image.At(x, y);
                pixels[kStride * static_cast<std::size_t>(y) + static_cast<std::size_t>(x)] =
                    (random() & 0xff000000u) | static_cast<std::uint32_t>(p.r) << 16 |
                    static_cast<std::uint32_t>(p.g) << 8 | static_cast<std::uint32_t>(p.b);
            }
        }
    }

    std::string Converted() const {
        std::string picture(picturetools::kPictureSize, '\0');
        picturetools::ConvertRgb32(pixels.data(), kStride * sizeof(std::uint32_t),
                                   reinterpret_cast<unsigned char*>(picture.data()));
        return picture;
    }

    std::vector<std::uint32_t> pixels;
};

class PictureToolsBytes : public ::testing::TestWithParam<PictureCase> {};

TEST_P(PictureToolsBytes, SameAsThePrograms) {
    const RgbImage image = GetParam().make();
    ToolFolder folder;
    folder.Write("LUM.bmp", EncodeBmp(image));
    const RunResult made = folder.Run(kMklogo, {"LUM.bmp"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const RunResult converted = folder.Run(kC2bin, {"e2Logo.c", "LUM.bin"});
    ASSERT_EQ(converted.exitCode, 0) << converted.err;

    const std::string picture = Rgb32Page(image).Converted();
    ASSERT_EQ(picture.size(), kPictureSize);
    EXPECT_TRUE(picture == folder.Read("LUM.bin")) << "the .bin bytes differ";
    EXPECT_TRUE(picturetools::LogoSource(reinterpret_cast<const unsigned char*>(picture.data()),
                                         "LUM.bmp") == folder.Read("e2logo.c"))
        << "the C source differs";
}

INSTANTIATE_TEST_SUITE_P(Pictures, PictureToolsBytes, ::testing::ValuesIn(kPictures),
                         [](const ::testing::TestParamInfo<PictureCase>& info) {
                             return info.param.name;
                         });

TEST(PictureToolsVersion, TheBuiltToolsAreOurs) {
    ToolFolder folder;
    for (const std::string tool : {"mklogo", "c2bin"}) {
        const RunResult run = folder.Run(tool == "mklogo" ? kMklogo : kC2bin, {"--version"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(picturetools::IsOwnTool(tool, run.out)) << run.out;
    }
}

TEST(PictureToolsVersion, OtherTextsAreNot) {
    const std::string own = picturetools::VersionText("mklogo");
    EXPECT_EQ(own.rfind("mklogo (Lumora) ", 0), 0u) << own;
    EXPECT_TRUE(picturetools::IsOwnTool("mklogo", own));
    EXPECT_TRUE(picturetools::IsOwnTool("mklogo", own + "\r\n"));
    const std::string others[] = {
        "",
        "\n",
        "mklogo (Lumora) 0.99\n",
        picturetools::VersionText("c2bin") + "\n",
        own + "\n\n",
        own + " beta\n",
        own + "\nmore\n",
        "x" + own,
        "mklogo 1.0 (a converter of someone else)\n",
    };
    for (const std::string& text : others) {
        EXPECT_FALSE(picturetools::IsOwnTool("mklogo", text)) << text;
    }
}

} // namespace
