#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

#include <array>

#include "ui/design.h"
#include "ui/device_scene.h"

namespace mekkoro::qt {

// The frame set for a screen's device pixel ratio: every drawing path
// asks the one rule.
using mekkoro::FrameSet;
using mekkoro::FrameSetFor;

// The resource holding frame k of a set.
QString FrameResource(FrameSet set, int k);

// The ten frames of the set for this ratio, decoded from the program's
// resources (only that set is decoded), opaque, in the screen's native
// pixmap format, each exactly the sprite box's 230 x 350 stage pixels at
// this ratio, so that drawing it later is a plain copy.
std::array<QPixmap, design::FrameCount> LoadFrames(qreal devicePixelRatio);
// The same frames as images, for drawing elsewhere than through Qt, at
// `pictureScale` device pixels per pixel of a design frame (the sprite
// box's scale on the screen, which twips per pixel change as much as the
// device pixel ratio does).
std::array<QImage, design::FrameCount> LoadFrameImages(qreal pictureScale);

// Whether every one of `images` was had: a frame that memory ran out for
// comes back null.
bool AllFramesHad(const std::array<QImage, design::FrameCount>& images);

// The window icon from the program's resources.
QString IconResource();

// Makes the embedded pictures readable; any number of calls.
void RegisterAssets();

}  // namespace mekkoro::qt
