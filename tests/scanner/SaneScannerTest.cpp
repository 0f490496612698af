// The scanner layer against SANE's virtual test scanner: every kind of frame it can send
// turns into the expected picture, errors come back as text, and a scan can be cancelled
// from another thread. Scripted devices show the faults of drivers that the virtual scanner
// never makes.

#include "page/scanner/SaneScanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Options = std::vector<page::SaneScanner::Option>;

const QString kDevice = QStringLiteral("test:0");
// 40 × 30 mm at 50 dpi, as the test configuration sets them.
const QSize kArea(78, 59);

std::set<QRgb> Colours(const QImage& picture) {
    std::set<QRgb> colours;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            colours.insert(picture.pixel(x, y));
        }
    }
    return colours;
}

class SaneScannerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(scanner.Init()); }

    // Each scan starts SANE afresh: the test scanner keeps its options, and the state of its
    // colour pattern, from one scan to the next.
    page::SaneScanner::Result Scan(const Options& options, const QString& device = kDevice) {
        scanner.Exit();
        EXPECT_TRUE(scanner.Init());
        return scanner.Scan(device, options);
    }
    // The colour pattern as a colour scanner sends it in one pass with 8 bits.
    QImage ColourPattern() {
        const auto result = Scan(
            {{"mode", QStringLiteral("Color")}, {"test-picture", QStringLiteral("Color pattern")}});
        EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
        return result.picture;
    }

    page::SaneScanner scanner;
};

TEST_F(SaneScannerTest, ListsTheTestScanner) {
    QString error;
    const auto devices = scanner.Devices(&error);
    ASSERT_EQ(devices.size(), 1U) << error.toStdString();
    EXPECT_EQ(devices[0].name, kDevice);
    EXPECT_EQ(devices[0].vendor, QStringLiteral("Noname"));
    EXPECT_EQ(devices[0].model, QStringLiteral("frontend-tester"));
}

// Solid pictures in every grey depth, and the geometry options.
TEST_F(SaneScannerTest, SolidPicturesInEveryDepth) {
    struct Case {
        const char* what;
        Options options;
        QSize size;
        QRgb colour;
    };
    const QRgb black = qRgb(0, 0, 0);
    const QRgb white = qRgb(255, 255, 255);
    const auto solid = [](const char* mode, const char* depth, const char* picture) {
        return Options{{"mode", QString::fromLatin1(mode)},
                       {"depth", QString::fromLatin1(depth)},
                       {"test-picture", QString::fromLatin1(picture)}};
    };
    std::vector<Case> cases{
        {"line art black", solid("Gray", "1", "Solid black"), kArea, black},
        {"line art white", solid("Gray", "1", "Solid white"), kArea, white},
        {"grey 8 black", solid("Gray", "8", "Solid black"), kArea, black},
        {"grey 8 white", solid("Gray", "8", "Solid white"), kArea, white},
        {"grey 16 white", solid("Gray", "16", "Solid white"), kArea, white},
        {"colour 8 white", solid("Color", "8", "Solid white"), kArea, white},
        {"colour 16 white", solid("Color", "16", "Solid white"), kArea, white},
        {"colour 1 white", solid("Color", "1", "Solid white"), kArea, white},
    };
    Options narrow = solid("Gray", "8", "Solid white");
    narrow.push_back({"tl-x", QStringLiteral("10")});
    narrow.push_back({"br-x", QStringLiteral("20")});
    narrow.push_back({"br-y", QStringLiteral("15")});
    cases.push_back({"10 × 15 mm area", narrow, QSize(19, 29), white});

    for (const Case& c : cases) {
        const auto result = Scan(c.options);
        ASSERT_TRUE(result.error.isEmpty()) << c.what << ": " << result.error.toStdString();
        EXPECT_EQ(result.picture.format(), QImage::Format_RGB32) << c.what;
        EXPECT_EQ(result.picture.size(), c.size) << c.what;
        EXPECT_EQ(Colours(result.picture), std::set<QRgb>{c.colour}) << c.what;
    }
}

TEST_F(SaneScannerTest, ColourPatternHasItsColours) {
    const QImage pattern = ColourPattern();
    ASSERT_EQ(pattern.size(), kArea);
    const std::set<QRgb> colours = Colours(pattern);
    EXPECT_GE(colours.size(), 6U);
    for (QRgb primary : {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)}) {
        EXPECT_EQ(colours.count(primary), 1U) << std::hex << primary;
    }
}

