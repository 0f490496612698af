// lumora-bench-picturetools [ROUNDS]
// Converts a 704 x 576 page of 32-bit pixels into the player's .bin bytes in-process, ROUNDS
// times (2000 by default), and prints the best and the median time per page. For comparison
// it also times the C source text that mklogo would write for the same page.

#include "picturetools/PictureTools.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A page like a rendered one: a smooth background with flat panels and some noise.
std::vector<std::uint32_t> MakePage() {
    std::vector<std::uint32_t> page(std::size_t{picturetools::kWidth} * picturetools::kHeight);
    std::mt19937 random(704);
    for (int y = 0; y < picturetools::kHeight; ++y) {
        for (int x = 0; x < picturetools::kWidth; ++x) {
            std::uint32_t r = static_cast<std::uint32_t>(10 + y / 12);
            std::uint32_t g = static_cast<std::uint32_t>(30 + y / 6 + x / 32);
            std::uint32_t b = static_cast<std::uint32_t>(90 + y / 5);
            if (x > 31 && x < 451 && y > 109 && y < 537) {
                r = g = b = random() % 8 == 0 ? 20 : 245; // a text panel
            }
            page[std::size_t{picturetools::kWidth} * static_cast<std::size_t>(y) +
                 static_cast<std::size_t>(x)] = 0xff000000u | r << 16 | g << 8 | b;
        }
    }
    return page;
}

struct Times {
    double best;
    double median;
};

template <typename Work>
Times Measure(int rounds, Work&& work) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const Clock::time_point start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return {times.front(), times[times.size() / 2]};
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    const std::vector<std::uint32_t> page = MakePage();
    std::vector<unsigned char> picture(picturetools::kPictureSize);
    unsigned checksum = 0;

    const Times bin = Measure(rounds, [&] {
        picturetools::ConvertRgb32(page.data(), picturetools::kWidth * sizeof(std::uint32_t),
                                   picture.data());
        checksum += picture[checksum % picture.size()];
    });
    const Times source = Measure(std::max(1, rounds / 20), [&] {
        checksum +=
            static_cast<unsigned>(picturetools::LogoSource(picture.data(), "LUM.bmp").size());
    });

    std::printf("page to .bin bytes:     best %8.1f us, median %8.1f us\n", bin.best, bin.median);
    std::printf("page to C source text:  best %8.1f us, median %8.1f us\n", source.best,
                source.median);
    std::printf("(checksum %u)\n", checksum);
    return 0;
}
