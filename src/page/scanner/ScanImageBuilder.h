#pragma once

#include <sane/sane.h>

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstddef>

namespace page {

// Turns the frames a scanner sends into one 32-bit RGB picture. Every frame kind is read:
// grey and RGB with 1, 8 or 16 bits per sample, and the single red, green and blue frames of
// three-pass scanners, which fill their channel of the same picture. Data may come in pieces
// of any size; a frame of unknown height (hand scanners) grows the picture line by line.
class ScanImageBuilder {
public:
    // Starts a frame with the parameters the scanner gave after it started; false (and the
    // reason in *error) when the parameters describe nothing this builder can read.
    bool StartFrame(const SANE_Parameters& parameters, QString* error);
    void Append(const unsigned char* data, std::size_t length);
    // The picture so far; null before the first complete line.
    QImage Picture() const;

private:
    void StoreLine(const unsigned char* line);
    void EnsureRows(int rows);

    SANE_Parameters frame_{};
    QByteArray pending_; // the incomplete line of the last piece
    QImage image_;
    int frameRows_ = 0; // lines of the current frame stored so far
    int rows_ = 0;      // lines of the picture stored by any frame
};

} // namespace page
