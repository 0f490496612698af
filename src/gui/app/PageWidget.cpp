#include "gui/app/PageWidget.h"

#include "page/PageModel.h"
#include "page/PageRenderer.h"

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
