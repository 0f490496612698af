#pragma once

#include <QFont>

// Fonts of the television page. The page is measured in pixels at 96 dots per inch
// whatever the screen says, so the window, the off-screen capture and the batch mode draw
// the same page.
namespace page {

inline constexpr int kPageDpi = 96;

// Pixel size of a size in points at 96 dpi (26 pt -> 35 px).
int PointsToPixels(int points);

// Bold "Arial" of the given pixel size; fontconfig maps it to a font of the same metrics.
QFont PageFont(int pixelSize, bool bold = true);

} // namespace page
