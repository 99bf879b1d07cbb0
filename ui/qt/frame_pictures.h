#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

#include <array>

#include "ui/design.h"

namespace mekkoro::qt {

// The two sets of frame pictures: the design frames, one picture pixel a
// stage pixel, and the same ten at twice the pixels each way for high-dpi
// screens.
enum class FrameSet { Design, Double };

// The set a screen of this device pixel ratio shows: the 2x pictures from
// 1.5 on, scaled down to the device below 2 and up above it. Every drawing
// path asks here.
FrameSet FrameSetFor(qreal devicePixelRatio);

// Picture pixels each way per stage pixel.
int PixelsPerStagePixel(FrameSet set);

// The resource holding frame k of a set.
QString FrameResource(FrameSet set, int k);

// The ten frames of the set for this ratio, decoded from the program's
// resources (only that set is decoded), opaque, in the screen's native
// pixmap format, each exactly the sprite box's 230 x 350 stage pixels at
// this ratio, so that drawing it later is a plain copy.
std::array<QPixmap, design::FrameCount> LoadFrames(qreal devicePixelRatio);
// The same frames as images, for drawing elsewhere than through Qt.
std::array<QImage, design::FrameCount> LoadFrameImages(qreal devicePixelRatio);

// The window icon from the program's resources.
QString IconResource();

// Makes the embedded pictures readable; any number of calls.
void RegisterAssets();

}  // namespace mekkoro::qt
