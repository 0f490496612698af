#pragma once

#include <QImage>

#include <string>

// JPEG files through libjpeg.
namespace page {

// The picture as 32-bit RGB; colour, greyscale and CMYK files are read. A null image and
// "Cannot read the picture <path>: <reason>" when the file is missing, is no JPEG, or is
// damaged or cut short.
QImage ReadJpeg(const std::string& path, std::string& error);

// Writes a baseline RGB JPEG of a quality of 1 ... 100 (other values are brought into that
// range). The file appears only when it is complete; false and "Cannot write the picture
// <path>: <reason>" when it cannot be written.
bool WriteJpeg(const QImage& image, const std::string& path, int quality, std::string& error);

} // namespace page
