#pragma once

// What the window shows, worked out once from the stage for every
// toolkit: the frame and the places of the sprite box, the glow, the beam
// and the clock panel, in stage pixels of the client area. A backend only
// scales a scene to its device pixels, paints it, and asks what changed
// since the scene it painted before.

#include <array>
#include <cstddef>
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

// Whole device pixels; Right and Bottom lie just outside.
struct DeviceRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    DeviceRect Moved(int dx, int dy) const { return {Left + dx, Top + dy, Right + dx, Bottom + dy}; }
    bool operator==(const DeviceRect&) const = default;
};

// A design place in twips as stage pixels of its container: across by
// the screen's horizontal twips per pixel, down by its vertical.
StageRect PixelsOf(const design::Box& twips, const Stage::ScreenMetrics& screen);

// Stage pixels × scale to the nearest whole device pixel, halves away
// from zero.
int ToDevice(double stagePixels, double scale);
// Each edge is rounded on its own, so that shapes that meet in stage
// pixels meet in device pixels too, without gap or overlap.
DeviceRect ToDevice(const StageRect& rect, double scale);
// Empty when the two do not overlap.
DeviceRect Intersection(const DeviceRect& a, const DeviceRect& b);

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

// The beam as it is filled: first the whole of Border in the window text
// colour, then Inside in the window colour. Both are cut to the area
// grown by more than the border, so that where the beam runs past the
// area its border stays outside.
struct BeamFills {
    DeviceRect Border;
    DeviceRect Inside;  // empty for a beam too thin to have one
    bool operator==(const BeamFills&) const = default;
};
BeamFills BeamFillsOf(const DeviceRect& beam, int borderPixels, const DeviceRect& area);

// At most two rectangles: where a shape was and where it is now.
class RepaintRects {
public:
    void Add(const DeviceRect& rect) {
        if (!rect.IsEmpty() && count_ < rects_.size()) rects_[count_++] = rect;
    }
    const DeviceRect* begin() const { return rects_.data(); }
    const DeviceRect* end() const { return rects_.data() + count_; }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

private:
    std::array<DeviceRect, 2> rects_{};
    std::size_t count_ = 0;
};

// What a backend must do to bring the screen from one scene to the next,
// in device pixels at the given scale.
struct SceneChanges {
    std::optional<DeviceRect> MoveSprite;  // the sprite box's new place, when it moved
    bool RepaintSprite = false;            // all of it: it shows another frame
    RepaintRects SpriteParts;              // in the box's own pixels: the glow's old and new place
    RepaintRects ClientParts;              // in the client area: the beam's old and new place
};

// From nothing on screen (the first showing) to a scene: everything.
SceneChanges ChangesBetween(const std::optional<Scene>& before, const Scene& after,
                            double scale);

}  // namespace mekkoro
