#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Pictures of pages for the video tests: distinct for each seed, with the flat areas, sharp
// edges and soft shading that a page of the output has.

// The player's page: planar YCbCr 4:2:0, 704 x 576, Y then Cb then Cr.
inline constexpr std::size_t kSdPageBytes = 704 * 576 * 3 / 2;

// A page as the output draws one, in its 4:2:0 form: a flat background, rows of text-like
// glyphs with sharp edges, a marked row, and a cover picture with soft shading and grain.
std::string MakePage(unsigned seed);

// A part of a picture filled with one colour.
struct FlatArea {
    const char* name;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::uint32_t colour = 0; // 0xffRRGGBB
};

// A 4:3 page drawn at the height of an HD picture, in its middle, as 32-bit RGB (0xffRRGGBB,
// row after row): the page's edge colour around it and at its border, a coloured page with a
// bar at a place of its own, rows of text-like strokes and a shaded cover with grain.
struct HdPage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    // The flat parts whose colour a decoded picture must show: beside the page, the page's
    // border, its background, the bar.
    std::vector<FlatArea> flats;
};
HdPage MakeHdPage(int width, int height, int pageLeft, int pageWidth, unsigned seed);
