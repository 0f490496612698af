#pragma once

#include "core/io/AtomicFile.h"

#include <QImage>
#include <QSize>

#include <string>
#include <vector>

// BMP files: the page as an uncompressed 24-bit BMP, the picture the logo tool reads, and BMP
// covers and backgrounds.
namespace page {

// The picture of a BMP file as 32-bit RGB, at no more than `largest` in either direction (a
// larger one is scaled down smoothly; its proportions are not kept, as the page stretches
// every picture to its box anyway). A null image and "Cannot read the picture <path>:
// <reason>" when the file is missing, is no regular file, is no BMP or is damaged, has more
// pixels than any picture may have, or is too short for the size its header claims; the last
// two are found from the header, before anything is decoded.
QImage ReadBmp(const std::string& path, QSize largest, std::string& error);

// Writes the picture as a bottom-up 24-bit BMP with a 40-byte header, its resolution taken
// from the picture, byte for byte what Qt's own BMP writer makes of a 32-bit RGB picture. The
// file is made in `buffer` (kept by the caller from one picture to the next) and written at
// once; it appears only when it is complete (and, unless the caller flushes a batch of files
// later, on its device). False and "Cannot write the picture <path>: <reason>" when it cannot
// be written.
bool WriteBmp(const QImage& image, const std::string& path, std::vector<unsigned char>& buffer,
              std::string& error, io::AtomicFile::Flush flush = io::AtomicFile::Flush::EachFile);

} // namespace page
