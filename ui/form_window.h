#pragma once

// What Form1 needs from a window toolkit. Positions and sizes on the window
// are pixels of its client area; its outer size is always twips.
//
// A pixel here, a stage pixel, is the toolkit's device-independent pixel,
// whatever the monitor's scale: the walker and the scene see the same
// window at any scale, and each backend multiplies by its own device
// pixel ratio only where it draws. The screen's twips per pixel follow
// from its logical dpi counted in device-independent pixels (see
// TwipsPerPixelAt): Qt's logical dpi of the screen, which leaves out the
// device pixel ratio; on Windows always 96, since per-monitor scaling
// already makes a device-independent pixel 1/96 inch.

#include "clock/clock_boxes.h"
#include "ui/design.h"
#include "ui/scene.h"
#include "walker/stage.h"

namespace mekkoro {

inline constexpr double TwipsPerPixelAt(double logicalDpi) {
    return design::TwipsPerInch / logicalDpi;
}

using design::WindowState;

struct PixelSize {
    double Width = 0;
    double Height = 0;
};

struct OuterTwips {
    double Width = 0;
    double Height = 0;
};

class FormWindow : public ClockBoxes {
public:
    // Read on every tick and every resize.
    virtual PixelSize ClientSize() const = 0;
    virtual OuterTwips OuterSize() const = 0;
    virtual Stage::ScreenMetrics Screen() const = 0;
    virtual PixelSize ClockBoxSize(design::ClockBox box) const = 0;

    virtual void SetState(WindowState state) = 0;
    virtual void SetOuterWidth(double twips) = 0;
    virtual void SetOuterHeight(double twips) = 0;
    virtual void SetMenuEnabled(design::MenuItem item, bool enabled) = 0;
    virtual void MoveClockBox(design::ClockBox box, double left, double top) = 0;
    virtual void FocusSprite() = 0;
    virtual void StartTimer1() = 0;

    // Brings the sprite box, its frame and the two shapes on screen up to
    // date with the scene.
    virtual void ShowScene(const Scene& scene) = 0;

    // Shutdown: clear and hide the window, then end the process at once.
    virtual void ClearAndHide() = 0;
    // A real window never returns from it; nothing of the program runs after.
    virtual void EndProgram() = 0;
};

}  // namespace mekkoro
