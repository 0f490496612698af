#include "page/PictureFiles.h"

#include "page/BmpFile.h"
#include "page/JpegFile.h"
#include "page/PageModel.h"

#include <QFileInfo>

#include <algorithm>

namespace page {

namespace {

// The cover's box in the page, in every layout.
constexpr QSize kCoverSize(200, 200);

} // namespace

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

PictureRef FilePictureLoader::Load(const std::string& path, std::string& error) {
    return LoadAt(path, QSize(kPageWidth, kPageHeight), error);
}

PictureRef FilePictureLoader::LoadAs(const std::string& path, album::PictureKind kind,
                                     std::string& error) {
    return LoadAt(path, DrawnSize(kind), error);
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

    QImage image =
        album::IsJpegName(path) ? ReadJpeg(path, largest, error) : ReadBmp(path, largest, error);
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
