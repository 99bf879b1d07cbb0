#pragma once

#include <QPixmap>

#include <array>

#include "ui/design.h"

namespace mekkoro::qt {

// The ten frames from the program's resources, decoded once, opaque, in
// the screen's native pixmap format. On a high-dpi screen each is scaled
// smoothly by the device pixel ratio here, so that drawing it later is a
// plain copy.
std::array<QPixmap, design::FrameCount> LoadFrames(qreal devicePixelRatio);

// The window icon from the program's resources.
QString IconResource();

// Makes the embedded pictures readable; any number of calls.
void RegisterAssets();

}  // namespace mekkoro::qt
