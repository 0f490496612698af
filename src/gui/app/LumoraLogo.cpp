/*
 * Paints a 200 x 160 pixmap from back to front, each shape covering what lies under it. Pen and
 * brush stay set from one shape to the next, so the order of the calls matters.
 */
#include "gui/app/LumoraLogo.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

QPixmap LumoraLogo() {
    QPixmap logo(200, 160);
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);

    // Cabinet and screen.
    painter.setPen(QPen(QColor(40, 40, 48), 4));
    painter.setBrush(QColor(70, 70, 84));
    painter.drawRoundedRect(QRectF(10, 10, 180, 120), 14, 14);
    // Runs from y 20 to 120, just beyond the screen's 22 to 118.
    QLinearGradient glow(0, 20, 0, 120);
    glow.setColorAt(0, QColor(20, 60, 160));
    glow.setColorAt(1, QColor(10, 20, 60));
    painter.setBrush(glow);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(24, 22, 152, 96), 10, 10);

    // Stand.
    painter.setBrush(QColor(40, 40, 48));
    painter.drawRect(QRectF(90, 130, 20, 14));
    painter.drawRoundedRect(QRectF(60, 142, 80, 10), 4, 4);

    // A note on the screen.
    painter.setBrush(QColor(255, 210, 60));
    painter.drawEllipse(QRectF(72, 82, 24, 18));
    painter.drawEllipse(QRectF(112, 74, 24, 18));
    // The stems and the beam are lines, which need a pen again after the shapes without outline.
    painter.setPen(QPen(QColor(255, 210, 60), 5));
    painter.drawLine(QPointF(94, 90), QPointF(94, 40));
    painter.drawLine(QPointF(134, 82), QPointF(134, 32));
    painter.drawLine(QPointF(94, 42), QPointF(134, 34));
    return logo;
}
