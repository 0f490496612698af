#pragma once

#include "core/album/AlbumPictures.h"
#include "core/album/Picture.h"

#include <QDateTime>
#include <QImage>
#include <QSize>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace page {

// A decoded picture of the page, 32-bit RGB. Pictures read from files are held at no more
// than the size at which the page draws them, which the page stretches to the picture's box.
class ImagePicture : public Picture {
public:
    explicit ImagePicture(QImage picture)
        : image(std::move(picture)) {}

    QImage image;
};

// The pixels of a picture the page draws: those of an ImagePicture, decoding a picture that
// is decoded when first drawn; a null image for no picture or one that cannot be decoded.
// Safe to call from several threads at once.
QImage ImageOf(const PictureRef& picture);

// The most pixels a picture file may have, whatever its format: 8192 x 8192 (67 megapixels),
// more than the photographs of nearly every camera. A file beyond it is refused before it is
// decoded.
inline constexpr std::int64_t kMostPicturePixels = std::int64_t{8192} * 8192;

// The largest size at which the page draws a picture of the kind: the cover's box, which is
// the same in every layout, and the page itself for a background, whose frame never reaches
// past the page.
QSize DrawnSize(album::PictureKind kind);

// A decoded picture as 32-bit RGB at no more than `largest` in either direction; a larger one
// is scaled down smoothly.
QImage HeldAt(const QImage& image, QSize largest);

// A PNG file (or any picture Qt reads by itself) as 32-bit RGB, at no more than `largest` in
// either direction. A null image and "Cannot read the picture <path>: <reason>" when the file
// is missing, is no regular file, is no picture or is damaged, or has more pixels than any
// picture may have (found from its header, before it is decoded).
QImage ReadPng(const std::string& path, QSize largest, std::string& error);

// The PNG file `from`, at its full size, written as the BMP file `to` (which appears only when
// complete). False with the message when it cannot be read or written.
bool WritePngAsBmp(const std::string& from, const std::string& to, std::string& error);

// A picture held in memory, embedded in the MP3 file `source`: JPEG, PNG or BMP, known by its
// content. The same limits and size as for a file; "Cannot read the picture embedded in
// <source>: <reason>" when it cannot be decoded.
QImage ReadPictureBytes(const std::string& bytes, const std::string& source, QSize largest,
                        std::string& error);

// Reads BMP, JPEG and PNG pictures, the format chosen by the file's extension regardless of
// case: ".jpg" and ".jpeg" through libjpeg, ".png" through Qt, everything else as BMP; and
// pictures embedded in MP3 files. Each picture is held at no more than the size the page draws
// it at. A file is decoded once for as long as a track holds its picture and the file stays
// unchanged.
class FilePictureLoader : public PictureLoader {
public:
    // The picture at no more than the page's size, which serves either kind; or nullptr and
    // "Cannot read the picture <path>: <reason>".
    PictureRef Load(const std::string& path, std::string& error) override;
    // The same at no more than the size the page draws a picture of the kind at. A file that
    // is held larger already (a background also used as a cover) is shared, not read again.
    PictureRef LoadAs(const std::string& path, album::PictureKind kind,
                      std::string& error) override;
    // An embedded picture, at no more than the size the page draws the kind at.
    static PictureRef LoadBytes(const std::string& bytes, const std::string& source,
                                album::PictureKind kind, std::string& error);
    // LoadBytes, which needs no loader.
    album::BytesDecoder EmbeddedDecoder() const override;

private:
    PictureRef LoadAt(const std::string& path, QSize largest, std::string& error);

    struct Cached {
        QDateTime modified;
        qint64 size = 0;
        QSize largest; // the size the picture was decoded for
        std::weak_ptr<const Picture> picture;
    };

    std::map<std::string, Cached> cache_;
};

} // namespace page
