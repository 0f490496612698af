/*
 * Assembles the raw bytes of one or more SANE frames into a 32-bit RGB picture. StartFrame checks
 * a frame's parameters and prepares the image, Append cuts the incoming bytes into lines, and
 * Picture returns the rows filled so far. Pieces may end anywhere in a line; the rest waits in
 * pending_. Separate red, green and blue frames are written over the same image one after another,
 * each touching only its own channel. Sizes are held to limits_ both before allocating and as
 * lines arrive.
 */
#include "page/scanner/ScanImageBuilder.h"

#include "page/scanner/ScannerText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace page {

namespace {

bool SingleChannel(SANE_Frame format) {
    return format == SANE_FRAME_RED || format == SANE_FRAME_GREEN || format == SANE_FRAME_BLUE;
}

// Sample number `index` of a line as 0 … 255. 16-bit samples are in the machine's byte order;
// their upper byte is kept.
int Sample(const unsigned char* line, int depth, int index) {
    switch (depth) {
    case 1:
        // The leftmost pixel is the highest bit: index 10 lies in byte 1, shifted right by 5.
        return ((line[index >> 3] >> (7 - (index & 7))) & 1) != 0 ? 255 : 0;
    case 8:
        return line[index];
    default: {
        std::uint16_t value = 0;
        // Copied rather than read through a pointer, as the line need not be aligned for 16-bit
        // access.
        std::memcpy(&value, line + 2 * static_cast<std::ptrdiff_t>(index), sizeof value);
        return value >> 8;
    }
    }
}

} // namespace

std::int64_t ScanImageBuilder::Limits::Lines(std::int64_t width) const {
    // The zero for an empty width also keeps the division from failing.
    return width <= 0 ? 0 : std::min<std::int64_t>(longSide, Pixels() / width);
}

bool ScanImageBuilder::StartFrame(const SANE_Parameters& parameters, QString* error) {
    const auto fail = [error](const QString& text) {
        if (error != nullptr) {
            *error = text;
        }
        return false;
    };
    const SANE_Frame format = parameters.format;
    if (format != SANE_FRAME_GRAY && format != SANE_FRAME_RGB && !SingleChannel(format)) {
        return fail(ScannerText("E516", {QString::number(static_cast<int>(format))}));
    }
    if (parameters.depth != 1 && parameters.depth != 8 && parameters.depth != 16) {
        return fail(ScannerText("E517", {QString::number(parameters.depth)}));
    }
    const int channels = format == SANE_FRAME_RGB ? 3 : 1;
    const std::int64_t width = parameters.pixels_per_line;
    // Bits rounded up to whole bytes: 10 RGB pixels of depth 1 are 30 bits and need 4 bytes. A
    // line may be longer than this, as some devices pad it, but not shorter, or Sample would read
    // past its end.
    const std::int64_t needed = (width * channels * parameters.depth + 7) / 8;
    // A height of -1 means unknown and is accepted; 0 and anything below -1 are refused.
    if (width <= 0 || parameters.bytes_per_line < needed || parameters.lines == 0 ||
        parameters.lines < -1) {
        return fail(ScannerText("E518", {QString::number(parameters.pixels_per_line),
                                         QString::number(parameters.lines),
                                         QString::number(parameters.bytes_per_line)}));
    }
    // Checked before anything is allocated: a frame of unknown height is held to its width
    // here and to the lines that fit that width as its data come.
    if (width > limits_.longSide || parameters.lines > limits_.Lines(width) ||
        parameters.bytes_per_line > limits_.LineBytes()) {
        return fail(ScannerText(
            "E519", {QString::number(parameters.pixels_per_line),
                     parameters.lines > 0 ? QString::number(parameters.lines) : QStringLiteral("?"),
                     QString::number(parameters.bytes_per_line), QString::number(limits_.shortSide),
                     QString::number(limits_.longSide)}));
    }

    // A red, green or blue frame adds its channel to the picture of the frames before it.
    const bool addsChannel = SingleChannel(format) && !image_.isNull() &&
                             SingleChannel(frame_.format) &&
                             image_.width() == parameters.pixels_per_line;
    // Replaced only now, because addsChannel above compares with the format of the frame before.
    frame_ = parameters;
    // Drops an unfinished line of the previous frame, which would otherwise shift all the data of
    // this one.
    pending_.clear();
    maxLines_ = static_cast<int>(limits_.Lines(width));
    // Both counters restart at the top for each frame, so a further colour frame is laid over the
    // same rows. rows_ is kept in that case and still covers the tallest frame.
    frameLines_ = 0;
    frameRows_ = 0;
    if (!addsChannel) {
        rows_ = 0;
        // With unknown height the image starts at 64 rows or fewer and grows in EnsureRows.
        const int height = parameters.lines > 0 ? parameters.lines : std::min(64, maxLines_);
        image_ = QImage(parameters.pixels_per_line, height, QImage::Format_RGB32);
        if (image_.isNull()) {
            return fail(ScannerText("E520"));
        }
        // Black matters for colour frames: channels not yet delivered stay 0, and the alpha byte
        // is set to opaque.
        image_.fill(Qt::black);
    }
    return true;
}

