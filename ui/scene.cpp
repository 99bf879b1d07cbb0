/*
 * Turns the stage's state into a Scene that painters can compare with the previous one. SceneOf
 * copies the sprite box, the beam and the clock places as they are, while GlowOf converts Cannon1
 * to pixels and cuts it with Intersection. Edges stay fractional here; nothing is rounded.
 */
#include "ui/scene.h"

#include <algorithm>

#include "walker/sprite_design.h"

namespace mekkoro {

StageRect PixelsOf(const design::Box& twips, const Stage::ScreenMetrics& screen) {
    return {twips.Left / screen.TwipsPerPixelX, twips.Top / screen.TwipsPerPixelY,
            twips.Width / screen.TwipsPerPixelX, twips.Height / screen.TwipsPerPixelY};
}

namespace {

StageRect Intersection(const StageRect& a, const StageRect& b) {
    const double left = std::max(a.Left, b.Left);
    const double top = std::max(a.Top, b.Top);
    const double right = std::min(a.Right(), b.Right());
    const double bottom = std::min(a.Bottom(), b.Bottom());
    // Rectangles that merely touch count as apart, and the result is then the all-zero rectangle,
    // so two glows out of sight have equal Shown parts.
    if (right <= left || bottom <= top) return {};
    return {left, top, right - left, bottom - top};
}

// Cannon1 is placed in the sprite box's scale, points; only its top edge
// and height move, its left edge and width keep their design twips.
Scene::Glow GlowOf(const Stage& stage) {
    const Stage::ScreenMetrics& screen = stage.Screen;
    // At 15 twips per pixel a point, 20 twips, is 4/3 pixel, so a Top of 126 points becomes 168
    // pixels.
    const double pointY = TwipsPerPoint / screen.TwipsPerPixelY;
    const StageRect oval{GlowDesign::Left / screen.TwipsPerPixelX, stage.Cannon1.Top * pointY,
                         GlowDesign::Width / screen.TwipsPerPixelX,
                         stage.Cannon1.Height * pointY};
    const StageRect box{0, 0, stage.Mekkoro.Width, stage.Mekkoro.Height};
    return {oval, Intersection(oval, box)};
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

}  // namespace mekkoro
