#pragma once

// Which painter puts the window's stage on screen, chosen once, as the
// window is first shown.

#include <QImage>

#include <array>
#include <memory>

#include "ui/design.h"
#include "ui/qt/stage_painter.h"

class QMainWindow;

namespace mekkoro::qt {

class ClientArea;
class ClockBoxCopies;
class ClockBoxEdit;
class SpriteBox;

// The parts of the window the painters draw on or in front of.
struct StageWidgets {
    QMainWindow& Window;
    ClientArea& Client;
    SpriteBox& Sprite;
    ClockBoxEdit& Date;
    ClockBoxEdit& Time;
};

struct ChosenPainter {
    std::unique_ptr<StagePainter> Painter;
    // Copies of the clock boxes in front of the compositor's stage; none
    // with the other painters, where the boxes themselves are in front.
    std::unique_ptr<ClockBoxCopies> BoxCopies;
};

// Shows the window for the first time, its stage painted by the first
// that can: the X server (X11Stage), the compositor (WaylandStage, which
// needs the shown window's surface to say whether it can), else Qt
// (QtPaintedStage). The frames go to the chosen painter; the X server and
// the compositor get them just after the window is shown.
ChosenPainter ShowWithChosenPainter(const StageWidgets& widgets,
                                    std::array<QImage, design::FrameCount> frames);

}  // namespace mekkoro::qt
