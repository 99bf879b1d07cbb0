#pragma once

// What the window shows, worked out once from the stage for every
// toolkit: the frame and the places of the sprite box, the glow, the beam
// and the clock panel, in stage pixels of the client area. Every painter
// turns it into its device pixels through ui/device_scene.h, paints that,
// and repaints what RepaintBetween names when the next one comes.

#include <optional>

#include "ui/design.h"
#include "walker/stage.h"

namespace mekkoro {

// Fractional edges, as the walker writes them.
struct StageRect {
    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;

    double Right() const { return Left + Width; }
    double Bottom() const { return Top + Height; }
    bool operator==(const StageRect&) const = default;
};

// A design place in twips as stage pixels of its container: across by
// the screen's horizontal twips per pixel, down by its vertical.
StageRect PixelsOf(const design::Box& twips, const Stage::ScreenMetrics& screen);

struct Scene {
    // Cannon1, the glow, an oval in the sprite box's own pixels, counted
    // from the box's top-left corner: its whole bounds, and the part of
    // them inside the box, which is all that shows of it.
    struct Glow {
        StageRect Oval;
        StageRect Shown;
        bool operator==(const Glow&) const = default;
    };

    int Frame = NoFrame;                // shown in the sprite box; NoFrame shows black
    StageRect Mekkoro;                  // the sprite box, in the client area
    std::optional<Glow> Cannon1;        // none while hidden
    std::optional<StageRect> Cannon2;   // the beam, in the client area, none while hidden;
                                        // it runs far past the window, which clips it
    StageRect DateBox;                  // txt_Date and txt_Time, in the client area,
    StageRect TimeBox;                  // where the last resize put them

    bool operator==(const Scene&) const = default;
};

// The clock panel's two boxes, in the client area.
struct ClockPanel {
    StageRect Date;
    StageRect Time;
};

// The scene of a stage: Cannon1's points become pixels of the sprite box,
// and the glow is cut at the box's edges.
Scene SceneOf(const Stage& stage, const ClockPanel& panel);

}  // namespace mekkoro
