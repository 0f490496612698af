/*
 * Turns stored window settings into usable geometry: the corner where the main window's frame
 * opens and the scale at which the page is drawn. Both functions depend on their arguments alone,
 * so an unusable stored value is replaced in the result and nothing is written back.
 */
#include "core/app/WindowPlacement.h"

#include <algorithm>

namespace {

constexpr int kStartCorner = 10;
// The part of the title bar that must lie on a screen for the window to be moved by it.
constexpr int kTitleBarHeight = 30;
constexpr int kTitleBarGrip = 100;

// One screen must hold the bar's full height and 100 pixels of its width, or all of a narrower
// frame. On a screen 1920 wide starting at 0, an 800 wide frame passes at left 1820 and fails at
// 1821.
bool TitleBarOnScreen(QPoint corner, QSize frameSize, const QRect& screen) {
    const QRect titleBar(corner, QSize(frameSize.width(), kTitleBarHeight));
    const QRect visible = titleBar.intersected(screen);
    return visible.height() == kTitleBarHeight &&
           visible.width() >= std::min(kTitleBarGrip, frameSize.width());
}

} // namespace

QPoint PlaceMainWindow(int storedLeft, int storedTop, QSize frameSize,
                       const std::vector<QRect>& screens) {
    QPoint corner(storedLeft, storedTop);
    if (storedLeft < 0 || storedTop < 0) {
        corner = QPoint(kStartCorner, kStartCorner);
    }
    // An empty list has to return here, because front() below needs an element.
    if (screens.empty() || std::any_of(screens.begin(), screens.end(), [&](const QRect& screen) {
            return TitleBarOnScreen(corner, frameSize, screen);
        })) {
        return corner;
    }
    const QRect& first = screens.front();
    // The max keeps a frame larger than the screen at the screen's top left, so its title bar
    // stays reachable.
    return QPoint(first.left() + std::max(0, (first.width() - frameSize.width()) / 2),
                  first.top() + std::max(0, (first.height() - frameSize.height()) / 2));
}

double PageScale(int zoomPercent, QSize pageSize, QSize chrome, const QRect& available) {
    constexpr int kFit = 0;
    constexpr double kLeastFit = 0.5;
    if (zoomPercent == 100 || zoomPercent == 150 || zoomPercent == 200) {
        return zoomPercent / 100.0;
    }
    // An empty page size would make the divisions below divide by zero.
    if (zoomPercent != kFit || pageSize.isEmpty() || available.isEmpty()) {
        return 1.0;
    }
    const double across =
        static_cast<double>(available.width() - chrome.width()) / pageSize.width();
    const double down =
        static_cast<double>(available.height() - chrome.height()) / pageSize.height();
    // The smaller ratio wins, so both directions fit: 1.92 across and 1.25 down give 1.25. The
    // floor also catches a negative ratio, when the chrome is larger than the available area.
    return std::max(kLeastFit, std::min(across, down));
}
