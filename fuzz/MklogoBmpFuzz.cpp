// mklogo's BMP reader: the headers checked, the rows read a band at a time and converted.

#include "FuzzFile.h"

#include "picturetools/BmpReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0; // an in-memory file needs a byte; an empty one is "not a BMP file" anyway
    }
    std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (file == nullptr) {
        return 0;
    }
    std::vector<unsigned char> picture;
    const std::string error = mklogo::ReadBmp(file, size, picture);
    std::fclose(file);
    fuzz::Check(!error.empty() || picture.size() == mklogo::kPictureSize,
                "a BMP that was read gives the whole picture");
    return 0;
}
