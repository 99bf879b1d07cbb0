#include "ui/scene.h"

#include <algorithm>
#include <cmath>

#include "walker/sprite_design.h"

namespace mekkoro {

StageRect PixelsOf(const design::Box& twips, const Stage::ScreenMetrics& screen) {
    return {twips.Left / screen.TwipsPerPixelX, twips.Top / screen.TwipsPerPixelY,
            twips.Width / screen.TwipsPerPixelX, twips.Height / screen.TwipsPerPixelY};
}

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

namespace {

StageRect Intersection(const StageRect& a, const StageRect& b) {
    const double left = std::max(a.Left, b.Left);
    const double top = std::max(a.Top, b.Top);
    const double right = std::min(a.Right(), b.Right());
    const double bottom = std::min(a.Bottom(), b.Bottom());
    if (right <= left || bottom <= top) return {};
    return {left, top, right - left, bottom - top};
}

// Cannon1 is placed in the sprite box's scale, points; only its top edge
// and height move, its left edge and width keep their design twips.
Scene::Glow GlowOf(const Stage& stage) {
    const Stage::ScreenMetrics& screen = stage.Screen;
    const double pointY = TwipsPerPoint / screen.TwipsPerPixelY;
    const StageRect oval{GlowDesign::Left / screen.TwipsPerPixelX, stage.Cannon1.Top * pointY,
                         GlowDesign::Width / screen.TwipsPerPixelX,
                         stage.Cannon1.Height * pointY};
    const StageRect box{0, 0, stage.Mekkoro.Width, stage.Mekkoro.Height};
    return {oval, Intersection(oval, box)};
}

std::optional<DeviceRect> OvalPlace(const Scene& scene, double scale) {
    if (!scene.Cannon1) return std::nullopt;
    return ToDevice(scene.Cannon1->Oval, scale);
}

// Where the glow shows, in the sprite box's device pixels.
DeviceRect GlowPart(const Scene& scene, double scale) {
    if (!scene.Cannon1) return {};
    const StageRect box{0, 0, scene.Mekkoro.Width, scene.Mekkoro.Height};
    return Intersection(ToDevice(scene.Cannon1->Oval, scale), ToDevice(box, scale));
}

std::optional<DeviceRect> BeamPlace(const Scene& scene, double scale) {
    if (!scene.Cannon2) return std::nullopt;
    return ToDevice(*scene.Cannon2, scale);
}

}  // namespace

Scene SceneOf(const Stage& stage, const ClockPanel& panel) {
    Scene scene;
    const Stage::SpriteBox& box = stage.Mekkoro;
    scene.Frame = box.Frame;
    scene.Mekkoro = {box.Left, box.Top, box.Width, box.Height};
    if (stage.Cannon1.Visible) scene.Cannon1 = GlowOf(stage);
    const Stage::Beam& beam = stage.Cannon2;
    if (beam.Visible) scene.Cannon2 = StageRect{beam.Left, beam.Top, beam.Width, beam.Height};
    scene.DateBox = panel.Date;
    scene.TimeBox = panel.Time;
    return scene;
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

SceneChanges ChangesBetween(const std::optional<Scene>& before, const Scene& after,
                            double scale) {
    SceneChanges changes;
    const DeviceRect sprite = ToDevice(after.Mekkoro, scale);
    const std::optional<DeviceRect> beam = BeamPlace(after, scale);
    if (!before) {
        changes.MoveSprite = sprite;
        changes.RepaintSprite = true;
        if (beam) changes.ClientParts.Add(*beam);
        return changes;
    }

    if (ToDevice(before->Mekkoro, scale) != sprite) changes.MoveSprite = sprite;

    if (before->Frame != after.Frame) {
        changes.RepaintSprite = true;
    } else {
        // The oval decides, not only the part that shows: cut at the box's
        // edge, a taller oval curves differently inside the same part.
        if (OvalPlace(*before, scale) != OvalPlace(after, scale)) {
            changes.SpriteParts.Add(GlowPart(*before, scale));
            changes.SpriteParts.Add(GlowPart(after, scale));
        }
    }

    const std::optional<DeviceRect> oldBeam = BeamPlace(*before, scale);
    if (oldBeam != beam) {
        if (oldBeam) changes.ClientParts.Add(*oldBeam);
        if (beam) changes.ClientParts.Add(*beam);
    }
    return changes;
}

}  // namespace mekkoro
