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

// The page as the picture of a video with square pixels: `picture` of 32-bit RGB filled with
// the colour at the page's edge, and the 4:3 page drawn into `page` (as wide as 4:3 is at the
// picture's height) from the model itself, so that texts and lines are as sharp as the picture
// is large. Every element stands where it stands on the 704 x 576 page and every text breaks
// there as it does on it; a picture held at the page's size is drawn larger.
void RenderPageInto(const PageModel& model, QImage& picture, QSize size, QRect page);

} // namespace page
