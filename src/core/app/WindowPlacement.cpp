#include "core/app/WindowPlacement.h"

#include <algorithm>

namespace {

constexpr int kStartCorner = 10;
// The part of the title bar that must lie on a screen for the window to be moved by it.
constexpr int kTitleBarHeight = 30;
constexpr int kTitleBarGrip = 100;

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
    if (screens.empty() || std::any_of(screens.begin(), screens.end(), [&](const QRect& screen) {
            return TitleBarOnScreen(corner, frameSize, screen);
        })) {
        return corner;
    }
    const QRect& first = screens.front();
    return QPoint(first.left() + std::max(0, (first.width() - frameSize.width()) / 2),
                  first.top() + std::max(0, (first.height() - frameSize.height()) / 2));
}