// Three passes, in any order, and reads in small pieces give the same picture as one pass.
// The test scanner draws a pattern of its own for 16 bits, so each depth has its reference.
TEST_F(SaneScannerTest, EveryFrameKindGivesTheSamePicture) {
    const auto colour = [](const char* depth,
                           std::initializer_list<page::SaneScanner::Option> more) {
        Options options{{"mode", QStringLiteral("Color")},
                        {"depth", QString::fromLatin1(depth)},
                        {"test-picture", QStringLiteral("Color pattern")}};
        options.insert(options.end(), more);
        return options;
    };
    const page::SaneScanner::Option threePass{"three-pass", QStringLiteral("true")};
    const page::SaneScanner::Option smallReads{"read-limit", QStringLiteral("true")};
    const page::SaneScanner::Option sevenBytes{"read-limit-size", QStringLiteral("7")};
    const struct {
        const char* what;
        const char* depth;
        Options options;
    } cases[] = {
        {"three passes", "8", colour("8", {threePass})},
        {"three passes green, blue, red", "8",
         colour("8", {threePass, {"three-pass-order", QStringLiteral("GBR")}})},
        {"reads of 7 bytes", "8", colour("8", {smallReads, sevenBytes})},
        {"three passes of 16 bits, blue, red, green", "16",
         colour("16", {threePass, {"three-pass-order", QStringLiteral("BRG")}})},
        {"16 bits in reads of 7 bytes", "16", colour("16", {smallReads, sevenBytes})},
    };
    for (const auto& c : cases) {
        const auto reference = Scan(colour(c.depth, {}));
        ASSERT_EQ(reference.picture.size(), kArea) << c.what;
        const auto result = Scan(c.options);
        ASSERT_TRUE(result.error.isEmpty()) << c.what << ": " << result.error.toStdString();
        EXPECT_GT(Colours(result.picture).size(), 3U) << c.what;
        EXPECT_TRUE(result.picture == reference.picture) << c.what;
    }
}

// Lines that end in unused bytes: a solid picture stays solid, and reads that end inside
// the padding change nothing.
TEST_F(SaneScannerTest, PaddedLinesKeepTheirPixelsOnly) {
    const QSize narrower(kArea.width() - 5, kArea.height());
    const auto white = Scan({{"mode", QStringLiteral("Color")},
                             {"test-picture", QStringLiteral("Solid white")},
                             {"ppl-loss", QStringLiteral("5")}});
    ASSERT_EQ(white.picture.size(), narrower) << white.error.toStdString();
    EXPECT_EQ(Colours(white.picture), std::set<QRgb>{qRgb(255, 255, 255)});

    const Options pattern{{"mode", QStringLiteral("Color")},
                          {"test-picture", QStringLiteral("Color pattern")},
                          {"ppl-loss", QStringLiteral("5")}};
    Options inPieces = pattern;
    inPieces.push_back({"read-limit", QStringLiteral("true")});
    inPieces.push_back({"read-limit-size", QStringLiteral("5")});
    const auto whole = Scan(pattern);
    const auto pieces = Scan(inPieces);
    ASSERT_EQ(whole.picture.size(), narrower);
    EXPECT_GT(Colours(whole.picture).size(), 3U);
    EXPECT_TRUE(pieces.picture == whole.picture);
}

// A hand scanner does not know the height beforehand; the picture grows as lines come.
TEST_F(SaneScannerTest, HandScannerPictureGrowsWithItsLines) {
    for (const bool threePass : {false, true}) {
        const auto result =
            Scan({{"mode", QStringLiteral("Color")},
                  {"hand-scanner", QStringLiteral("true")},
                  {"three-pass", threePass ? QStringLiteral("true") : QStringLiteral("false")},
                  {"test-picture", QStringLiteral("Solid white")}});
        ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
        // A hand scanner is 11 cm wide.
        EXPECT_EQ(result.picture.width(), 216) << threePass;
        EXPECT_GT(result.picture.height(), 0) << threePass;
        EXPECT_EQ(Colours(result.picture), std::set<QRgb>{qRgb(255, 255, 255)}) << threePass;
    }
}

TEST_F(SaneScannerTest, FailuresComeBackAsText) {
    const struct {
        const char* what;
        QString device;
        Options options;
        QString expected; // part of the error text
    } cases[] = {
        {"unknown device", QStringLiteral("test:9"), {}, QStringLiteral("test:9")},
        {"unknown option",
         kDevice,
         {{"sharpness", QStringLiteral("3")}},
         QStringLiteral("sharpness")},
        {"refused value", kDevice, {{"mode", QStringLiteral("Sepia")}}, QStringLiteral("mode")},
    };
    for (const auto& c : cases) {
        const auto result = Scan(c.options, c.device);
        EXPECT_TRUE(result.picture.isNull()) << c.what;
        EXPECT_FALSE(result.cancelled) << c.what;
        EXPECT_TRUE(result.error.contains(c.expected))
            << c.what << ": " << result.error.toStdString();
    }
    // An option that the device may lack is skipped.
    const auto result = Scan({{"sharpness", QStringLiteral("3"), true}});
    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_EQ(result.picture.size(), kArea);
}

