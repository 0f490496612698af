// Frames built in memory, for what the virtual scanner cannot show: the machine's byte order
// of 16-bit samples, line art whose lines end in padding, data in odd pieces, bad sizes.

#include "page/scanner/ScanImageBuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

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
        builder.Append(&byte, 1);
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
    builder.Append(data.data(), data.size());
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
    };
    for (const Case& c : cases) {
        page::ScanImageBuilder builder;
        QString error;
        EXPECT_FALSE(builder.StartFrame(c.frame, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }
}

} // namespace
