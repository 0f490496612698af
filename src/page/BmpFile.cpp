#include "page/BmpFile.h"

#include "core/text/Utf8Path.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace page {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kHeadersSize = kFileHeaderSize + kInfoHeaderSize;

void Put16(unsigned char* at, std::uint32_t value) {
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}

void Put32(unsigned char* at, std::uint32_t value) {
    Put16(at, value);
    Put16(at + 2, value >> 16);
}

std::string WriteFailure(const std::string& path, const std::string& reason) {
    return "Cannot write the picture " + path + ": " + reason;
}

} // namespace

bool WriteBmp(const QImage& image, const std::string& path, std::vector<unsigned char>& buffer,
              std::string& error) {
    error.clear();
    if (image.isNull()) {
        error = WriteFailure(path, "the picture is empty");
        return false;
    }
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const auto width = static_cast<std::size_t>(rgb.width());
    const auto height = static_cast<std::size_t>(rgb.height());
    const std::size_t stride = (width * 3 + 3) / 4 * 4; // rows are padded to 4 bytes
    const std::size_t size = kHeadersSize + stride * height;
    buffer.resize(size);
    unsigned char* const file = buffer.data();

    std::memset(file, 0, kHeadersSize);
    file[0] = 'B';
    file[1] = 'M';
    Put32(file + 2, static_cast<std::uint32_t>(size));
    Put32(file + 10, kHeadersSize);
    unsigned char* const info = file + kFileHeaderSize;
    Put32(info, kInfoHeaderSize);
    Put32(info + 4, static_cast<std::uint32_t>(width));
    Put32(info + 8, static_cast<std::uint32_t>(height)); // positive: the bottom row first
    Put16(info + 12, 1);                                 // planes
    Put16(info + 14, 24);                                // bits per pixel
    Put32(info + 20, static_cast<std::uint32_t>(stride * height));
    Put32(info + 24, static_cast<std::uint32_t>(rgb.dotsPerMeterX()));
    Put32(info + 28, static_cast<std::uint32_t>(rgb.dotsPerMeterY()));

    for (std::size_t y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(static_cast<int>(y)));
        unsigned char* out = file + kHeadersSize + stride * (height - 1 - y);
        unsigned char* const rowEnd = out + stride;
        for (std::size_t x = 0; x < width; ++x, out += 3) {
            const QRgb pixel = in[x];
            out[0] = static_cast<unsigned char>(qBlue(pixel));
            out[1] = static_cast<unsigned char>(qGreen(pixel));
            out[2] = static_cast<unsigned char>(qRed(pixel));
        }
        std::memset(out, 0, static_cast<std::size_t>(rowEnd - out));
    }

    errno = 0;
    std::FILE* out = std::fopen(text::PathFromUtf8(path).c_str(), "wb");
    if (out == nullptr) {
        error = WriteFailure(path, std::strerror(errno != 0 ? errno : EIO));
        return false;
    }
    std::setvbuf(out, nullptr, _IONBF, 0); // one write of the whole file
    errno = 0;
    const bool written = std::fwrite(file, 1, size, out) == size;
    const int writeError = errno;
    errno = 0;
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) {
        const int reason = !written ? writeError : errno;
        error = WriteFailure(path, std::strerror(reason != 0 ? reason : EIO));
        return false;
    }
    return true;
}

} // namespace page
