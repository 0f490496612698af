#pragma once

#include "core/io/AtomicFile.h"

#include <QImage>
#include <QSize>

#include <string>

// JPEG files through libjpeg.
namespace page {

// The picture as 32-bit RGB; colour, greyscale and CMYK files are read. A null image and
// "Cannot read the picture <path>: <reason>" when the file is missing, is no regular file, is
// no JPEG, is damaged or cut short, has more pixels than any picture may have, is far too
// short for the size its header claims, or has more progressive scans than real files have.
QImage ReadJpeg(const std::string& path, std::string& error);

// The same, at no more than `largest` in either direction: a larger picture is decoded at the
// smallest of libjpeg's reduced sizes (1/8 ... 8/8) that still covers `largest`, then scaled
// down smoothly to it. The picture's proportions are not kept, as the page stretches every
// picture to its box anyway.
QImage ReadJpeg(const std::string& path, QSize largest, std::string& error);
// The same for a JPEG held in memory (a picture embedded in a tag); a failure gives only the
// reason, for the caller to name its source.
QImage ReadJpegBytes(const std::string& bytes, QSize largest, std::string& reason);

// Writes a baseline RGB JPEG of a quality of 1 ... 100 (other values are brought into that
// range). The file appears only when it is complete (and, unless the caller flushes a batch
// of files later, on its device); false and "Cannot write the picture <path>: <reason>" when
// it cannot be written.
bool WriteJpeg(const QImage& image, const std::string& path, int quality, std::string& error,
               io::AtomicFile::Flush flush = io::AtomicFile::Flush::EachFile);

} // namespace page
