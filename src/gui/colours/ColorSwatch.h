#pragma once

#include <QColor>
#include <QPushButton>

class QPaintEvent;

// A button that shows a colour: filled with it inside a raised 3-D border, sunken while it is
// pressed, with a dotted frame while it has the focus. It reports clicks like any push button
// (mouse, Space, and Enter inside a dialog) and opens nothing by itself.
class ColorSwatch : public QPushButton {
    Q_OBJECT

public:
    explicit ColorSwatch(QWidget* parent = nullptr);

    void SetColour(const QColor& colour);
    QColor Colour() const { return colour_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour_{Qt::black};
};
