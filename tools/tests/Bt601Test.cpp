// The integer colour conversion against the exact BT.601 formulas.

#include "common/Bt601.h"

#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using namespace tooltest;

// All 16,777,216 colours run before any check. The worst distance of each component is kept, so a
// failure gives one message for each component rather than one for each wrong colour.
TEST(Bt601, EveryColourWithinOneOfTheFormula) {
    int worstY = 0;
    int worstCb = 0;
    int worstCr = 0;
    for (int r = 0; r < 256; ++r) {
        for (int g = 0; g < 256; ++g) {
            for (int b = 0; b < 256; ++b) {
                const int y = bt601::Luma(r, g, b);
                // ChromaOfFour takes the sums over a 2 x 2 block, so four times one colour stands
                // for a flat block of it.
                const bt601::Chroma c = bt601::ChromaOfFour(4 * r, 4 * g, 4 * b);
                worstY =
                    std::max(worstY, std::abs(y - static_cast<int>(std::lround(ExactY(r, g, b)))));
                worstCb = std::max(
                    worstCb, std::abs(c.cb - static_cast<int>(std::lround(ExactCb(r, g, b)))));
                worstCr = std::max(
                    worstCr, std::abs(c.cr - static_cast<int>(std::lround(ExactCr(r, g, b)))));
            }
        }
    }
    EXPECT_LE(worstY, 1);
    EXPECT_LE(worstCb, 1);
    EXPECT_LE(worstCr, 1);
}

// The sums here run from 0 to 1020 and need not be multiples of 4, as they are in the test above,
// so the rounding of mean colours that fall between whole values is covered too.
TEST(Bt601, ChromaOfABlockIsThatOfItsMeanColour) {
    std::mt19937 random(601);
    std::uniform_int_distribution<int> component(0, 255);
    for (int i = 0; i < 200000; ++i) {
        Rgb sum;
        for (int pixel = 0; pixel < 4; ++pixel) {
            sum.r += component(random);
            sum.g += component(random);
            sum.b += component(random);
        }
        const bt601::Chroma c = bt601::ChromaOfFour(sum.r, sum.g, sum.b);
        // Dividing by 4.0 keeps the quarters: a sum of 511 is compared as 127.75, not as 127.
        const double r = sum.r / 4.0;
        const double g = sum.g / 4.0;
        const double b = sum.b / 4.0;
        ASSERT_LE(std::abs(c.cb - std::lround(ExactCb(r, g, b))), 1)
            << sum.r << " " << sum.g << " " << sum.b;
        ASSERT_LE(std::abs(c.cr - std::lround(ExactCr(r, g, b))), 1)
            << sum.r << " " << sum.g << " " << sum.b;
    }
}

} // namespace
