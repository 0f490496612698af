/*
 * Draws synthetic pages whose layout, colours and grain follow from a seed. MakePage fills planar
 * 4:2:0 bytes, while MakeHdPage fills packed 32-bit pixels and also lists rectangles that hold one
 * known colour. Both paint from back to front, so later shapes cover earlier ones. Each call seeds
 * one generator that strokes and grain share, so an added or moved draw changes everything random
 * after it.
 */
#include "support/VideoPages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

// A page as the output draws one, in its 4:2:0 form: a flat background, rows of text-like
// glyphs with sharp edges, a marked row, and a cover picture with soft shading and grain.
std::string MakePage(unsigned seed) {
    std::mt19937 random(seed);
    std::string page(kSdPageBytes, '\0');
    auto y = [&](int x, int row) -> char& { return page[static_cast<std::size_t>(row * 704 + x)]; };
    // The chroma planes follow the 704 * 576 = 405504 luma bytes, each 352 * 288 = 101376 bytes:
    // plane 0 starts at 405504, plane 1 at 506880. kSdPageBytes must cover all three.
    auto chroma = [&](int plane, int x, int row) -> char& {
        return page[static_cast<std::size_t>(704 * 576 + plane * 352 * 288 + row * 352 + x)];
    };
    const int background = 30 + static_cast<int>(seed % 5) * 20;
    for (int r = 0; r < 576; ++r) {
        for (int x = 0; x < 704; ++x) {
            y(x, r) = static_cast<char>(background);
        }
    }
    for (int r = 0; r < 288; ++r) {
        for (int x = 0; x < 352; ++x) {
            chroma(0, x, r) = static_cast<char>(seed % 2 == 0 ? 150 : 100);
            chroma(1, x, r) = static_cast<char>(seed % 2 == 0 ? 110 : 140);
        }
    }
    // Text: rows of glyphs made of 2-pixel strokes.
    for (int line = 0; line < 16; ++line) {
        const int top = 60 + line * 28;
        const bool marked = line == static_cast<int>(seed % 16);
        for (int x = 40; x < 400; ++x) {
            for (int r = top; r < top + 18; ++r) {
                if (marked) {
                    y(x, r) = static_cast<char>(200);
                }
            }
        }
        for (int glyph = 0; glyph < 30; ++glyph) {
            const int left = 44 + glyph * 12;
            for (int stroke = 0; stroke < 3; ++stroke) {
                const bool vertical = random() % 2 == 0;
                const int sx = left + static_cast<int>(random() % 8);
                const int sy = top + 2 + static_cast<int>(random() % 12);
                for (int k = 0; k < (vertical ? 12 : 8); ++k) {
                    for (int w = 0; w < 2; ++w) {
                        // The limits keep a stroke in its own 12-pixel cell and inside the 18-row
                        // band: a horizontal one starting at left + 7 would reach left + 14 but
                        // stops at left + 10.
                        const int px = vertical ? sx + w : std::min(sx + k, left + 10);
                        const int py = vertical ? std::min(sy + k, top + 15) : sy + w;
                        y(px, py) = static_cast<char>(marked ? 16 : 235);
                    }
                }
            }
        }
    }
    // Cover: shading with grain.
    std::normal_distribution<double> grain(0, 4);
    for (int r = 100; r < 400; ++r) {
        for (int x = 440; x < 660; ++x) {
            const double shade = 60 + 120.0 * (x - 440) / 220 + 40.0 * std::sin(r / 23.0);
            y(x, r) = static_cast<char>(std::clamp(shade + grain(random), 16.0, 235.0));
        }
    }
    // The same rectangle as the luma cover at half the coordinates: columns 440 to 659 become 220
    // to 329, rows 100 to 399 become 50 to 199.
    for (int r = 50; r < 200; ++r) {
        for (int x = 220; x < 330; ++x) {
            chroma(0, x, r) = static_cast<char>(90 + (x - 220) / 2);
            chroma(1, x, r) = static_cast<char>(170 - (r - 50) / 3);
        }
    }
    return page;
}

namespace {

// Packs an opaque pixel as 0xAARRGGBB: Rgb(200, 40, 50) gives 0xffc82832. Each channel must lie in
// 0 to 255, or its bits spill into the neighbouring ones.
std::uint32_t Rgb(int r, int g, int b) {
    return 0xff000000u | static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 |
           static_cast<std::uint32_t>(b);
}

} // namespace

