#pragma once

namespace mekkoro {

inline constexpr int NoFrame = -1;

// The control and screen properties the walker reads and writes, each in
// the unit its container uses. Positions are doubles so that whatever is
// written (half pixels, random fractions) reads back unchanged.
struct Stage {
    // Mekkoro: the sprite box, the robot itself, in pixels of the window's
    // client area. The walker moves it and picks its frame.
    struct SpriteBox {
        double Left = 0;
        double Top = 0;
        double Width = 0;
        double Height = 0;
        int Frame = NoFrame;  // one of the ten frames (walker/frames.h)
        bool operator==(const SpriteBox&) const = default;
    } Mekkoro;

    // Cannon1: the glow at the muzzle, an oval inside the sprite box, so in
    // the box's scale: points from its top edge. Its left edge and width
    // keep their design values; the box clips it.
    struct Glow {
        double Top = 0;
        double Height = 0;
        bool Visible = false;
        bool operator==(const Glow&) const = default;
    } Cannon1;

    // Cannon2: the beam, a rectangle on the window beneath the sprite box,
    // in pixels of the client area.
    struct Beam {
        double Left = 0;
        double Top = 0;
        double Width = 0;
        double Height = 0;
        bool Visible = false;
        bool operator==(const Beam&) const = default;
    } Cannon2;

    // Form1: the main window, read only, in twips of its outer size (frame,
    // caption and menu bar included).
    struct Window {
        double OuterWidth = 0;
        double OuterHeight = 0;
        bool operator==(const Window&) const = default;
    } Form1;

    // The screen: how many twips make a pixel, and its width in twips.
    struct ScreenMetrics {
        double TwipsPerPixelX = 15;
        double TwipsPerPixelY = 15;
        double Width = 0;
        bool operator==(const ScreenMetrics&) const = default;
    } Screen;

    bool operator==(const Stage&) const = default;
};

// The stage as the window's design lays it out, converted to each
// container's unit with the given screen metrics: the sprite box at its
// design place, both shapes hidden, no frame shown.
Stage DesignStage(double outerWidthTwips, double outerHeightTwips,
                  double twipsPerPixelX, double twipsPerPixelY,
                  double screenWidthTwips);

}  // namespace mekkoro
