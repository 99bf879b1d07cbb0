#pragma once

#include <QFont>
#include <QStringList>

#include <optional>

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

// The menu bar's captions are Japanese, which the desktop's own face may
// lack: its font with the date box's installed faces behind it, which
// spares the search for a fallback through every installed font at
// start-up. Nothing where none of them is installed.
std::optional<QFont> MenuFont(const QFont& desktop);

}  // namespace mekkoro::qt