HdPage MakeHdPage(int width, int height, int pageLeft, int pageWidth, unsigned seed) {
    // Saturated colours, where a conversion by the wrong matrix shows most.
    static const std::array<std::uint32_t, 4> kBackgrounds = {Rgb(200, 40, 50), Rgb(30, 110, 210),
                                                              Rgb(40, 170, 70), Rgb(210, 170, 40)};
    static const std::array<std::uint32_t, 4> kEdges = {Rgb(70, 10, 25), Rgb(10, 30, 80),
                                                        Rgb(10, 60, 25), Rgb(80, 50, 10)};
    const std::uint32_t background = kBackgrounds[seed % 4];
    // Adding seed / 4 shifts the pairing every four seeds, so seeds 0 to 15 give all 16 pairs of
    // background and edge: seed 1 takes entry 1 of both, seed 5 background 1 with edge 2.
    const std::uint32_t edge = kEdges[(seed / 4 + seed) % 4];
    const std::uint32_t bar = Rgb(240, 235, 215);
    const std::uint32_t ink = Rgb(20, 20, 30);

    HdPage page;
    page.width = width;
    page.height = height;
    page.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), edge);
    // Does no clipping: the rectangle must lie within the picture, so the page has to fit between
    // pageLeft and width.
    const auto fill = [&](int left, int top, int w, int h, std::uint32_t colour) {
        for (int y = top; y < top + h; ++y) {
            std::fill_n(page.pixels.begin() + static_cast<std::ptrdiff_t>(y) * width + left, w,
                        colour);
        }
    };
    const int border = height / 27;
    const int innerLeft = pageLeft + border;
    const int innerWidth = pageWidth - 2 * border;
    fill(innerLeft, border, innerWidth, height - 2 * border, background);
    // The bar's top moves with the seed through 8, 16, 24 and 32 percent of the height; at height
    // 1080 that is row 86 to row 345, and the lowest bar ends before row 435.
    const int barTop = height * (8 + 8 * static_cast<int>(seed % 4)) / 100;
    const int barHeight = height / 12;
    fill(innerLeft, barTop, innerWidth, barHeight, bar);

    // Text: rows of glyphs of strokes two pixels wide, in the page's lower left.
    std::mt19937 random(seed);
    const int stroke = std::max(2, height / 540);
    // The steps are fractions of the height, which must be at least 60: below that height / 60 is
    // 0 and the inner loop never advances. At 1080, rows start at 540 and follow every 45 pixels,
    // glyphs every 18.
    for (int row = height / 2; row + height / 30 < height * 9 / 10; row += height / 24) {
        for (int left = innerLeft + innerWidth / 20; left < innerLeft + innerWidth * 55 / 100;
             left += height / 60) {
            for (int k = 0; k < 3; ++k) {
                const bool vertical = random() % 2 == 0;
                const int x = left + static_cast<int>(random() % 6);
                const int y = row + static_cast<int>(random() % 10);
                fill(x, y, vertical ? stroke : height / 90, vertical ? height / 60 : stroke, ink);
            }
        }
    }
    // Cover: shading with grain, in the page's lower right.
    std::normal_distribution<double> grain(0, 4);
    const int coverLeft = innerLeft + innerWidth * 62 / 100;
    const int coverWidth = innerWidth * 30 / 100;
    for (int y = height / 2; y < height * 85 / 100; ++y) {
        for (int x = coverLeft; x < coverLeft + coverWidth; ++x) {
            const double t = static_cast<double>(x - coverLeft) / coverWidth;
            const double shade = 60 + 120 * t + 40 * std::sin(y / 23.0);
            // Each call draws fresh grain, so the three channels vary independently, and the clamp
            // keeps the result in the range Rgb needs.
            const auto level = [&](double base) {
                return static_cast<int>(std::clamp(base + grain(random), 0.0, 255.0));
            };
            page.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                        static_cast<std::size_t>(x)] =
                Rgb(level(shade), level(shade * 0.8), level(200 - shade * 0.5));
        }
    }

    if (pageLeft > 0) {
        page.flats.push_back({"left of the page", 0, 0, pageLeft, height, edge});
        page.flats.push_back({"right of the page", pageLeft + pageWidth, 0,
                              width - pageLeft - pageWidth, height, edge});
    }
    page.flats.push_back({"the page's border", pageLeft, 0, pageWidth, border, edge});
    // This strip stays plain for every seed because it lies between the lowest bar and the text
    // and cover, which start at half the height: at 1080 it covers rows 453 to 516. Moving any of
    // these shapes must keep the listed rectangles in one colour.
    page.flats.push_back({"the page's background", innerLeft, height * 42 / 100, innerWidth,
                          height * 6 / 100, background});
    page.flats.push_back({"the bar", innerLeft, barTop, innerWidth, barHeight, bar});
    return page;
}
