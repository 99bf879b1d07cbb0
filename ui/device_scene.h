#pragma once

// The scene in a painter's device pixels, worked out once for every
// painter: each fills exactly the rectangles and the oval given here. The
// painters that repaint pixels repaint exactly what RepaintBetween names
// and round, cut or compare nothing of their own; the Wayland stage, which
// moves and cuts whole surfaces instead, compares by surface and rounds to
// the compositor's buffer scale (ui/qt/wayland/wayland_stage.h says why),
// and the page moves whole elements (ui/web/page_painter.h).

#include <array>
#include <cstddef>
#include <optional>

#include "ui/scene.h"

namespace mekkoro {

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

// Stage pixels × scale to the nearest whole device pixel, halves away
// from zero.
int ToDevice(double stagePixels, double scale);
// Each edge is rounded on its own, so that shapes that meet in stage
// pixels meet in device pixels too, without gap or overlap.
DeviceRect ToDevice(const StageRect& rect, double scale);
// Empty when the two do not overlap.
DeviceRect Intersection(const DeviceRect& a, const DeviceRect& b);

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

// Every painting surface lies within [-DeviceReach, DeviceReach) each way;
// shapes are cut a little beyond it, which keeps every coordinate and
// size within 16 bits.
inline constexpr int DeviceReach = 16383;

// The two sets of frame pictures: the design frames, one picture pixel a
// stage pixel, and the same ten at twice the pixels each way.
enum class FrameSet { Design, Double };

// The set a painter at this scale (device pixels per stage pixel) shows:
// the 2x pictures from 1.5 on, scaled down to the device below 2 and up
// above it.
FrameSet FrameSetFor(double scale);

struct DeviceScene {
    // The glow: its whole oval, in the client area, and the part of it
    // inside the sprite box, which is all that is filled of it.
    struct Glow {
        DeviceRect Oval;
        DeviceRect Shown;
        bool operator==(const Glow&) const = default;
    };

    int Frame = NoFrame;       // 0 to 9; NoFrame shows the box black
    DeviceRect Sprite;         // the sprite box, in the client area
    // Where the frame is drawn: from the box's top-left corner, the
    // frame's stage size, within the box. The rest of the box is black.
    DeviceRect Picture;
    std::optional<Glow> Cannon1;
    std::optional<BeamFills> Cannon2;  // none while hidden; cut just beyond the reach
    int BorderWidth = 1;               // the beam's, in device pixels
    DeviceRect DateBox;                // where the last resize put the clock boxes
    DeviceRect TimeBox;

    bool HasFrame() const { return Frame != NoFrame; }
    bool operator==(const DeviceScene&) const = default;
};

// The scene at `scale` device pixels per stage pixel. The glow moves with
// the sprite box's device corner, as a shape inside a box does, so that it
// keeps its place on the frame wherever the box is rounded to.
DeviceScene DeviceSceneOf(const Scene& scene, double scale);

// a less b, as up to four rectangles: full-width bands above and below b,
// then what lies left and right of it between them.
struct DeviceRectPieces {
    std::array<DeviceRect, 4> Items{};
    std::size_t Count = 0;
    const DeviceRect* begin() const { return Items.data(); }
    const DeviceRect* end() const { return Items.data() + Count; }
};
DeviceRectPieces Subtract(const DeviceRect& a, const DeviceRect& b);

// The rectangles of the client area to paint again; they may overlap, but
// none lies within another.
class RepaintList {
public:
    static constexpr std::size_t Capacity = 16;
    void Add(const DeviceRect& rect);
    const DeviceRect* begin() const { return rects_.data(); }
    const DeviceRect* end() const { return rects_.data() + count_; }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

private:
    std::array<DeviceRect, Capacity> rects_{};
    std::size_t count_ = 0;
};

// What to paint again, from `after`, to bring a surface that shows
// `before` to show `after`: every pixel whose picture differs lies in one
// of the rectangles. The sprite box is opaque and in front of the beam, so
// the beam's pieces beneath it are left out; from nothing on screen, the
// whole reach.
RepaintList RepaintBetween(const std::optional<DeviceScene>& before, const DeviceScene& after);

}  // namespace mekkoro