// With lines of 100 bytes, a piece of 250 stores two lines and keeps 50 bytes; a next piece of 30
// only raises that to 80, and the line is stored once 20 more arrive.
bool ScanImageBuilder::Append(const unsigned char* data, std::size_t length, QString* error) {
    const auto lineBytes = static_cast<std::size_t>(frame_.bytes_per_line);
    if (image_.isNull() || lineBytes == 0) {
        return true;
    }
    // Complete the line that the last piece began.
    if (!pending_.isEmpty()) {
        const std::size_t take =
            std::min(length, lineBytes - static_cast<std::size_t>(pending_.size()));
        pending_.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(take));
        data += take;
        length -= take;
        if (static_cast<std::size_t>(pending_.size()) < lineBytes) {
            return true;
        }
        if (!TakeLine(reinterpret_cast<const unsigned char*>(pending_.constData()), error)) {
            return false;
        }
        pending_.clear();
    }
    // Whole lines are taken straight from the caller's buffer, without passing through pending_.
    while (length >= lineBytes) {
        if (!TakeLine(data, error)) {
            return false;
        }
        data += lineBytes;
        length -= lineBytes;
    }
    if (length > 0) {
        pending_.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
    }
    return true;
}

QImage ScanImageBuilder::Picture() const {
    if (rows_ == 0) {
        return {};
    }
    // Rows that were allocated or announced but never filled are cut off. An incomplete last line
    // is not part of the picture.
    return rows_ < image_.height() ? image_.copy(0, 0, image_.width(), rows_) : image_;
}

bool ScanImageBuilder::TakeLine(const unsigned char* line, QString* error) {
    // Also the lines beyond those announced count: a scanner that never ends a frame is
    // refused as well.
    if (frameLines_ >= maxLines_) {
        if (error != nullptr) {
            *error = ScannerText(
                "E521", {QString::number(maxLines_), QString::number(frame_.pixels_per_line),
                         QString::number(limits_.shortSide), QString::number(limits_.longSide)});
        }
        return false;
    }
    // Counts every line received, while frameRows_ counts only those stored. Stored rows therefore
    // never exceed maxLines_, which EnsureRows relies on.
    ++frameLines_;
    StoreLine(line);
    return true;
}

void ScanImageBuilder::StoreLine(const unsigned char* line) {
    if (frame_.lines > 0 && frameRows_ >= frame_.lines) {
        return; // more lines than announced: the picture keeps its size
    }
    // Also needed with a known height: a later colour frame may be taller than the image the first
    // one created.
    EnsureRows(frameRows_ + 1);
    if (image_.height() <= frameRows_) {
        return; // out of memory while growing
    }
    auto* out = reinterpret_cast<QRgb*>(image_.scanLine(frameRows_));
    const int width = frame_.pixels_per_line;
    const int depth = frame_.depth;
    switch (frame_.format) {
    case SANE_FRAME_GRAY:
        for (int x = 0; x < width; ++x) {
            // In line art a set bit is black.
            const int value = depth == 1 ? 255 - Sample(line, 1, x) : Sample(line, depth, x);
            out[x] = qRgb(value, value, value);
        }
        break;
    case SANE_FRAME_RGB:
        for (int x = 0; x < width; ++x) {
            out[x] = qRgb(Sample(line, depth, 3 * x), Sample(line, depth, 3 * x + 1),
                          Sample(line, depth, 3 * x + 2));
        }
        break;
    default: {
        const int shift =
            frame_.format == SANE_FRAME_RED ? 16 : (frame_.format == SANE_FRAME_GREEN ? 8 : 0);
        // Clears just this frame's channel: for red the shift is 16 and the mask 0xff00ffff, so
        // green, blue and alpha survive.
        const QRgb keep = ~(QRgb{0xff} << shift);
        for (int x = 0; x < width; ++x) {
            out[x] = (out[x] & keep) | (static_cast<QRgb>(Sample(line, depth, x)) << shift);
        }
        break;
    }
    }
    ++frameRows_;
    // A colour frame shorter than those before it must not shorten the picture.
    rows_ = std::max(rows_, frameRows_);
}

void ScanImageBuilder::EnsureRows(int rows) {
    if (rows <= image_.height()) {
        return;
    }
    // Doubling keeps the copies few; the frame's limit caps the last step.
    QImage larger(image_.width(), std::min(maxLines_, std::max(rows, 2 * image_.height())),
                  QImage::Format_RGB32);
    // The old image stays in place; StoreLine notices that the height has not grown and drops the
    // line.
    if (larger.isNull()) {
        return;
    }
    larger.fill(Qt::black);
    for (int y = 0; y < image_.height(); ++y) {
        // Both images have the same width and format, so their rows are equally long.
        std::memcpy(larger.scanLine(y), image_.constScanLine(y),
                    static_cast<std::size_t>(image_.bytesPerLine()));
    }
    image_ = larger;
}

} // namespace page
