#include "gui/app/PageWidget.h"

#include "page/PageModel.h"
#include "page/PageRenderer.h"

#include <QMouseEvent>
#include <QPainter>

PageWidget::PageWidget(const page::PageModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model) {
    setObjectName(QStringLiteral("Page"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

void PageWidget::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    page::PaintPage(painter, model_);
}

void PageWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (const page::PageElement* element = model_.ElementAt(event->position().toPoint())) {
        Q_EMIT ElementDoubleClicked(element->name);
    }
}
