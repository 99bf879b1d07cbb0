#pragma once

namespace mekkoro {

inline constexpr double TwipsPerPoint = 20;

// Design places and sizes, in twips, of the sprite box and the two beam
// shapes. The window draws them from the same values.

// Mekkoro: the sprite box, the robot itself, on Form1's client area.
struct SpriteDesign {
    static constexpr double Left = -1560;
    static constexpr double Top = 480;
    static constexpr double Width = 3450;
    static constexpr double Height = 5250;
};

// Cannon1: the glow at the muzzle, an oval inside the sprite box. The walker
// moves it in the box's scale, points.
struct GlowDesign {
    static constexpr double Left = 2760;
    static constexpr double Top = 2520;
    static constexpr double Width = 1455;
    static constexpr double Height = 1335;
};

// Cannon2: the beam, a rectangle on Form1's client area. The walker moves
// it in the window's scale, pixels.
struct BeamDesign {
    static constexpr double Left = 1800;
    static constexpr double Top = 3000;
    static constexpr double Width = 5415;
    static constexpr double Height = 1335;
};

}  // namespace mekkoro
