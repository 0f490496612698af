// Frames built in memory, for what the virtual scanner cannot show: the machine's byte order
// of 16-bit samples, line art whose lines end in padding, data in odd pieces, bad sizes and
// frames larger than a page.

#include "page/scanner/ScanImageBuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr int kMaxInt = std::numeric_limits<int>::max();

SANE_Parameters Frame(SANE_Frame format, int depth, int width, int lines, int bytesPerLine) {
    return {format, SANE_TRUE, bytesPerLine, width, lines, depth};
}

std::vector<unsigned char> Words(std::initializer_list<std::uint16_t> values) {
    std::vector<unsigned char> bytes(values.size() * 2);
    std::memcpy(bytes.data(), std::data(values), bytes.size());
    return bytes;
}

// Feeds the data one byte at a time, as a scanner with tiny reads would.
QImage Build(const SANE_Parameters& frame, const std::vector<unsigned char>& data) {
    page::ScanImageBuilder builder;
    QString error;
    EXPECT_TRUE(builder.StartFrame(frame, &error)) << error.toStdString();
    for (unsigned char byte : data) {
        EXPECT_TRUE(builder.Append(&byte, 1, &error)) << error.toStdString();
    }
    return builder.Picture();
}

TEST(ScanImageBuilder, SixteenBitSamplesAreInTheMachinesByteOrder) {
    const QImage grey = Build(Frame(SANE_FRAME_GRAY, 16, 2, 1, 4), Words({0x1234, 0xff00}));
    ASSERT_EQ(grey.size(), QSize(2, 1));
    EXPECT_EQ(grey.pixel(0, 0), qRgb(0x12, 0x12, 0x12));
    EXPECT_EQ(grey.pixel(1, 0), qRgb(0xff, 0xff, 0xff));

    const QImage colour =
        Build(Frame(SANE_FRAME_RGB, 16, 1, 1, 6), Words({0x8001, 0x40ff, 0x0280}));
    EXPECT_EQ(colour.pixel(0, 0), qRgb(0x80, 0x40, 0x02));
}

TEST(ScanImageBuilder, LineArtSetBitsAreBlackAndPaddingIsSkipped) {
    // Ten pixels in two bytes, then a byte of padding, on each of two lines.
    const QImage picture = Build(Frame(SANE_FRAME_GRAY, 1, 10, 2, 3),
                                 {0b10100000, 0b11000000, 0xff, 0b00000000, 0b01111111, 0xff});
    ASSERT_EQ(picture.size(), QSize(10, 2));
    const QRgb black = qRgb(0, 0, 0);
    const QRgb white = qRgb(255, 255, 255);
    const std::vector<QRgb> first{black, white, black, white, white,
                                  white, white, white, black, black};
    const std::vector<QRgb> second{white, white, white, white, white,
                                   white, white, white, white, black};
    for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(picture.pixel(x, 0), first[static_cast<std::size_t>(x)]) << "x " << x;
        EXPECT_EQ(picture.pixel(x, 1), second[static_cast<std::size_t>(x)]) << "x " << x;
    }
}

TEST(ScanImageBuilder, UnknownHeightGrowsWithTheLinesAndDropsAPartLine) {
    page::ScanImageBuilder builder;
    QString error;
    ASSERT_TRUE(builder.StartFrame(Frame(SANE_FRAME_GRAY, 8, 3, -1, 4), &error));
    std::vector<unsigned char> data(4 * 200 + 2, 0x50);
    ASSERT_TRUE(builder.Append(data.data(), data.size(), &error)) << error.toStdString();
    const QImage picture = builder.Picture();
    EXPECT_EQ(picture.size(), QSize(3, 200));
    EXPECT_EQ(picture.pixel(2, 199), qRgb(0x50, 0x50, 0x50));
}

