#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>

class QMimeData;

namespace page {
class PageModel;
}

// The main window's client area: paints the page model, exactly as output captures it, at
// the scale the window shows it, and turns the mouse and what is dropped on it into page
// terms: rows, elements and paths. What they do is the window's business.
class PageWidget : public QWidget {
    Q_OBJECT
public:
    PageWidget(const page::PageModel& model, QWidget* parent);

    // Shows the page this much larger (or smaller) than its 704 x 576 pixels, scaled as a
    // whole; the page itself keeps its size.
    void SetScale(double scale);
    double Scale() const { return scale_; }
    // The point of the page under a point of the widget.
    QPoint PagePoint(QPointF widgetPoint) const;

Q_SIGNALS:
    // A click on a title row (1 ... 19).
    void RowClicked(int row);
    // A double-click, with the title row under the mouse (0 for none) and the name of the
    // topmost element there (empty for none).
    void DoubleClicked(int row, const QString& element);
    // A click on the page signs: +1 for the next page, -1 for the previous one.
    void PageSignClicked(int step);
    // Whole notches of the wheel, positive towards the user (on through the titles); with
    // Ctrl held, through the albums.
    void WheelTurned(int notches, bool albums);
    // The context menu asked for on a row (0 when not on a row, or from the keyboard), at a
    // point of the screen.
    void RowMenuRequested(int row, QPoint screenPoint);
    // A file or folder dropped on the page, with the name of the element it landed on.
    void PathDropped(const QString& path, const QString& element);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The one local path of what is being dragged, when the page takes it; else empty.
    static QString DroppablePath(const QMimeData* data);
    QString ElementNameAt(QPointF widgetPoint) const;

    const page::PageModel& model_;
    double scale_ = 1.0;
    // Wheel movement short of a whole notch, kept for the next event (fine-grained wheels and
    // touchpads send small steps).
    int wheelRest_ = 0;
    QImage scaled_; // the page as painted at its own size, when shown scaled
};
