/*
 * Draws the page model at the current scale and turns mouse, wheel and drop events into signals in
 * page terms. Pointer positions go through PagePoint, which undoes the scale, before the model is
 * asked for a row or an element. The widget holds the model by reference and only reads it, so the
 * model has to outlive the widget, and whoever changes the model has to call update().
 */
#include "gui/app/PageWidget.h"

#include "core/app/DroppedFile.h"
#include "page/PageModel.h"
#include "page/PageRenderer.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QWheelEvent>

#include <cmath>

namespace {

// One notch of a common mouse wheel, in eighths of a degree.
constexpr int kNotch = 120;

} // namespace

PageWidget::PageWidget(const page::PageModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model) {
    setObjectName(QStringLiteral("Page"));
    // Qt no longer clears the background, so paintEvent has to cover the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setAcceptDrops(true);
}

void PageWidget::SetScale(double scale) {
    // PagePoint divides by the scale, so zero and negative values are ignored and the old scale
    // stays.
    if (scale > 0) {
        scale_ = scale;
        update();
    }
}

QPoint PageWidget::PagePoint(QPointF widgetPoint) const {
    // Rounding goes down, not towards zero: at scale 2 a point at x = -1 becomes -1, still outside
    // the page, where a plain cast would give 0.
    return QPoint(static_cast<int>(std::floor(widgetPoint.x() / scale_)),
                  static_cast<int>(std::floor(widgetPoint.y() / scale_)));
}

QString PageWidget::ElementNameAt(QPointF widgetPoint) const {
    const page::PageElement* element = model_.ElementAt(PagePoint(widgetPoint));
    return element != nullptr ? element->name : QString();
}

// At its own size the page is painted straight onto the screen. Scaled, it is painted at its
// own size first and that picture is scaled smoothly, so that every text breaks and clips
// exactly where the output has it.
void PageWidget::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    if (scale_ == 1.0) {
        page::PaintPage(painter, model_);
        return;
    }
    if (scaled_.isNull()) {
        scaled_ = QImage(QSize(page::kPageWidth, page::kPageHeight), QImage::Format_RGB32);
    }
    {
        // This block ends the inner painter before the picture is drawn. The picture is painted
        // afresh on each scaled paint, so it never has to be marked stale.
        QPainter page(&scaled_);
        page::PaintPage(page, model_);
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), scaled_);
}

void PageWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint point = PagePoint(event->position());
    // Rows are asked first, so a click on a title row counts as a row click whatever element lies
    // there.
    if (const int row = model_.RowAt(point); row > 0) {
        Q_EMIT RowClicked(row);
        return;
    }
    const page::PageElement* element = model_.ElementAt(point);
    if (element == nullptr) {
        return;
    }
    // The page signs are recognised by address, as ElementAt points into the model itself.
    if (element == &model_.NPage()) {
        Q_EMIT PageSignClicked(1);
    } else if (element == &model_.PPage()) {
        Q_EMIT PageSignClicked(-1);
    }
}

void PageWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QPoint point = PagePoint(event->position());
    Q_EMIT DoubleClicked(model_.RowAt(point), ElementNameAt(event->position()));
}

void PageWidget::wheelEvent(QWheelEvent* event) {
    // Three steps of 50 add up to 150: one notch is reported and 30 is kept. Division rounds
    // towards zero, so -150 gives -1 and keeps -30.
    wheelRest_ += event->angleDelta().y();
    const int notches = wheelRest_ / kNotch;
    wheelRest_ -= notches * kNotch;
    event->accept();
    if (notches != 0) {
        // The wheel turned away from the user goes back, as the page scrolls up.
        Q_EMIT WheelTurned(-notches, (event->modifiers() & Qt::ControlModifier) != 0);
    }
}

void PageWidget::contextMenuEvent(QContextMenuEvent* event) {
    const int row =
        event->reason() == QContextMenuEvent::Mouse ? model_.RowAt(PagePoint(event->pos())) : 0;
    Q_EMIT RowMenuRequested(row, event->globalPos());
    event->accept();
}

QString PageWidget::DroppablePath(const QMimeData* data) {
    // Exactly one local path is taken; several files at once are refused.
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) {
        return {};
    }
    const QUrl url = data->urls().front();
    if (!url.isLocalFile()) {
        return {};
    }
    const QString path = url.toLocalFile();
    return app::KindOfDrop(path.toStdString()) == app::DropKind::Nothing ? QString() : path;
}

void PageWidget::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppablePath(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void PageWidget::dragMoveEvent(QDragMoveEvent* event) {
    if (!DroppablePath(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void PageWidget::dropEvent(QDropEvent* event) {
    const QString path = DroppablePath(event->mimeData());
    if (path.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    Q_EMIT PathDropped(path, ElementNameAt(event->position()));
}
