#include "core/app/WindowPlacement.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(WindowPlacement, StoredCornerUnlessTheTitleBarWouldBeOnNoScreen) {
    const QSize window(710, 620);
    const std::vector<QRect> twoScreens = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    struct Case {
        const char* what;
        int left;
        int top;
        QPoint expected;
    };
    const Case cases[] = {
        {"a corner on the first screen", 120, 100, {120, 100}},
        {"a corner on the second screen", 2500, 300, {2500, 300}},
        {"none stored yet", -1, -1, {10, 10}},
        {"a negative top", 500, -5, {10, 10}},
        {"right of every screen", 3300, 100, {605, 230}},
        {"below every screen", 100, 1070, {605, 230}},
        {"only a sliver of the title bar left", 3150, 100, {605, 230}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PlaceMainWindow(c.left, c.top, window, twoScreens), c.expected);
    }
    // A first screen smaller than the window: its top-left corner.
    EXPECT_EQ(PlaceMainWindow(5000, 0, window, {QRect(100, 50, 640, 480)}), QPoint(100, 50));
    // Without screen information the stored corner stands.
    EXPECT_EQ(PlaceMainWindow(5000, 20, window, {}), QPoint(5000, 20));
}

TEST(WindowPlacement, PageScaleOfEachZoom) {
    const QSize page(704, 576);
    const QSize chrome(10, 40);
    const QRect large(0, 0, 3840, 2160);
    struct Case {
        int zoom;
        QRect screen;
        double expected;
    };
    const Case cases[] = {
        {100, large, 1.0},
        {150, large, 1.5},
        {200, large, 2.0},
        {200, QRect(0, 0, 800, 600), 2.0}, // a chosen zoom stands even where it does not fit
        {0, large, (2160.0 - 40) / 576},   // fit: the height decides on a wide screen
        {0, QRect(0, 0, 1290, 4000), 1280.0 / 704}, // and the width on a tall one
        {0, QRect(0, 0, 300, 200), 0.5},            // never below half size
        {120, large, 1.0},                          // not offered: the page's own size
        {-5, large, 1.0},
        {0, QRect(), 1.0}, // no screen known
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(PageScale(c.zoom, page, chrome, c.screen), c.expected)
            << "zoom " << c.zoom << " on " << c.screen.width() << "x" << c.screen.height();
    }
}

} // namespace
