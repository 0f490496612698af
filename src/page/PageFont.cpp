#include "page/PageFont.h"

namespace page {

int PointsToPixels(int points) {
    // Rounded to the nearest pixel.
    return (points * kPageDpi + 36) / 72;
}

QFont PageFont(int pixelSize, bool bold) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

} // namespace page
