// A cover or background picture as the program decodes it, through FilePictureLoader: the
// file's name ends in LUMORA_FUZZ_PICTURE_NAME's extension, ".jpg" for libjpeg, ".bmp" for Qt.

#include "FuzzFile.h"

#include "page/PictureFiles.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::Folder().Write(LUMORA_FUZZ_PICTURE_NAME, data, size);
    page::FilePictureLoader loader;
    std::string error;
    const PictureRef picture = loader.Load(path, error);
    fuzz::Check((picture == nullptr) != error.empty(), "a picture or a reason, never both");
    if (picture != nullptr) {
        const auto* image = dynamic_cast<const page::ImagePicture*>(picture.get());
        fuzz::Check(image != nullptr && !image->image.isNull() &&
                        image->image.format() == QImage::Format_RGB32,
                    "a decoded picture is 32-bit RGB");
    }
    return 0;
}
