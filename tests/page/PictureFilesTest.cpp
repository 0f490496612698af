#include "page/PictureFiles.h"
#include "page/BmpFile.h"
#include "page/JpegFile.h"
#include "page/PageLayouts.h"
#include "page/PageModel.h"

#include "core/album/CollectionLoader.h"
#include "core/i18n/Texts.h"

#include "support/Mp3Builder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <jpeglib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The picture files' messages in English for the life of a test.
class EnglishTexts {
public:
    EnglishTexts() {
        i18n::SetTexts([](const std::string& key) -> std::string {
            static const std::map<std::string, std::string> english = {
                {"E307", "Cannot read the picture %1: %2"},
                {"E308", "Cannot write the picture %1: %2"},
                {"E309", "the picture is too large (%1 x %2)"},
                {"E310", "the file is too short for a picture of %1 x %2"},
                {"E311", "not a BMP picture"},
                {"E312", "the picture is empty"},
                {"E313", "the picture has more than %1 scans"},
                {"E706", "not a regular file"},
                {"E2201", "Cannot read the picture embedded in %1: %2"},
                {"E2202", "not a picture that can be read"},
            };
            const auto found = english.find(key);
            return found != english.end() ? found->second : i18n::kTranslationNotFound;
        });
    }
    ~EnglishTexts() { i18n::SetTexts(nullptr); }
    EnglishTexts(const EnglishTexts&) = delete;
    EnglishTexts& operator=(const EnglishTexts&) = delete;
};

// A picture in four coloured quarters: red, green above; blue, white below.
QImage Quarters(QSize size = QSize(64, 48)) {
    QImage image(size, QImage::Format_RGB32);
    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)};
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            row[x] = colours[(2 * y >= size.height() ? 2 : 0) + (2 * x >= size.width() ? 1 : 0)];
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

void ExpectQuarters(const QImage& image, int tolerance, QSize size = QSize(64, 48)) {
    ASSERT_EQ(image.size(), size);
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    const int w = size.width();
    const int h = size.height();
    ExpectColourNear(image, {w / 4, h / 4}, Qt::red, tolerance);
    ExpectColourNear(image, {3 * w / 4, h / 4}, Qt::green, tolerance);
    ExpectColourNear(image, {w / 4, 3 * h / 4}, Qt::blue, tolerance);
    ExpectColourNear(image, {3 * w / 4, 3 * h / 4}, Qt::white, tolerance);
}

// The picture as the bytes of a file of the format ("JPEG", "PNG", "BMP").
std::string Encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format, 95)) << format;
    return bytes.toStdString();
}

using page::ImageOf;

// A small MP3 file whose ID3v2.4 tag holds the picture as its front cover.
std::string Mp3WithCover(const std::string& picture) {
    std::string size;
    const std::string body = std::string(1, '\0') + "image/jpeg" + '\0' + '\3' + '\0' + picture;
    for (int shift : {21, 14, 7, 0}) {
        size += static_cast<char>((body.size() >> shift) & 0x7F);
    }
    return Mp3Builder()
        .Id3v2("APIC" + size + std::string(2, '\0') + body)
        .Frames(Mpeg1Layer3(), 3)
        .Bytes();
}

// A JPEG of one colour in a colour space of libjpeg's own choosing (greyscale, CMYK), written
// by libjpeg itself; progressive in the scans given, if any.
void WriteOneColourJpeg(const std::string& path, J_COLOR_SPACE space,
                        const std::vector<JSAMPLE>& pixel,
                        const std::vector<jpeg_scan_info>& scans = {}) {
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
    if (!scans.empty()) {
        info.scan_info = scans.data();
        info.num_scans = static_cast<int>(scans.size());
    }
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
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);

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
    const EnglishTexts english;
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
    const EnglishTexts english;
    TempDir dir;
    std::vector<unsigned char> buffer;
    std::string error;
    const std::string inMissingFolder = dir.File("missing/page.bmp");
    EXPECT_FALSE(page::WriteBmp(Quarters(), inMissingFolder, buffer, error));
    EXPECT_EQ(error.rfind("Cannot write the picture " + inMissingFolder + ": ", 0), 0u) << error;
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    EXPECT_FALSE(page::WriteBmp(QImage(), dir.File("empty.bmp"), buffer, error));
    EXPECT_NE(error.find("empty.bmp"), std::string::npos);
}

