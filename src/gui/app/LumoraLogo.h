#pragma once

#include <QPixmap>

// The program's logo, drawn in code: a television with a note on its screen. The about
// box shows it stretched to its picture area.
QPixmap LumoraLogo();
