#include "page/PictureFiles.h"

#include "page/JpegFile.h"

#include <QFileInfo>
#include <QImageReader>

namespace page {

namespace {

bool IsJpegName(const QString& path) {
    const QString suffix = QFileInfo(path).suffix();
    return suffix.compare(QStringLiteral("jpg"), Qt::CaseInsensitive) == 0 ||
           suffix.compare(QStringLiteral("jpeg"), Qt::CaseInsensitive) == 0;
}

QImage ReadOther(const std::string& path, std::string& error) {
    QImageReader reader(QString::fromStdString(path));
    QImage image = reader.read();
    if (image.isNull()) {
        error = "Cannot read the picture " + path + ": " + reader.errorString().toStdString();
        return QImage();
    }
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

PictureRef FilePictureLoader::Load(const std::string& path, std::string& error) {
    error.clear();
    const QString name = QString::fromStdString(path);
    const QFileInfo file(name);
    const QDateTime modified = file.lastModified();
    const qint64 size = file.size();

    // The same file, unchanged since it was decoded, while some track still shows it.
    auto found = cache_.find(path);
    if (found != cache_.end() && found->second.modified == modified && found->second.size == size) {
        if (PictureRef picture = found->second.picture.lock()) {
            return picture;
        }
    }

    QImage image = IsJpegName(name) ? ReadJpeg(path, error) : ReadOther(path, error);
    if (image.isNull()) {
        if (found != cache_.end()) {
            cache_.erase(found);
        }
        return nullptr;
    }
    auto picture = std::make_shared<const ImagePicture>(std::move(image));
    cache_[path] = Cached{modified, size, picture};
    return picture;
}

} // namespace page
