#include "page/PictureFiles.h"
#include "page/BmpFile.h"
#include "page/JpegFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

namespace fs = std::filesystem;

// 64 x 48 in four coloured quarters.
QImage Quarters() {
    QImage image(64, 48, QImage::Format_RGB32);
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::white};
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixelColor(x, y, colours[(y >= 24 ? 2 : 0) + (x >= 32 ? 1 : 0)]);
        }
    }
    return image;
}

// A busy picture, so that nearly all of its JPEG file is picture data.
QImage Busy() {
    QImage image(200, 200, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, qRgb((x * 7) ^ (y * 3), (x * y) & 0xFF, (x + y * 5) & 0xFF));
        }
    }
    return image;
}

void ExpectColourNear(const QImage& image, QPoint point, const QColor& expected, int tolerance) {
    const QColor actual = image.pixelColor(point);
    EXPECT_NEAR(actual.red(), expected.red(), tolerance) << point.x() << ", " << point.y();
    EXPECT_NEAR(actual.green(), expected.green(), tolerance) << point.x() << ", " << point.y();
    EXPECT_NEAR(actual.blue(), expected.blue(), tolerance) << point.x() << ", " << point.y();
}

void ExpectQuarters(const QImage& image, int tolerance) {
    ASSERT_EQ(image.size(), QSize(64, 48));
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    ExpectColourNear(image, {16, 12}, Qt::red, tolerance);
    ExpectColourNear(image, {48, 12}, Qt::green, tolerance);
    ExpectColourNear(image, {16, 36}, Qt::blue, tolerance);
    ExpectColourNear(image, {48, 36}, Qt::white, tolerance);
}

// A JPEG of one colour in a colour space of libjpeg's own choosing (greyscale, CMYK), written
// by libjpeg itself.
void WriteOneColourJpeg(const std::string& path, J_COLOR_SPACE space,
                        const std::vector<JSAMPLE>& pixel) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = 16;
    info.image_height = 16;
    info.input_components = static_cast<int>(pixel.size());
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row;
    for (unsigned x = 0; x < info.image_width; ++x) {
        row.insert(row.end(), pixel.begin(), pixel.end());
    }
    JSAMPROW rows[] = {row.data()};
    while (info.next_scanline < info.image_height) {
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

TEST(JpegFileTest, WrittenPictureReadsBack) {
    TempDir dir;
    const std::string path = dir.File("page.jpg");
    std::string error;
    // The file is written twice: the second picture replaces the first.
    QImage first(10, 10, QImage::Format_RGB32);
    first.fill(Qt::black);
    ASSERT_TRUE(page::WriteJpeg(first, path, 75, error)) << error;
    ASSERT_TRUE(page::WriteJpeg(Quarters(), path, 90, error)) << error;
    EXPECT_TRUE(error.empty());
    EXPECT_FALSE(fs::exists(path + ".part"));

    const QImage read = page::ReadJpeg(path, error);
    EXPECT_TRUE(error.empty()) << error;
    ExpectQuarters(read, 12);

    // Qualities outside 1 ... 100 are brought into range rather than refused.
    for (int quality : {-5, 0, 101, 1000}) {
        ASSERT_TRUE(page::WriteJpeg(Quarters(), path, quality, error)) << quality << error;
        EXPECT_EQ(page::ReadJpeg(path, error).size(), QSize(64, 48)) << quality;
    }
}

TEST(JpegFileTest, FailedWriteLeavesNoFile) {
    TempDir dir;
    std::string error;
    const std::string inMissingFolder = dir.File("missing/page.jpg");
    EXPECT_FALSE(page::WriteJpeg(Quarters(), inMissingFolder, 75, error));
    EXPECT_EQ(error.rfind("Cannot write the picture " + inMissingFolder + ": ", 0), 0u) << error;

    const std::string path = dir.File("empty.jpg");
    EXPECT_FALSE(page::WriteJpeg(QImage(), path, 75, error));
    EXPECT_NE(error.find(path), std::string::npos);
    EXPECT_TRUE(fs::is_empty(dir.Path()));
}

// The logo tool reads the BMP files, and the user may keep them: they are what Qt's own
// writer makes, for the page and for widths whose rows need padding.
TEST(BmpFileTest, WritesWhatQtWrites) {
    TempDir dir;
    QImage page(704, 576, QImage::Format_RGB32);
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            page.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, (x * y) & 0xFF));
        }
    }
    QImage dotty = Busy().scaled(5, 3);
    dotty.setDotsPerMeterX(1000);
    dotty.setDotsPerMeterY(2000);
    const std::vector<QImage> pictures = {page, Quarters().copy(0, 0, 3, 2), dotty,
                                          Busy().convertToFormat(QImage::Format_ARGB32)};
    std::vector<unsigned char> buffer; // kept from one picture to the next, as output does
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string ours = dir.File("ours.bmp");
        const std::string qts = dir.File("qt.bmp");
        std::string error;
        ASSERT_TRUE(page::WriteBmp(pictures[i], ours, buffer, error)) << error;
        ASSERT_TRUE(pictures[i]
                        .convertToFormat(QImage::Format_RGB32)
                        .save(QString::fromStdString(qts), "BMP"));
        EXPECT_TRUE(ReadFileBytes(ours) == ReadFileBytes(qts));
    }
}

