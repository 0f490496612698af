#pragma once

#include "page/PageModel.h"

// The four arrangements of the page: where the title rows, the cover, the MPEG panel, the
// selection bar and the page signs stand, and how many rows a page holds.
namespace page {

// The choices of the view menu that a layout follows.
struct LayoutSwitches {
    bool showNumbers; // number and hyphen columns
    bool showTimes;   // playing-time column
    bool mp3Info;     // MPEG panel (layouts 1 ... 3 only)
};

// Arranges the page in layout 1 ... 4 and returns the rows per page (19, or 11 in layout
// 3); any other number changes nothing and returns 0. The hyphen and title columns follow
// the current width of Number1, so an empty Number1 puts them right after the number column.
int ApplyLayout(PageModel& model, int layout, const LayoutSwitches& switches);

// Shows or hides the nine labels of the MPEG panel.
void ShowInfoPanel(PageModel& model, bool visible);

} // namespace page
