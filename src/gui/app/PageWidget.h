#pragma once

#include <QWidget>

namespace page {
class PageModel;
}

// The main window's client area: paints the page model, exactly as output captures it.
class PageWidget : public QWidget {
    Q_OBJECT
public:
    PageWidget(const page::PageModel& model, QWidget* parent);

Q_SIGNALS:
    // A double-click on the page, with the name of the topmost element under the mouse.
    void ElementDoubleClicked(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    const page::PageModel& model_;
};