TEST(BmpFileTest, FailedWriteNamesTheFile) {
    TempDir dir;
    std::vector<unsigned char> buffer;
    std::string error;
    const std::string inMissingFolder = dir.File("missing/page.bmp");
    EXPECT_FALSE(page::WriteBmp(Quarters(), inMissingFolder, buffer, error));
    EXPECT_EQ(error, "Cannot write the picture " + inMissingFolder + ": No such file or directory");
    EXPECT_FALSE(page::WriteBmp(QImage(), dir.File("empty.bmp"), buffer, error));
    EXPECT_NE(error.find("empty.bmp"), std::string::npos);
}

TEST(FilePictureLoaderTest, ReadsBmpAndJpegOfEveryColourKind) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(Quarters().save(QString::fromStdString(dir.File("cover.bmp")), "BMP"));
    ASSERT_TRUE(page::WriteJpeg(Quarters(), dir.File("cover.JPEG"), 95, error)) << error;
    WriteOneColourJpeg(dir.File("grey.jpg"), JCS_GRAYSCALE, {128});
    // Adobe's CMYK holds inverted amounts of ink: no cyan, full magenta and yellow is red.
    WriteOneColourJpeg(dir.File("cmyk.jpg"), JCS_CMYK, {255, 0, 0, 255});

    page::FilePictureLoader loader;
    const auto load = [&](const char* name) -> QImage {
        const PictureRef picture = loader.Load(dir.File(name), error);
        EXPECT_TRUE(error.empty()) << error;
        const auto* image = dynamic_cast<const page::ImagePicture*>(picture.get());
        EXPECT_NE(image, nullptr) << name;
        return image != nullptr ? image->image : QImage();
    };
    {
        SCOPED_TRACE("bmp");
        ExpectQuarters(load("cover.bmp"), 0);
    }
    {
        SCOPED_TRACE("jpeg");
        ExpectQuarters(load("cover.JPEG"), 8);
    }
    ExpectColourNear(load("grey.jpg"), {8, 8}, QColor(128, 128, 128), 2);
    ExpectColourNear(load("cmyk.jpg"), {8, 8}, Qt::red, 8);
}

TEST(FilePictureLoaderTest, UnreadablePictureIsReportedWithItsName) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(page::WriteJpeg(Busy(), dir.File("whole.jpg"), 90, error));
    const std::string jpeg = ReadFileBytes(dir.File("whole.jpg"));
    const std::string cut = jpeg.substr(0, jpeg.size() / 2);

    struct Case {
        const char* name;
        std::string bytes; // empty: no such file
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"cut.jpg", cut, "Premature end of JPEG file"},
        {"CUT.JPG", cut, "Premature end of JPEG file"}, // through libjpeg whatever the case
        {"text.jpeg", "no picture at all", "Not a JPEG file"},
        {"text.bmp", "no picture at all", ""},
        {"missing.jpg", "", "No such file"},
        {"missing.bmp", "", ""},
    };
    page::FilePictureLoader loader;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.bytes.empty() ? dir.File(c.name) : dir.Write(c.name, c.bytes);
        const PictureRef picture = loader.Load(path, error);
        EXPECT_EQ(picture, nullptr);
        EXPECT_EQ(error.rfind("Cannot read the picture " + path + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_GT(error.size(), ("Cannot read the picture " + path + ": ").size()) << error;
    }
}

TEST(FilePictureLoaderTest, FileIsDecodedOnceUntilItChanges) {
    TempDir dir;
    const std::string path = dir.File("album.jpg");
    std::string error;
    ASSERT_TRUE(page::WriteJpeg(Quarters(), path, 90, error));

    page::FilePictureLoader loader;
    const PictureRef first = loader.Load(path, error);
    ASSERT_NE(first, nullptr) << error;
    EXPECT_EQ(loader.Load(path, error), first);

    // A new picture copied over the file is read anew.
    QImage black(8, 8, QImage::Format_RGB32);
    black.fill(Qt::black);
    ASSERT_TRUE(page::WriteJpeg(black, path, 90, error));
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
    const PictureRef second = loader.Load(path, error);
    ASSERT_NE(second, nullptr) << error;
    EXPECT_NE(second, first);
    EXPECT_EQ(dynamic_cast<const page::ImagePicture&>(*second).image.size(), QSize(8, 8));
    EXPECT_EQ(loader.Load(path, error), second);
}

} // namespace
