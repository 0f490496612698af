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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const page::PageModel& model_;
};
