#pragma once

#include "page/PageModel.h"

#include <vector>

class SettingsFile;
struct PageContent;

// Fills the page model: its colours from the settings, its texts and pictures from the
// content of a page.
namespace page {

// The thirteen element colours stored in the settings ("ColorCfg").
void ApplyColourSettings(PageModel& model, const SettingsFile& settings);

// A scheme's colours in table order, as many as it has (a scheme that failed part way
// leaves the colours read before it applied); every row of the row families takes them.
void ApplySchemeColours(PageModel& model, const std::vector<int>& colours);
// The thirteen colours of the page in table order, as settings and schemes store them.
std::vector<int> PageColours(const PageModel& model);

// Every text of the page but the page signs in bold or plain; either replaces the whole
// style, so the panel heading loses its underline.
void SetPageTextBold(PageModel& model, bool bold);

// The television frame as the settings store it.
QRect StoredFrame(const SettingsFile& settings);

// What the settings decide of the page before it shows anything: the element colours and
// the frame. The window at start and the batch mode draw the same page from them.
void ApplyPageSettings(PageModel& model, const SettingsFile& settings);

// Texts of the rows and of the header, the MPEG values (each in the largest size up to the
// panel's that fits its box), the cover and background pictures, the selection bar on the
// selected row and the page signs; then fits the header. With the content's ElideTexts a
// title too wide for its box ends in "…".
void ApplyContent(PageModel& model, const PageContent& content);

// Sizes the header: artist, dash and album share the largest font (26 points, down to 6)
// at which the album still ends 5 pixels inside the frame's width; the dash and the album
// follow the artist 5 pixels apart. When even the smallest font leaves the album past that
// end, elide cuts the artist, the album or both to their share of the room, ending in "…";
// without, the album runs on.
void FitHeader(PageModel& model, bool elide = false);

// The text, or when it is drawn wider than width the longest start of it, in whole letters
// and without a blank at its end, that fits with "…" after it (only "…" when none does).
// Widths are measured as a label draws and sizes its text, so the page and every picture
// drawn from it at any scale show the same letters.
QString ElidedText(const QFont& font, const QString& text, int width);

} // namespace page
