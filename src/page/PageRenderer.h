#pragma once

#include "page/PageModel.h"

#include <QImage>

class QPainter;

// Paints the page model: the window shows it and output captures it with this one routine.
namespace page {

// The whole 704 x 576 page: the overscan colour, then every visible element in painting
// order.
void PaintPage(QPainter& painter, const PageModel& model);

// The page as a 704 x 576 picture of 32-bit RGB.
QImage RenderPage(const PageModel& model);

// The same, painted into `image` when it is such a picture that no one else holds: a run that
// renders page after page reuses its memory rather than asking for fresh pages each time.
void RenderPage(const PageModel& model, QImage& image);

} // namespace page