TEST(ScanImageBuilder, RefusesFramesItCannotRead) {
    struct Case {
        const char* what;
        SANE_Parameters frame;
    };
    const Case cases[] = {
        {"four bits", Frame(SANE_FRAME_GRAY, 4, 8, 1, 4)},
        {"line shorter than its pixels", Frame(SANE_FRAME_RGB, 8, 10, 1, 29)},
        {"no width", Frame(SANE_FRAME_GRAY, 8, 0, 1, 0)},
        {"no lines", Frame(SANE_FRAME_GRAY, 8, 4, 0, 4)},
        {"unknown format", Frame(static_cast<SANE_Frame>(7), 8, 4, 1, 4)},
        // Frames that would claim gigabytes.
        {"line of 2^31 − 1 bytes", Frame(SANE_FRAME_GRAY, 8, 1, 1, kMaxInt)},
        {"2^31 − 1 pixels per line", Frame(SANE_FRAME_GRAY, 1, kMaxInt, -1, kMaxInt / 8 + 1)},
    };
    for (const Case& c : cases) {
        page::ScanImageBuilder builder;
        QString error;
        EXPECT_FALSE(builder.StartFrame(c.frame, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }
}

// A frame of 2^31 − 1 lines would claim 8 GB before any data came. It is refused before
// anything is allocated, and the message names its size, so the user sees which frame it was.
TEST(ScanImageBuilder, RefusesAFrameOfTwoBillionLinesBeforeAllocating) {
    page::ScanImageBuilder builder;
    QString error;
    EXPECT_FALSE(builder.StartFrame(Frame(SANE_FRAME_RGB, 16, 1, kMaxInt, 6), &error));
    EXPECT_TRUE(error.contains(QString::number(kMaxInt))) << error.toStdString();
    EXPECT_TRUE(builder.Picture().isNull());
}

// The largest page is A4 at 600 dpi either way round, in 48-bit colour with every byte the
// longest line may have.
TEST(ScanImageBuilder, TakesAnA4PageAt600DpiEitherWayRound) {
    for (const QSize size : {QSize(4961, 7016), QSize(7016, 4961)}) {
        page::ScanImageBuilder builder;
        QString error;
        EXPECT_TRUE(builder.StartFrame(
            Frame(SANE_FRAME_RGB, 16, size.width(), size.height(), 7016 * 6), &error))
            << size.width() << " × " << size.height() << ": " << error.toStdString();
    }
}

// The rule, on a small page of 4 × 6 pixels so that every edge is cheap to reach.
TEST(ScanImageBuilder, LimitsWidthHeightPixelsAndLineBytes) {
    const page::ScanImageBuilder::Limits small{4, 6};
    struct Case {
        const char* what;
        SANE_Parameters frame;
        bool taken;
    };
    const Case cases[] = {
        {"4 × 6", Frame(SANE_FRAME_GRAY, 8, 4, 6, 4), true},
        {"6 × 4 with the longest line of 48-bit colour", Frame(SANE_FRAME_RGB, 16, 6, 4, 36), true},
        {"6 wide, height unknown", Frame(SANE_FRAME_GRAY, 8, 6, -1, 6), true},
        {"7 wide", Frame(SANE_FRAME_GRAY, 8, 7, 1, 7), false},
        {"7 high", Frame(SANE_FRAME_GRAY, 8, 1, 7, 1), false},
        {"5 × 5 is more pixels than the page", Frame(SANE_FRAME_GRAY, 8, 5, 5, 5), false},
        {"7 wide, height unknown", Frame(SANE_FRAME_GRAY, 8, 7, -1, 7), false},
        {"a line longer than 48-bit colour needs", Frame(SANE_FRAME_GRAY, 8, 1, 1, 37), false},
    };
    for (const Case& c : cases) {
        page::ScanImageBuilder builder(small);
        QString error;
        EXPECT_EQ(builder.StartFrame(c.frame, &error), c.taken) << c.what;
        EXPECT_EQ(error.isEmpty(), c.taken) << c.what << ": " << error.toStdString();
    }
}

// A frame of unknown height grows up to the lines its width allows on the page, and the
// next line refuses it: 5 pixels wide, a 4 × 6 page holds 4 lines.
TEST(ScanImageBuilder, UnknownHeightStopsAtThePage) {
    page::ScanImageBuilder builder(page::ScanImageBuilder::Limits{4, 6});
    QString error;
    ASSERT_TRUE(builder.StartFrame(Frame(SANE_FRAME_GRAY, 8, 5, -1, 5), &error));
    const std::vector<unsigned char> line(5, 0x50);
    for (int y = 0; y < 4; ++y) {
        ASSERT_TRUE(builder.Append(line.data(), line.size(), &error)) << y;
    }
    EXPECT_EQ(builder.Picture().size(), QSize(5, 4));
    EXPECT_FALSE(builder.Append(line.data(), line.size(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(builder.Picture().size(), QSize(5, 4));

    // A scanner that keeps sending after the lines it announced is held to the page as well.
    page::ScanImageBuilder announced(page::ScanImageBuilder::Limits{4, 6});
    ASSERT_TRUE(announced.StartFrame(Frame(SANE_FRAME_GRAY, 8, 5, 2, 5), &error));
    const std::vector<unsigned char> endless(5 * 5, 0x50);
    EXPECT_FALSE(announced.Append(endless.data(), endless.size(), &error));
    EXPECT_EQ(announced.Picture().size(), QSize(5, 2));
}

} // namespace
