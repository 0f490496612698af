#pragma once

#include "core/album/Picture.h"

#include <QDateTime>
#include <QImage>

#include <map>
#include <memory>
#include <string>
#include <utility>

namespace page {

// A decoded picture of the page, 32-bit RGB.
class ImagePicture : public Picture {
public:
    explicit ImagePicture(QImage picture)
        : image(std::move(picture)) {}

    QImage image;
};

// Reads BMP and JPEG pictures, the kind chosen by the file's extension regardless of case:
// ".jpg" and ".jpeg" through libjpeg, everything else through Qt. A file is decoded once for
// as long as a track holds its picture and the file stays unchanged.
class FilePictureLoader : public PictureLoader {
public:
    // The picture, or nullptr and "Cannot read the picture <path>: <reason>".
    PictureRef Load(const std::string& path, std::string& error) override;

private:
    struct Cached {
        QDateTime modified;
        qint64 size = 0;
        std::weak_ptr<const Picture> picture;
    };

    std::map<std::string, Cached> cache_;
};

} // namespace page
