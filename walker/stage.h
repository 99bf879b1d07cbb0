#pragma once

namespace mekkoro {

inline constexpr int NoFrame = -1;

// The control and screen properties the walker reads and writes, each in
// the unit its container uses. Positions are doubles so that whatever is
// written (half pixels, random fractions) reads back unchanged.
struct Stage {
    struct SpriteBox {       // Mekkoro, pixels of the client area
        double Left = 0;
        double Top = 0;
        double Width = 0;
        double Height = 0;
        int Frame = NoFrame;  // index into the ten frames
    } Mekkoro;

    struct Glow {  // Cannon1, points inside the sprite box
        double Top = 0;
        double Height = 0;
        bool Visible = false;
    } Cannon1;

    struct Beam {  // Cannon2, pixels of the client area
        double Left = 0;
        double Top = 0;
        double Width = 0;
        double Height = 0;
        bool Visible = false;
    } Cannon2;

    struct Window {  // Form1, twips, frame, caption and menu bar included
        double OuterWidth = 0;
        double OuterHeight = 0;
    } Form1;

    struct ScreenMetrics {
        double TwipsPerPixelX = 15;
        double TwipsPerPixelY = 15;
        double Width = 0;  // twips
    } Screen;
};

// The stage as the window's design lays it out, converted to each
// container's unit with the given screen metrics: the sprite box at its
// design place, both shapes hidden, no frame shown.
Stage DesignStage(double outerWidthTwips, double outerHeightTwips,
                  double twipsPerPixelX, double twipsPerPixelY,
                  double screenWidthTwips);

}  // namespace mekkoro