TEST_F(SaneScannerTest, CancelFromAnotherThreadEndsTheScan) {
    // About 8 MB at 0.2 s for each 64 KiB: some 25 s in all.
    const Options slow{{"mode", QStringLiteral("Color")},
                       {"resolution", QStringLiteral("1200")},
                       {"read-delay", QStringLiteral("true")},
                       {"read-delay-duration", QStringLiteral("200000")}};
    std::atomic_bool dataCame{false};
    page::SaneScanner::Result result;
    std::thread scan([&] {
        result = scanner.Scan(kDevice, slow, [&](std::int64_t, std::int64_t) { dataCame = true; });
    });
    while (!dataCame) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    scanner.Cancel();
    scan.join();
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(result.picture.isNull());
    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();

    // The device scans again afterwards.
    const auto again = scanner.Scan(
        kDevice, {{"resolution", QStringLiteral("50")}, {"read-delay", QStringLiteral("false")}});
    EXPECT_EQ(again.picture.size(), kArea) << again.error.toStdString();
}

// One grey frame of `bytes` bytes in reads as large as allowed, then the end of data; each
// read claims the length that `claim` makes of the bytes written and the buffer's size.
struct ScriptedDevice : page::FrameSource {
    SANE_Parameters frame{};
    std::int64_t bytes = 0;
    std::function<SANE_Int(SANE_Int written, SANE_Int maxLength)> claim =
        [](SANE_Int written, SANE_Int) { return written; };

    SANE_Status Start() override { return SANE_STATUS_GOOD; }
    SANE_Status GetParameters(SANE_Parameters* parameters) override {
        *parameters = frame;
        return SANE_STATUS_GOOD;
    }
    SANE_Status Read(SANE_Byte* data, SANE_Int maxLength, SANE_Int* length) override {
        if (bytes <= 0) {
            *length = 0;
            return SANE_STATUS_EOF;
        }
        const auto written = static_cast<SANE_Int>(std::min<std::int64_t>(bytes, maxLength));
        std::memset(data, 0x80, static_cast<std::size_t>(written));
        bytes -= written;
        *length = claim(written, maxLength);
        return SANE_STATUS_GOOD;
    }
};

TEST(SaneScannerFaultyDriver, FramesBeyondThePageAndReadsBeyondTheBufferFailTheScan) {
    // Two reads that fill the scanner's buffer of 64 KiB.
    const SANE_Parameters grey = {SANE_FRAME_GRAY, SANE_TRUE, 32, 32, 4096, 8};
    const SANE_Parameters handScanner = {SANE_FRAME_GRAY, SANE_TRUE, 1, 1, -1, 8};
    const auto asWritten = [](SANE_Int written, SANE_Int) { return written; };
    const QSize none(0, 0); // the size of no picture
    const struct {
        const char* what;
        SANE_Parameters frame;
        std::int64_t bytes;
        std::function<SANE_Int(SANE_Int, SANE_Int)> claim;
        QSize picture;
    } cases[] = {
        {"full reads", grey, 32 * 4096, asWritten, QSize(32, 4096)},
        {"reads one byte longer than the buffer", grey, 32 * 4096,
         [](SANE_Int, SANE_Int maxLength) { return maxLength + 1; }, none},
        {"a first read of -1 bytes", grey, 32 * 4096,
         [first = true](SANE_Int written, SANE_Int) mutable {
             return std::exchange(first, false) ? -1 : written;
         },
         none},
        // The height of A4 at 600 dpi is the most a frame one pixel wide may have.
        {"unknown height up to the page", handScanner, 7016, asWritten, QSize(1, 7016)},
        {"unknown height beyond the page", handScanner, 7017, asWritten, none},
    };
    for (const auto& c : cases) {
        ScriptedDevice device;
        device.frame = c.frame;
        device.bytes = c.bytes;
        device.claim = c.claim;
        page::SaneScanner scanner;
        const auto result = scanner.ReadFrames(device);
        EXPECT_FALSE(result.cancelled) << c.what;
        EXPECT_EQ(result.picture.size(), c.picture) << c.what;
        EXPECT_EQ(result.error.isEmpty(), !c.picture.isEmpty())
            << c.what << ": " << result.error.toStdString();
    }
}

TEST(SaneScannerUnloaded, ScansNothing) {
    page::SaneScanner scanner;
    QString error;
    EXPECT_TRUE(scanner.Devices(&error).empty());
    EXPECT_FALSE(error.isEmpty());
    const auto result = scanner.Scan(kDevice, {});
    EXPECT_TRUE(result.picture.isNull());
    EXPECT_FALSE(result.error.isEmpty());
}

} // namespace
