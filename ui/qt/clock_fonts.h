#pragma once

#include <QFont>
#include <QStringList>

#include "ui/design.h"

namespace mekkoro::qt {

// The faces to try for a clock box, best first: the design face, then
// look-alikes found on Linux desktops.
QStringList ClockFaces(design::ClockBox box);

// The clock box's font at the design size, converted to pixels with the
// screen's twips per pixel vertically. The family is chosen explicitly
// from ClockFaces so that the system's font matching never swaps in a
// symbol font for a face it lacks (fontconfig does that for "Impact").
QFont ClockFont(design::ClockBox box, double twipsPerPixelY);

}  // namespace mekkoro::qt