TEST(FilePictureLoaderTest, ReadsBmpJpegAndPngOfEveryColourKind) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(Quarters().save(QString::fromStdString(dir.File("cover.bmp")), "BMP"));
    ASSERT_TRUE(Quarters().save(QString::fromStdString(dir.File("cover.PNG")), "PNG"));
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
    {
        SCOPED_TRACE("png");
        ExpectQuarters(load("cover.PNG"), 0);
    }
    ExpectColourNear(load("grey.jpg"), {8, 8}, QColor(128, 128, 128), 2);
    ExpectColourNear(load("cmyk.jpg"), {8, 8}, Qt::red, 8);
}

TEST(FilePictureLoaderTest, UnreadablePictureIsReportedWithItsName) {
    const EnglishTexts english;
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
        {"text.png", "no picture at all", "not a picture"},
        {"cut.png", Encoded(Busy(), "PNG").substr(0, 2000), "not a picture"},
        {"missing.png", "", "No such file"},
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

// Pictures are held at the size the page draws them, so that a collection of large covers
// costs what the page shows of them. Both formats, every kind, and a file used as both.
TEST(FilePictureLoaderTest, LargePictureIsHeldAtItsDrawnSize) {
    TempDir dir;
    const QImage large = Quarters(QSize(3000, 2000));
    std::string error;
    ASSERT_TRUE(page::WriteJpeg(large, dir.File("large.jpg"), 95, error)) << error;
    ASSERT_TRUE(large.save(QString::fromStdString(dir.File("large.bmp")), "BMP"));
    ASSERT_TRUE(large.save(QString::fromStdString(dir.File("large.png")), "PNG"));
    const QSize page(page::kPageWidth, page::kPageHeight);
    for (const char* name : {"large.jpg", "large.bmp", "large.png"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.File(name);
        page::FilePictureLoader loader;
        const PictureRef cover = loader.LoadAs(path, album::PictureKind::Cover, error);
        ExpectQuarters(ImageOf(cover), 8, page::DrawnSize(album::PictureKind::Cover));
        const PictureRef background = loader.LoadAs(path, album::PictureKind::Background, error);
        ExpectQuarters(ImageOf(background), 8, page);
        EXPECT_NE(background, cover);
        // Held larger, the picture serves the cover too; without a kind it serves either.
        EXPECT_EQ(loader.LoadAs(path, album::PictureKind::Cover, error), background);
        ExpectQuarters(ImageOf(page::FilePictureLoader().Load(path, error)), 8, page);
    }
}

// The sizes the pictures are held at are those the page draws: the cover's box in every
// layout that shows it, and never a frame larger than the page.
TEST(FilePictureLoaderTest, DrawnSizesAreThePagesBoxes) {
    page::PageModel model;
    for (int layout = 1; layout <= 3; ++layout) {
        page::ApplyLayout(model, layout, {});
        EXPECT_EQ(model.Image1().geometry.size(), page::DrawnSize(album::PictureKind::Cover))
            << layout;
    }
    EXPECT_EQ(page::DrawnSize(album::PictureKind::Background),
              QSize(page::kPageWidth, page::kPageHeight));
}

// Loads a picture in a process that cannot take much more memory than it has already, and
// ends it with 0 when the picture is refused for the reason given: a refusal that comes only
// after memory was taken for the size a file claims ends it otherwise. (The address
// sanitizer reserves more memory than any limit would allow; there, only the reason counts.)
#if defined(__SANITIZE_ADDRESS__)
#define LUMORA_ADDRESS_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMORA_ADDRESS_SANITIZER
#endif
#endif

[[noreturn]] void LoadWithLittleMemory(const std::string& path, const std::string& reason) {
#ifndef LUMORA_ADDRESS_SANITIZER
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    statm >> pages;
    const auto most = static_cast<rlim_t>(pages * sysconf(_SC_PAGESIZE)) + (rlim_t{48} << 20);
    const rlimit limit{most, most};
    setrlimit(RLIMIT_AS, &limit);
#endif
    std::string error;
    const PictureRef picture = page::FilePictureLoader().Load(path, error);
    std::fputs(error.c_str(), stderr);
    std::_Exit(picture == nullptr && error.find(reason) != std::string::npos ? 0 : 1);
}

// A file whose header claims a size its data cannot fill, or more pixels than any picture
// may have, is refused from its header, before memory is taken for that size.
TEST(FilePictureLoaderTest, ImpossibleSizeIsRefusedBeforeDecoding) {
    const EnglishTexts english;
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // Qt's threads may hold locks at a fork
    TempDir dir;
    // A real JPEG of 16 x 16 whose frame header is made to claim another size.
    WriteOneColourJpeg(dir.File("small.jpg"), JCS_RGB, {10, 20, 30});
    const std::string small = ReadFileBytes(dir.File("small.jpg"));
    const std::size_t frame = small.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    const auto jpegOf = [&](unsigned width, unsigned height) {
        std::string bytes = small;
        bytes[frame + 5] = static_cast<char>(height >> 8);
        bytes[frame + 6] = static_cast<char>(height);
        bytes[frame + 7] = static_cast<char>(width >> 8);
        bytes[frame + 8] = static_cast<char>(width);
        return bytes;
    };
    // An 8-bit BMP of two colours, uncompressed or run-length coded, 632 bytes in all.
    const auto bmpOf = [](std::int32_t width, std::int32_t height, std::uint32_t compression) {
        std::string bytes(632, '\x01');
        const auto put = [&bytes](std::size_t at, std::uint32_t value, int size) {
            for (int i = 0; i < size; ++i) {
                bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
            }
        };
        bytes[0] = 'B';
        bytes[1] = 'M';
        put(2, 632, 4);
        put(6, 0, 4);
        put(10, 14 + 40 + 8, 4); // the pixels follow the palette
        put(14, 40, 4);
        put(18, static_cast<std::uint32_t>(width), 4);
        put(22, static_cast<std::uint32_t>(height), 4);
        put(26, 1, 2);
        put(28, 8, 2);
        put(30, compression, 4);
        std::fill_n(bytes.begin() + 34, 20, '\0'); // image size, resolution, colours
        put(46, 2, 4);                             // colours used
        put(54, 0x000000, 4);
        put(58, 0xFFFFFF, 4);
        bytes[630] = 0; // runs of one pixel each, then the end of the picture
        bytes[631] = 1;
        return bytes;
    };
    // A real PNG of 16 x 16 whose header is made to claim another size, its checksum made anew.
    const std::string smallPng = Encoded(Quarters(QSize(16, 16)), "PNG");
    const auto pngOf = [&](std::uint32_t width, std::uint32_t height) {
        std::string bytes = smallPng;
        for (int i = 0; i < 4; ++i) {
            bytes[16 + static_cast<std::size_t>(i)] = static_cast<char>(width >> (24 - 8 * i));
            bytes[20 + static_cast<std::size_t>(i)] = static_cast<char>(height >> (24 - 8 * i));
        }
        std::uint32_t crc = 0xFFFFFFFFu;
        for (std::size_t at = 12; at < 29; ++at) { // the chunk's type and data
            crc ^= static_cast<unsigned char>(bytes[at]);
            for (int bit = 0; bit < 8; ++bit) {
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
            }
        }
        crc ^= 0xFFFFFFFFu;
        for (int i = 0; i < 4; ++i) {
            bytes[29 + static_cast<std::size_t>(i)] = static_cast<char>(crc >> (24 - 8 * i));
        }
        return bytes;
    };
    ASSERT_LT(small.size(), 1000u);
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"claims.jpg", jpegOf(8000, 8000), "too short for a picture of 8000 x 8000"},
        {"claims.bmp", bmpOf(8000, 8000, 0), "too short for a picture of 8000 x 8000"},
        // Sizes below the cap that Qt's own decoder had, which it took memory for.
        {"top-down.bmp", bmpOf(5000, -5000, 0), "too short for a picture of 5000 x 5000"},
        {"runs.bmp", bmpOf(5000, 5000, 1), "too short for a picture of 5000 x 5000"},
        {"huge.jpg", jpegOf(8193, 8192), "too large (8193 x 8192)"},
        {"huge.bmp", bmpOf(8192, 8193, 1), "too large (8192 x 8193)"},
        {"claims.png", pngOf(5000, 5000), "too short for a picture of 5000 x 5000"},
        {"huge.png", pngOf(8193, 8192), "too large (8193 x 8192)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write(c.name, c.bytes);
        EXPECT_EXIT(LoadWithLittleMemory(path, c.reason), testing::ExitedWithCode(0), "");
    }
}

// A picture embedded in an MP3 file is known by its content and held at its drawn size; one
// that cannot be decoded names the file it is embedded in.
TEST(FilePictureLoaderTest, EmbeddedPicturesAreReadFromTheirBytes) {
    const EnglishTexts english;
    const QImage large = Quarters(QSize(3000, 2000));
    const std::string source = "/music/Album/01 Song.mp3";
    page::FilePictureLoader loader;
    std::string error;
    for (const char* format : {"JPEG", "PNG", "BMP"}) {
        SCOPED_TRACE(format);
        const PictureRef cover =
            loader.LoadBytes(Encoded(large, format), source, album::PictureKind::Cover, error);
        EXPECT_EQ(error, "");
        ExpectQuarters(ImageOf(cover), 8, page::DrawnSize(album::PictureKind::Cover));
    }
    const std::string jpeg = Encoded(Busy(), "JPEG");
    const std::string png = Encoded(Busy(), "PNG");
    const std::pair<const char*, std::string> damaged[] = {
        {"nothing", ""},
        {"no picture", "GIF89a and more"},
        {"a JPEG's start", jpeg.substr(0, 40)},
        {"a PNG's start", png.substr(0, 60)},
        {"a PNG cut short", png.substr(0, png.size() / 2)},
    };
    // A size claimed by a header that the bytes cannot fill.
    TempDir dir;
    WriteOneColourJpeg(dir.File("small.jpg"), JCS_RGB, {10, 20, 30});
    std::string claims = ReadFileBytes(dir.File("small.jpg"));
    const std::size_t frame = claims.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    claims[frame + 5] = claims[frame + 7] = static_cast<char>(5000 >> 8);
    claims[frame + 6] = claims[frame + 8] = static_cast<char>(5000 & 0xFF);
    EXPECT_EQ(loader.LoadBytes(claims, source, album::PictureKind::Cover, error), nullptr);
    EXPECT_NE(error.find("too short for a picture of 5000 x 5000"), std::string::npos) << error;
    for (const auto& [what, bytes] : damaged) {
        SCOPED_TRACE(what);
        EXPECT_EQ(loader.LoadBytes(bytes, source, album::PictureKind::Cover, error), nullptr);
        EXPECT_EQ(error.rfind("Cannot read the picture embedded in " + source + ": ", 0), 0u)
            << error;
    }
}

// A cover embedded in the titles' files is decoded when a page first draws it, from the page's
// worker threads at once and after the loader of the collection is gone; titles with the same
// picture share its pixels.
TEST(FilePictureLoaderTest, EmbeddedCoversAreDecodedWhenFirstDrawn) {
    TempDir dir;
    const std::string shop = Encoded(Quarters(QSize(600, 400)), "JPEG");
    fs::create_directories(dir.File("Album"));
    dir.Write("Album/01 One.mp3", Mp3WithCover(shop));
    dir.Write("Album/02 Two.mp3", Mp3WithCover(shop));
    dir.Write("Album/03 Three.mp3", Mp3WithCover(Encoded(Quarters(QSize(60, 40)), "PNG")));
    std::optional<AlbumList> albums;
    {
        page::FilePictureLoader loader;
        albums =
            album::LoadCollection(dir.File("Album"), loader, {}, album::CollectionRules::Today);
    }
    ASSERT_TRUE(albums);
    const std::vector<TrackRecord>& titles = albums->Tracks.at(0);
    ASSERT_EQ(titles.size(), 3u);
    std::vector<QImage> drawn(titles.size());
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        workers.emplace_back([&, i] { drawn[i] = ImageOf(titles[i].Cover); });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    ExpectQuarters(drawn[0], 12, page::DrawnSize(album::PictureKind::Cover));
    EXPECT_EQ(drawn[0].cacheKey(), drawn[1].cacheKey());
    ExpectQuarters(drawn[2], 0, QSize(60, 40));
}

// A PNG chosen for a picture's place is stored as its BMP, at full size.
TEST(FilePictureLoaderTest, PngIsWrittenAsBmp) {
    const EnglishTexts english;
    TempDir dir;
    ASSERT_TRUE(Quarters(QSize(300, 100)).save(QString::fromStdString(dir.File("a.png")), "PNG"));
    std::string error;
    ASSERT_TRUE(page::WritePngAsBmp(dir.File("a.png"), dir.File("album.bmp"), error)) << error;
    ExpectQuarters(page::ReadBmp(dir.File("album.bmp"), QSize(1000, 1000), error), 0,
                   QSize(300, 100));
    dir.Write("broken.png", "no picture");
    EXPECT_FALSE(page::WritePngAsBmp(dir.File("broken.png"), dir.File("other.bmp"), error));
    EXPECT_NE(error.find(dir.File("broken.png")), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(dir.File("other.bmp")));
}

// A progression of one coefficient at a time: 64 scans for a grey picture, 190 for colour.
std::vector<jpeg_scan_info> CoefficientByCoefficient(int components) {
    jpeg_scan_info dc{};
    dc.comps_in_scan = components;
    for (int c = 0; c < components; ++c) {
        dc.component_index[c] = c;
    }
    std::vector<jpeg_scan_info> scans = {dc};
    for (int c = 0; c < components; ++c) {
        for (int k = 1; k < DCTSIZE2; ++k) {
            jpeg_scan_info ac{};
            ac.comps_in_scan = 1;
            ac.component_index[0] = c;
            ac.Ss = k;
            ac.Se = k;
            scans.push_back(ac);
        }
    }
    return scans;
}

// Every scan of a progressive file costs a pass over the picture: a file of thousands of
// scans would take minutes, so more than real files have is refused.
TEST(FilePictureLoaderTest, ProgressiveFileWithTooManyScansIsRefused) {
    const EnglishTexts english;
    TempDir dir;
    const std::vector<jpeg_scan_info> grey = CoefficientByCoefficient(1);
    const std::vector<jpeg_scan_info> colour = CoefficientByCoefficient(3);
    ASSERT_EQ(grey.size(), 64u);
    ASSERT_EQ(colour.size(), 190u);
    WriteOneColourJpeg(dir.File("grey.jpg"), JCS_GRAYSCALE, {128}, grey);
    WriteOneColourJpeg(dir.File("colour.jpg"), JCS_RGB, {200, 100, 50}, colour);

    page::FilePictureLoader loader;
    std::string error;
    EXPECT_NE(loader.Load(dir.File("grey.jpg"), error), nullptr) << error;
    EXPECT_EQ(loader.Load(dir.File("colour.jpg"), error), nullptr);
    EXPECT_EQ(error, "Cannot read the picture " + dir.File("colour.jpg") +
                         ": the picture has more than 100 scans");
}

// A FIFO named as a picture would wait for a writer for ever; it is refused at once. The
// check runs in a child that an alarm ends, so that a reader that waits fails the test.
TEST(FilePictureLoaderTest, FifoIsRefusedAtOnce) {
    const EnglishTexts english;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    for (const char* name : {"fifo.jpg", "fifo.bmp"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.File(name);
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        EXPECT_EXIT(
            {
                alarm(5);
                std::string error;
                const PictureRef picture = page::FilePictureLoader().Load(path, error);
                std::_Exit(picture == nullptr && error == "Cannot read the picture " + path +
                                                              ": not a regular file"
                               ? 0
                               : 1);
            },
            testing::ExitedWithCode(0), "");
    }
}

// A picture may have a name as long as the file system allows; its temporary name while it
// is written is short whatever the target's.
TEST(PictureWritersTest, LongestNamesAreWritten) {
    TempDir dir;
    const std::string stem(249, 'n');
    std::string error;
    const std::string jpeg = dir.File(stem + ".jpg"); // 253 bytes
    ASSERT_TRUE(page::WriteJpeg(Quarters(), jpeg, 90, error)) << error;
    ExpectQuarters(page::ReadJpeg(jpeg, error), 12);

    std::vector<unsigned char> buffer;
    const std::string bmp = dir.File(stem + "n.bmp"); // 254 bytes
    ASSERT_TRUE(page::WriteBmp(Quarters(), bmp, buffer, error)) << error;
    ExpectQuarters(page::ReadBmp(bmp, QSize(100, 100), error), 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
}

} // namespace
