#include "page/PageRenderer.h"

#include <QFontMetricsF>
#include <QPainter>

namespace page {

namespace {

void PaintPicture(QPainter& painter, const PageElement& element) {
    const QRect box = element.Box();
    if (!element.image.isNull()) {
        painter.drawImage(box, element.image);
    } else if (element.colour.isValid()) {
        painter.fillRect(box, element.colour);
    }
}

// Labels are transparent: only the text is drawn, from the top-left of the box (or centred
// or right-aligned in it), and nothing outside the box.
void PaintLabel(QPainter& painter, const PageElement& element) {
    if (element.text.isEmpty()) {
        return;
    }
    const QRect box = element.Box();
    const QFont font = element.Font();
    const QFontMetricsF metrics(font);
    qreal x = box.left();
    if (element.alignment & (Qt::AlignRight | Qt::AlignHCenter)) {
        const qreal room = box.width() - metrics.horizontalAdvance(element.text);
        x += (element.alignment & Qt::AlignRight) ? room : room / 2;
    }
    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
    painter.setFont(font);
    painter.setPen(element.colour);
    // A plain text run: "&" is drawn as it is.
    painter.drawText(QPointF(x, box.top() + metrics.ascent()), element.text);
    painter.restore();
}

} // namespace

void PaintPage(QPainter& painter, const PageModel& model) {
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(QRect(0, 0, kPageWidth, kPageHeight), model.OverscanColour());
    for (const PageElement& element : model.Elements()) {
        if (!element.visible) {
            continue;
        }
        switch (element.kind) {
        case ElementKind::Rectangle:
            painter.fillRect(element.Box(), element.colour);
            break;
        case ElementKind::Picture:
            PaintPicture(painter, element);
            break;
        case ElementKind::Label:
            PaintLabel(painter, element);
            break;
        }
    }
    painter.restore();
}

QImage RenderPage(const PageModel& model) {
    QImage image;
    RenderPage(model, image);
    return image;
}

// The page paints every pixel (it starts with the overscan colour), so a reused picture keeps
// nothing of the page before.
void RenderPage(const PageModel& model, QImage& image) {
    if (image.width() != kPageWidth || image.height() != kPageHeight ||
        image.format() != QImage::Format_RGB32 || !image.isDetached()) {
        image = QImage(kPageWidth, kPageHeight, QImage::Format_RGB32);
    }
    QPainter painter(&image);
    PaintPage(painter, model);
    painter.end();
}

void RenderPageInto(const PageModel& model, QImage& picture, QSize size, QRect page) {
    if (picture.size() != size || picture.format() != QImage::Format_RGB32 ||
        !picture.isDetached()) {
        picture = QImage(size, QImage::Format_RGB32);
    }
    QPainter painter(&picture);
    painter.fillRect(QRect(QPoint(0, 0), size), model.OverscanColour());
    painter.translate(page.left(), page.top());
    // Both ways as the television stretches the page's 12:11 pixels to 4:3.
    painter.scale(static_cast<qreal>(page.width()) / kPageWidth,
                  static_cast<qreal>(page.height()) / kPageHeight);
    PaintPage(painter, model);
    painter.end();
}

} // namespace page
