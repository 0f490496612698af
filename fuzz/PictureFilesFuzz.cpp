// A cover or background picture as the program decodes it, through FilePictureLoader: the
// file's name ends in LUMORA_FUZZ_PICTURE_NAME's extension, ".jpg" for libjpeg, ".bmp" for Qt.
// Whatever the file holds, the picture is held at no more than the size the page draws it.

#include "FuzzFile.h"

#include "page/PageModel.h"
#include "page/PictureFiles.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

namespace {

void CheckPicture(const PictureRef& picture, const std::string& error, QSize largest) {
    fuzz::Check((picture == nullptr) != error.empty(), "a picture or a reason, never both");
    if (picture != nullptr) {
        const auto* image = dynamic_cast<const page::ImagePicture*>(picture.get());
        fuzz::Check(image != nullptr && !image->image.isNull() &&
                        image->image.format() == QImage::Format_RGB32,
                    "a decoded picture is 32-bit RGB");
        fuzz::Check(image != nullptr && image->image.width() <= largest.width() &&
                        image->image.height() <= largest.height(),
                    "a picture is held at no more than its drawn size");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::Folder().Write(LUMORA_FUZZ_PICTURE_NAME, data, size);
    std::string error;
    const PictureRef picture = page::FilePictureLoader().Load(path, error);
    CheckPicture(picture, error, QSize(page::kPageWidth, page::kPageHeight));
    const PictureRef cover =
        page::FilePictureLoader().LoadAs(path, album::PictureKind::Cover, error);
    CheckPicture(cover, error, page::DrawnSize(album::PictureKind::Cover));
    return 0;
}
