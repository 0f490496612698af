#include "gui/colours/ColorSwatch.h"

#include <QPainter>
#include <QPen>
#include <qdrawutil.h>

namespace {

constexpr int kFocusInset = 4; // inside the two-pixel border, clear of it

} // namespace

ColorSwatch::ColorSwatch(QWidget* parent)
    : QPushButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
}

void ColorSwatch::SetColour(const QColor& colour) {
    if (colour != colour_) {
        colour_ = colour;
        update();
    }
}

void ColorSwatch::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QBrush fill(colour_);
    qDrawWinButton(&painter, rect(), palette(), isDown(), &fill);
    if (hasFocus()) {
        // Black on light colours and white on dark ones, so the frame shows on every colour.
        QPen pen(colour_.lightness() > 127 ? Qt::black : Qt::white);
        pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(
            rect().adjusted(kFocusInset, kFocusInset, -kFocusInset - 1, -kFocusInset - 1));
    }
}
