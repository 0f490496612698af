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

} // namespace page
