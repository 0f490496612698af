#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <vector>

// Where the main window's outer frame goes at start. The stored corner is used as it
// stands; a negative value (and the -1 of a first run) gives 10, 10. A corner that would
// leave the title bar on no screen (a screen unplugged since, a hand-edited value) gives a
// window centred on the first screen, so the window can always be reached.
QPoint PlaceMainWindow(int storedLeft, int storedTop, QSize frameSize,
                       const std::vector<QRect>& screens);

// How large the page is shown: the stored zoom in percent (100, 150, 200; 0 fits the page to
// the screen). "Fit" gives the largest scale at which the page and the window around it
// (menu bar and frame: `chrome`) fit the available area, never below half size. A stored
// value the program does not offer shows the page at its own size.
double PageScale(int zoomPercent, QSize pageSize, QSize chrome, const QRect& available);
