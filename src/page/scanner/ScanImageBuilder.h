#pragma once

#include <sane/sane.h>

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace page {

// Turns the frames a scanner sends into one 32-bit RGB picture. Every frame kind is read:
// grey and RGB with 1, 8 or 16 bits per sample, and the single red, green and blue frames of
// three-pass scanners, which fill their channel of the same picture. Data may come in pieces
// of any size; a frame of unknown height (hand scanners) grows the picture line by line.
//
// The picture is held whole in memory, so a frame may be no larger than a page: what a
// scanner announces, or keeps sending for a frame of unknown height, is refused beyond it.
class ScanImageBuilder {
public:
    // The largest page, either way round: no side longer than longSide, no more pixels than
    // shortSide × longSide, and no line longer than the longest line of 48-bit colour.
    struct Limits {
        // A4 (210 × 297 mm) at 600 dpi: about 139 MB as the picture, 209 MB of 48-bit colour
        // from the scanner.
        int shortSide = 4961;
        int longSide = 7016;

        std::int64_t Pixels() const { return std::int64_t{shortSide} * longSide; }
        std::int64_t LineBytes() const { return std::int64_t{longSide} * 6; }
        // The most lines a frame of this width may have.
        std::int64_t Lines(std::int64_t width) const;
    };

    ScanImageBuilder() = default;
    explicit ScanImageBuilder(const Limits& limits)
        : limits_(limits) {}

    // Starts a frame with the parameters the scanner gave after it started; false (and the
    // reason in *error) when the parameters describe nothing this builder can read or a frame
    // larger than the limits.
    bool StartFrame(const SANE_Parameters& parameters, QString* error);
    // Adds the frame's next data; false (and the reason in *error) when its lines go beyond
    // the limits. The frame is refused then: the scan must end.
    bool Append(const unsigned char* data, std::size_t length, QString* error);
    // The picture so far; null before the first complete line.
    QImage Picture() const;

private:
    bool TakeLine(const unsigned char* line, QString* error);
    void StoreLine(const unsigned char* line);
    void EnsureRows(int rows);

    Limits limits_;
    SANE_Parameters frame_{};
    QByteArray pending_; // the incomplete line of the last piece
    QImage image_;
    int maxLines_ = 0;   // lines the current frame may send
    int frameLines_ = 0; // lines of the current frame received so far
    int frameRows_ = 0;  // lines of the current frame stored so far
    int rows_ = 0;       // lines of the picture stored by any frame
};

} // namespace page
