#include "ui/device_scene.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "ui/design.h"

namespace mekkoro {

namespace {

bool Contains(const DeviceRect& outer, const DeviceRect& inner) {
    return outer.Left <= inner.Left && outer.Top <= inner.Top && outer.Right >= inner.Right &&
           outer.Bottom >= inner.Bottom;
}

constexpr DeviceRect Reach{-DeviceReach, -DeviceReach, DeviceReach, DeviceReach};

}  // namespace

int ToDevice(double stagePixels, double scale) {
    return static_cast<int>(std::lround(stagePixels * scale));
}

DeviceRect ToDevice(const StageRect& rect, double scale) {
    return {ToDevice(rect.Left, scale), ToDevice(rect.Top, scale), ToDevice(rect.Right(), scale),
            ToDevice(rect.Bottom(), scale)};
}

DeviceRect Intersection(const DeviceRect& a, const DeviceRect& b) {
    const DeviceRect cut{std::max(a.Left, b.Left), std::max(a.Top, b.Top),
                         std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
    return cut.IsEmpty() ? DeviceRect{} : cut;
}

BeamFills BeamFillsOf(const DeviceRect& beam, int borderPixels, const DeviceRect& area) {
    const int margin = borderPixels + 1;
    const DeviceRect reach{area.Left - margin, area.Top - margin, area.Right + margin,
                           area.Bottom + margin};
    const DeviceRect border = Intersection(beam, reach);
    if (border.IsEmpty()) return {};
    const DeviceRect inside{border.Left + borderPixels, border.Top + borderPixels,
                            border.Right - borderPixels, border.Bottom - borderPixels};
    return {border, inside.IsEmpty() ? DeviceRect{} : inside};
}

FrameSet FrameSetFor(double scale) { return scale >= 1.5 ? FrameSet::Double : FrameSet::Design; }

DeviceScene DeviceSceneOf(const Scene& scene, double scale) {
    DeviceScene device;
    device.Frame = scene.Frame >= 0 && scene.Frame < design::FrameCount ? scene.Frame : NoFrame;
    const DeviceRect sprite = ToDevice(scene.Mekkoro, scale);
    device.Sprite = sprite;
    device.Picture = Intersection(
        sprite, {sprite.Left, sprite.Top, sprite.Left + ToDevice(design::FrameWidth, scale),
                 sprite.Top + ToDevice(design::FrameHeight, scale)});
    if (scene.Cannon1) {
        const DeviceRect oval = ToDevice(scene.Cannon1->Oval, scale).Moved(sprite.Left, sprite.Top);
        device.Cannon1 = DeviceScene::Glow{oval, Intersection(oval, sprite)};
    }
    device.BorderWidth = std::max(1, ToDevice(design::BeamBorderPixels, scale));
    if (scene.Cannon2) {
        device.Cannon2 = BeamFillsOf(ToDevice(*scene.Cannon2, scale), device.BorderWidth, Reach);
    }
    device.DateBox = ToDevice(scene.DateBox, scale);
    device.TimeBox = ToDevice(scene.TimeBox, scale);
    return device;
}

DeviceRectPieces Subtract(const DeviceRect& a, const DeviceRect& b) {
    DeviceRectPieces pieces;
    const auto add = [&pieces](const DeviceRect& r) {
        if (!r.IsEmpty()) pieces.Items[pieces.Count++] = r;
    };
    const DeviceRect cut = Intersection(a, b);
    if (cut.IsEmpty()) {
        add(a);
        return pieces;
    }
    add({a.Left, a.Top, a.Right, cut.Top});
    add({a.Left, cut.Bottom, a.Right, a.Bottom});
    add({a.Left, cut.Top, cut.Left, cut.Bottom});
    add({cut.Right, cut.Top, a.Right, cut.Bottom});
    return pieces;
}

void RepaintList::Add(const DeviceRect& rect) {
    if (rect.IsEmpty()) return;
    // One that another holds adds nothing: a glow that thins lies within
    // its old place.
    for (std::size_t i = 0; i < count_; ++i) {
        if (Contains(rects_[i], rect)) return;
        if (Contains(rect, rects_[i])) {
            rects_[i] = rect;
            return;
        }
    }
    if (count_ < rects_.size()) rects_[count_++] = rect;
}

// RepaintBetween, the one caller, adds at most 13: the sprite box's old
// place in up to four pieces and its new one (or the glow's two places),
// and each of the beam's two places in up to four pieces around the box.
// The list holds them all, so none is ever left out.
constexpr std::size_t MostPieces = std::tuple_size_v<decltype(DeviceRectPieces::Items)>;
static_assert(RepaintList::Capacity >= MostPieces + 1 + 2 * MostPieces);

RepaintList RepaintBetween(const std::optional<DeviceScene>& before, const DeviceScene& after) {
    RepaintList repaint;
    if (!before) {
        repaint.Add(Reach);
        return repaint;
    }
    const DeviceScene& old = *before;
    if (old.Sprite != after.Sprite) {
        for (const DeviceRect& piece : Subtract(old.Sprite, after.Sprite)) repaint.Add(piece);
        repaint.Add(after.Sprite);
    } else if (old.Frame != after.Frame || old.Picture != after.Picture) {
        repaint.Add(after.Sprite);
    } else if (old.Cannon1 != after.Cannon1) {
        // The oval decides, not only the part that shows: cut at the box's
        // edge, a taller oval curves differently inside the same part.
        if (old.Cannon1) repaint.Add(old.Cannon1->Shown);
        if (after.Cannon1) repaint.Add(after.Cannon1->Shown);
    }

    if (old.Cannon2 != after.Cannon2) {
        std::optional<DeviceRect> was, is;
        if (old.Cannon2) was = old.Cannon2->Border;
        if (after.Cannon2) is = after.Cannon2->Border;
        // A beam that thins lies within the one before: that one is enough.
        if (was && is && Contains(*was, *is)) is.reset();
        if (was && is && Contains(*is, *was)) was.reset();
        for (const std::optional<DeviceRect>& place : {was, is}) {
            if (!place) continue;
            for (const DeviceRect& piece : Subtract(*place, after.Sprite)) repaint.Add(piece);
        }
    }
    return repaint;
}

}  // namespace mekkoro
