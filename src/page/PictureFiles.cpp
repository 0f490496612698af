#include "page/PictureFiles.h"

#include "core/i18n/Texts.h"
#include "core/io/RegularFile.h"
#include "page/BmpFile.h"
#include "page/JpegFile.h"
#include "page/PageModel.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <climits>
#include <vector>

namespace page {

namespace {

// The cover's box in the page, in every layout.
constexpr QSize kCoverSize(200, 200);

constexpr std::int64_t kMostDeflateRatio = 1032;

// Reads the picture from the device with Qt, the size checked before anything is decoded.
// Where the format can decode at a reduced size (JPEG), it does so. Empty with the reason
// when it cannot be read.
QImage ReadWithQt(QIODevice& device, const QByteArray& format, QSize largest, std::string& reason) {
    QImageReader reader(&device, format);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        reason = i18n::Text("E2202");
        return {};
    }
    const std::vector<std::string> sizeText = {std::to_string(size.width()),
                                               std::to_string(size.height())};
    if (std::int64_t{size.width()} * size.height() > kMostPicturePixels) {
        reason = i18n::Text("E309", sizeText);
        return {};
    }
    // A PNG's rows hold at least a bit per pixel and a byte each, and deflate shrinks data
    // by 1032 to 1 at most; a JPEG spends at least a bit on every 8 x 8 block. A shorter file
    // claims a size it cannot fill.
    const std::int64_t leastRows = std::int64_t{size.height()} * (1 + (size.width() + 7) / 8);
    const std::int64_t least = reader.format() == "png" ? leastRows / kMostDeflateRatio
                               : reader.format() == "jpeg"
                                   ? std::int64_t{size.width()} * size.height() / 512
                                   : 0;
    if (device.size() < least) {
        reason = i18n::Text("E310", sizeText);
        return {};
    }
    const QSize held(std::min(size.width(), largest.width()),
                     std::min(size.height(), largest.height()));
    if (held != size && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        reader.setScaledSize(held);
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        reason = i18n::Text("E2202");
        return {};
    }
    return HeldAt(image, largest);
}

// The format Qt is to read the bytes as, known by their first bytes; empty for none of
// those a cover is kept in.
QByteArray FormatOf(const std::string& bytes) {
    if (bytes.compare(0, 3, "\xFF\xD8\xFF") == 0) {
        return "jpeg";
    }
    if (bytes.compare(0, 8, "\x89PNG\r\n\x1A\n") == 0) {
        return "png";
    }
    if (bytes.compare(0, 2, "BM") == 0) {
        return "bmp";
    }
    return {};
}

} // namespace

QImage ReadPng(const std::string& path, QSize largest, std::string& error) {
    error.clear();
    QFile file;
    std::string reason;
    QImage image;
    if (io::OpenRegular(file, path, reason)) {
        image = ReadWithQt(file, QByteArray(), largest, reason);
    }
    if (image.isNull()) {
        error = i18n::Text("E307", {path, reason});
    }
    return image;
}

bool WritePngAsBmp(const std::string& from, const std::string& to, std::string& error) {
    const QImage image = ReadPng(from, QSize(INT_MAX, INT_MAX), error);
    std::vector<unsigned char> buffer;
    return !image.isNull() && WriteBmp(image, to, buffer, error);
}

QImage ReadPictureBytes(const std::string& bytes, const std::string& source, QSize largest,
                        std::string& error) {
    error.clear();
    const QByteArray format = FormatOf(bytes);
    std::string reason = i18n::Text("E2202");
    QImage image;
    if (format == "jpeg") {
        // The program's own JPEG reader: it refuses cut-off data and endless progressive scans.
        image = ReadJpegBytes(bytes, largest, reason);
    } else if (!format.isEmpty()) {
        QByteArray data =
            QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        image = ReadWithQt(buffer, format, largest, reason);
    }
    if (image.isNull()) {
        error = i18n::Text("E2201", {source, reason});
    }
    return image;
}

QSize DrawnSize(album::PictureKind kind) {
    return kind == album::PictureKind::Cover ? kCoverSize : QSize(kPageWidth, kPageHeight);
}

QImage HeldAt(const QImage& image, QSize largest) {
    // Converted first, so that a picture with transparency loses it as it always did rather
    // than being blended while it is scaled.
    QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const QSize held(std::min(rgb.width(), largest.width()),
                     std::min(rgb.height(), largest.height()));
    if (held != rgb.size()) {
        rgb = rgb.scaled(held, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                  .convertToFormat(QImage::Format_RGB32);
    }
    return rgb;
}

QImage ImageOf(const PictureRef& picture) {
    const auto* image =
        dynamic_cast<const ImagePicture*>(picture != nullptr ? picture->Decoded() : nullptr);
    return image != nullptr ? image->image : QImage();
}

PictureRef FilePictureLoader::Load(const std::string& path, std::string& error) {
    return LoadAt(path, QSize(kPageWidth, kPageHeight), error);
}

PictureRef FilePictureLoader::LoadAs(const std::string& path, album::PictureKind kind,
                                     std::string& error) {
    return LoadAt(path, DrawnSize(kind), error);
}

PictureRef FilePictureLoader::LoadBytes(const std::string& bytes, const std::string& source,
                                        album::PictureKind kind, std::string& error) {
    QImage image = ReadPictureBytes(bytes, source, DrawnSize(kind), error);
    if (image.isNull()) {
        return nullptr;
    }
    return std::make_shared<const ImagePicture>(std::move(image));
}

album::BytesDecoder FilePictureLoader::EmbeddedDecoder() const {
    return &FilePictureLoader::LoadBytes;
}

PictureRef FilePictureLoader::LoadAt(const std::string& path, QSize largest, std::string& error) {
    error.clear();
    const QString name = QString::fromStdString(path);
    const QFileInfo file(name);
    const QDateTime modified = file.lastModified();
    const qint64 size = file.size();

    // The same file, unchanged since it was decoded at this size or a larger one, while some
    // track still shows it.
    auto found = cache_.find(path);
    if (found != cache_.end() && found->second.modified == modified && found->second.size == size &&
        found->second.largest.width() >= largest.width() &&
        found->second.largest.height() >= largest.height()) {
        if (PictureRef picture = found->second.picture.lock()) {
            return picture;
        }
    }

    QImage image = album::IsJpegName(path)  ? ReadJpeg(path, largest, error)
                   : album::IsPngName(path) ? ReadPng(path, largest, error)
                                            : ReadBmp(path, largest, error);
    if (image.isNull()) {
        if (found != cache_.end()) {
            cache_.erase(found);
        }
        return nullptr;
    }
    auto picture = std::make_shared<const ImagePicture>(std::move(image));
    cache_[path] = Cached{modified, size, largest, picture};
    return picture;
}

} // namespace page
