/*
 * Pins down how a scene in stage pixels becomes device pixels and which areas must be painted when
 * one scene follows another. The helpers build scenes by value, and the table tests send them
 * through DeviceSceneOf and compare exact rectangles, lists in their order too. The last test
 * needs no expected rectangles: Surface is a small software painter, and random scenes painted
 * piecemeal on it must match a full paint.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "ui/device_scene.h"

namespace mekkoro {

// Printed by failing expectations.
std::ostream& operator<<(std::ostream& out, const DeviceRect& r) {
    return out << "[" << r.Left << "," << r.Top << " – " << r.Right << "," << r.Bottom << ")";
}

namespace testing {
namespace {

// A scene with the sprite box at (left, top), showing a frame, at 15
// twips per pixel unless the box's size is given.
Scene SceneAt(double left, double top, int frame = 8, double width = 230, double height = 350) {
    Scene scene;
    scene.Frame = frame;
    scene.Mekkoro = {left, top, width, height};
    scene.DateBox = {291, 427, 81, 14};
    scene.TimeBox = {291, 441, 81, 32};
    return scene;
}

// The glow at one of the cannon's four steps, in the box's pixels at 15
// twips per pixel: 184 px in, 97 px wide.
Scene WithGlow(Scene scene, int step) {
    // Each step lowers the top by 13 1/3 pixels and takes 20 off the height, so the glow shrinks
    // from both ends: 168 to 274.67 at step 0, 208 to 254.67 at step 3.
    const double top = 168 + 40.0 * step / 3, height = 320.0 / 3 - 20 * step;
    const StageRect oval{184, top, 97, height};
    // The shown width is 230 - 184 = 46, which holds for a box of the default width only; the
    // height needs no cut, as the lowest bottom, 274.67, is within 350.
    scene.Cannon1 = Scene::Glow{oval, {184, top, 46, height}};
    return scene;
}

Scene GlowAt(Scene scene, double top, double height) {
    // Shown is left empty although part of the oval may lie inside the box: the tests expect the
    // right cut all the same, so DeviceSceneOf has to work it out from the oval and the box.
    scene.Cannon1 = Scene::Glow{{184, top, 97, height}, {}};
    return scene;
}

Scene WithBeam(Scene scene, StageRect beam) {
    scene.Cannon2 = beam;
    return scene;
}

std::vector<DeviceRect> Rects(const RepaintList& list) { return {list.begin(), list.end()}; }

TEST(DeviceRounding, RoundsEachEdgeOnItsOwnAtEveryScale) {
    // Both edges are scaled and rounded, halves away from zero, and the width is whatever lies
    // between: 10.4 gives 10 and 20.8 gives 21, so 11 columns where rounding the width alone would
    // give 10.
    const struct {
        const char* name;
        StageRect rect;
        double scale;
        DeviceRect device;
    } cases[] = {
        {"whole pixels at 1", {10, 20, 30, 40}, 1, {10, 20, 40, 60}},
        {"half pixels away from zero at 1", {-2.5, 181.5, 5, 1}, 1, {-3, 182, 3, 183}},
        {"a width of 10.4 from 10.4 covers 11", {10.4, 0, 10.4, 1}, 1, {10, 0, 21, 1}},
        {"at 1.5", {181.5, 208.5, 46, 106}, 1.5, {272, 313, 341, 472}},
        {"thirds at 1.5", {0, 544.0 / 3, 97, 260.0 / 3}, 1.5, {0, 272, 146, 402}},
        {"at 2", {-126.5, 181.5, 230, 86}, 2, {-253, 363, 207, 535}},
        {"thirds at 2", {184, 544.0 / 3, 97, 260.0 / 3}, 2, {368, 363, 562, 536}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ToDevice(c.rect, c.scale), c.device);
    }
}

TEST(DeviceRounding, NeighbouringShapesMeetWithoutGapOrOverlap) {
    for (const double scale : {1.0, 1.25, 1.5, 1.75, 2.0}) {
        for (const double edge : {0.5, 10.25, 181.5, 208.5, -103.5}) {
            SCOPED_TRACE("scale " + std::to_string(scale) + ", edge " + std::to_string(edge));
            // 33.25 and the edges are exact in binary, so Left + Width gives back edge without
            // error and both sides round the very same number: 181.5 at 1.25 is 226.875, thus 227
            // for both.
            const DeviceRect left = ToDevice(StageRect{edge - 33.25, 0, 33.25, 10}, scale);
            const DeviceRect right = ToDevice(StageRect{edge, 0, 71.75, 10}, scale);
            EXPECT_EQ(left.Right, right.Left);
        }
    }
}

TEST(BeamFills, BorderRingInsideTheBeamAndCutToTheArea) {
    const DeviceRect area{0, 0, 372, 473};
    // With a border of 1 the cut falls two pixels outside the area: a beam ending at 28570 is cut
    // at 374, the border of that false end takes column 373, and the last visible column, 371,
    // still shows the fill.
    const struct {
        const char* name;
        DeviceRect beam;
        int border;
        DeviceRect outer, inside;
    } cases[] = {
        {"ending inside the window", {100, 100, 250, 140}, 1, {100, 100, 250, 140},
         {101, 101, 249, 139}},
        {"a border two device pixels wide", {20, 30, 120, 70}, 2, {20, 30, 120, 70},
         {22, 32, 118, 68}},
        // Cut just past the area: the border there stays outside it.
        {"running far past the right edge", {200, 168, 28570, 274}, 1, {200, 168, 374, 274},
         {201, 169, 373, 273}},
        {"starting far left of the window", {-5000, 10, 20, 30}, 1, {-2, 10, 20, 30},
         {-1, 11, 19, 29}},
        {"two pixels high: all border", {10, 10, 50, 12}, 1, {10, 10, 50, 12}, {}},
        {"one pixel high", {10, 10, 50, 11}, 1, {10, 10, 50, 11}, {}},
        {"beyond the window", {400, 10, 28000, 50}, 1, {}, {}},
        {"no height", {10, 10, 50, 10}, 1, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BeamFills fills = BeamFillsOf(c.beam, c.border, area);
        EXPECT_EQ(fills.Border, c.outer);
        EXPECT_EQ(fills.Inside, c.inside);
    }
}

TEST(FrameSet, TheDoubleSetFromOneAndAHalfOn) {
    const struct {
        double scale;
        FrameSet set;
    } cases[] = {
        {0.75, FrameSet::Design}, {1, FrameSet::Design},   {1.25, FrameSet::Design},
        {1.49, FrameSet::Design}, {1.5, FrameSet::Double}, {2, FrameSet::Double},
        {3, FrameSet::Double},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(FrameSetFor(c.scale), c.set);
    }
}

// 9 is the last frame and 10 the first index refused. Anything outside becomes NoFrame here, so
// painters can index the frames after asking HasFrame alone.
TEST(DeviceSceneOf, ChecksTheFrameIndexOnce) {
    const struct {
        int frame, device;
    } cases[] = {{0, 0}, {9, 9}, {NoFrame, NoFrame}, {10, NoFrame}, {-7, NoFrame}, {42, NoFrame}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        const DeviceScene scene = DeviceSceneOf(SceneAt(0, 0, c.frame), 1);
        EXPECT_EQ(scene.Frame, c.device);
        EXPECT_EQ(scene.HasFrame(), c.device != NoFrame);
    }
}

// The frame is drawn unscaled from the box's corner; a box made larger or
// smaller by the screen's twips per pixel shows black beyond it, or cuts it.
TEST(DeviceSceneOf, PlacesTheSpriteBoxAndItsFrame) {
    // Sprite comes from rounding the box's edges, Picture from the frame's own size laid at the
    // rounded corner and cut by the box: -104.5 and 125.5 give a box from -105 to 126, but the
    // picture ends at -105 + 230 = 125.
    const struct {
        const char* name;
        Scene scene;
        double scale;
        DeviceRect sprite, picture;
    } cases[] = {
        {"as designed", SceneAt(40, 60), 1, {40, 60, 270, 410}, {40, 60, 270, 410}},
        // A box rounded to 231 pixels shows its last column black.
        {"half pixels away from zero", SceneAt(-104.5, 32.5), 1, {-105, 33, 126, 383},
         {-105, 33, 125, 383}},
        {"at 1.5", SceneAt(10, 20), 1.5, {15, 30, 360, 555}, {15, 30, 360, 555}},
        {"at 2 from a quarter pixel", SceneAt(17.25, 60.3), 2, {35, 121, 495, 821},
         {35, 121, 495, 821}},
        {"12 twips per pixel: the box is larger", SceneAt(0, 0, 3, 287.5, 437.5), 1,
         {0, 0, 288, 438}, {0, 0, 230, 350}},
        {"20 twips per pixel: the box cuts the frame", SceneAt(0, 0, 3, 172.5, 262.5), 1,
         {0, 0, 173, 263}, {0, 0, 173, 263}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DeviceScene scene = DeviceSceneOf(c.scene, c.scale);
        EXPECT_EQ(scene.Sprite, c.sprite);
        EXPECT_EQ(scene.Picture, c.picture);
    }
}

TEST(DeviceSceneOf, TheGlowKeepsItsPlaceOnTheBoxAndShowsOnlyInsideIt) {
    const struct {
        const char* name;
        Scene scene;
        double scale;
        DeviceRect oval, shown;
    } cases[] = {
        {"step 0", WithGlow(SceneAt(40, 60), 0), 1, {224, 228, 321, 335}, {224, 228, 270, 335}},
        {"step 1", WithGlow(SceneAt(40, 60), 1), 1, {224, 241, 321, 328}, {224, 241, 270, 328}},
        // Rounded on its own and moved by the box's device corner: 121 +
        // 363, not 483 from rounding 2 x (60.3 + 181.33) in one go.
        {"step 1 at 2, the box at a fraction", WithGlow(SceneAt(17.25, 60.3), 1), 2,
         {403, 484, 597, 657}, {403, 484, 495, 657}},
        {"running out at the box's bottom", GlowAt(SceneAt(0, 0), 320, 320.0 / 3), 1,
         {184, 320, 281, 427}, {184, 320, 230, 350}},
        {"above the box: nothing shows", GlowAt(SceneAt(0, 0), -40, 80.0 / 3), 1,
         {184, -40, 281, -13}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DeviceScene scene = DeviceSceneOf(c.scene, c.scale);
        // An oval wholly outside the box still has a Cannon1, with an empty Shown; only a hidden
        // glow has none. A failed ASSERT leaves the whole test, which keeps the lines below from
        // reading an empty optional.
        ASSERT_TRUE(scene.Cannon1.has_value());
        EXPECT_EQ(scene.Cannon1->Oval, c.oval);
        EXPECT_EQ(scene.Cannon1->Shown, c.shown);
    }
}

TEST(DeviceSceneOf, TheBeamsBorderFollowsTheScaleAndItsFarEndIsCut) {
    // The beam ends at 28770, so from scale 1 up it is cut, with the inside ending at 16384 and
    // the border beyond it; at 0.25 the end, 7192.5, rounds to 7193 and stays uncut. The border
    // width is the scale rounded, 1.25 giving 1 and 1.5 giving 2, but at least 1.
    const StageRect beam{240, 228, 28530, 106};
    const struct {
        const char* name;
        double scale;
        int border;
        DeviceRect outer, inside;
    } cases[] = {
        {"at 1", 1, 1, {240, 228, 16385, 334}, {241, 229, 16384, 333}},
        {"at 1.25", 1.25, 1, {300, 285, 16385, 418}, {301, 286, 16384, 417}},
        {"at 1.5", 1.5, 2, {360, 342, 16386, 501}, {362, 344, 16384, 499}},
        {"at 2", 2, 2, {480, 456, 16386, 668}, {482, 458, 16384, 666}},
        {"at 3", 3, 3, {720, 684, 16387, 1002}, {723, 687, 16384, 999}},
        {"at a quarter, never thinner than one", 0.25, 1, {60, 57, 7193, 84}, {61, 58, 7192, 83}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DeviceScene scene = DeviceSceneOf(WithBeam(SceneAt(40, 60), beam), c.scale);
        EXPECT_EQ(scene.BorderWidth, c.border);
        ASSERT_TRUE(scene.Cannon2.has_value());
        EXPECT_EQ(scene.Cannon2->Border, c.outer);
        EXPECT_EQ(scene.Cannon2->Inside, c.inside);
    }
}

TEST(DeviceSceneOf, HiddenShapesHaveNoPlaceAndTheClockBoxesAreScaled) {
    const DeviceScene scene = DeviceSceneOf(SceneAt(40, 60), 1.5);
    EXPECT_FALSE(scene.Cannon1.has_value());
    EXPECT_FALSE(scene.Cannon2.has_value());
    // The date box ends where the time box begins, at 441, and 661.5 rounds to 662 for both, so
    // they still meet at 1.5.
    EXPECT_EQ(scene.DateBox, (DeviceRect{437, 641, 558, 662}));
    EXPECT_EQ(scene.TimeBox, (DeviceRect{437, 662, 558, 710}));
}

TEST(Subtract, LeavesUpToFourPiecesAroundTheCut) {
    const DeviceRect a{10, 10, 50, 40};
    // The expected pieces do not overlap: the bands above and below the cut take the full width,
    // then left and right fill only the rows between, 20 to 30 for the hole in the middle. Empty
    // pieces are left out.
    const struct {
        const char* name;
        DeviceRect b;
        std::vector<DeviceRect> pieces;
    } cases[] = {
        {"apart", {60, 10, 70, 40}, {a}},
        {"touching edges do not overlap", {50, 10, 70, 40}, {a}},
        {"all of it", {0, 0, 60, 60}, {}},
        {"a hole in the middle", {20, 20, 30, 30},
         {{10, 10, 50, 20}, {10, 30, 50, 40}, {10, 20, 20, 30}, {30, 20, 50, 30}}},
        {"its left part", {0, 0, 20, 60}, {{20, 10, 50, 40}}},
        {"a corner", {40, 30, 60, 60}, {{10, 10, 50, 30}, {10, 30, 40, 40}}},
        {"an empty one takes nothing", {20, 20, 20, 30}, {a}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DeviceRectPieces pieces = Subtract(a, c.b);
        EXPECT_EQ((std::vector<DeviceRect>{pieces.begin(), pieces.end()}), c.pieces);
    }
}

TEST(RepaintBetween, TheOldAndNewPlacesOfWhatChanged) {
    const Scene base = SceneAt(40, 60);
    const StageRect beam0{240, 228, 28530, 106}, beam1{240, 241.5, 28530, 86};
    const auto framed = [](Scene s, int frame) {
        s.Frame = frame;
        return s;
    };
    // The expected order is the old sprite box less the new one, the new box, then the glow or the
    // beam, old place before new. Beam rectangles leave out the new box, which covers the beam:
    // starting at 240, it is repainted from 270 on.
    const struct {
        const char* name;
        Scene before, after;
        double scale;
        std::vector<DeviceRect> repaint;
    } cases[] = {
        {"nothing changed", base, base, 1, {}},
        {"a move below a device pixel", base, SceneAt(40.2, 60.4), 1, {}},
        {"the same move at 2 is one", base, SceneAt(40.2, 60.4), 2,
         {{80, 120, 540, 121}, {80, 121, 540, 821}}},
        {"a walking step: the strip left behind, then the box", base, SceneAt(50, 60), 1,
         {{40, 60, 50, 410}, {50, 60, 280, 410}}},
        {"a jump step up and right", base, SceneAt(50, 40), 1,
         {{40, 390, 270, 410}, {40, 60, 50, 390}, {50, 40, 280, 390}}},
        {"another frame", base, framed(base, 9), 1, {{40, 60, 270, 410}}},
        {"a frame index out of range shows black as NoFrame does", framed(base, 42),
         framed(base, NoFrame), 1, {}},
        {"the glow appears", base, WithGlow(base, 0), 1, {{224, 228, 270, 335}}},
        // The thinner glow lies within its old place: that one is enough.
        {"the glow thins", WithGlow(base, 0), WithGlow(base, 1), 1, {{224, 228, 270, 335}}},
        {"the glow thins at 2", WithGlow(base, 0), WithGlow(base, 1), 2, {{448, 456, 540, 669}}},
        {"the glow grows", WithGlow(base, 2), WithGlow(base, 1), 1, {{224, 241, 270, 328}}},
        // Cut at the box's bottom the part that shows keeps its bounds, but
        // a taller oval curves differently inside it.
        {"the glow grows below the box", GlowAt(base, 320, 80), GlowAt(base, 320, 90), 1,
         {{224, 380, 270, 410}}},
        {"the glow moves down past its old place", GlowAt(base, 168, 50), GlowAt(base, 200, 50), 1,
         {{224, 228, 270, 278}, {224, 260, 270, 310}}},
        {"the glow hides", WithGlow(base, 3), base, 1, {{224, 268, 270, 315}}},
        {"a new frame repaints the glow with it", WithGlow(base, 1), framed(WithGlow(base, 2), 9),
         1, {{40, 60, 270, 410}}},
        {"the beam appears, beside the box", base, WithBeam(base, beam0), 1,
         {{270, 228, 16385, 334}}},
        {"the beam thins within its old place", WithBeam(base, beam0), WithBeam(base, beam1), 1,
         {{270, 228, 16385, 334}}},
        {"the beam hides at 1.5", WithBeam(base, {240, 268.5, 28530, 46}), base, 1.5,
         {{405, 403, 16386, 472}}},
        {"the beam stays", WithBeam(base, beam0), WithBeam(base, {240, 228.2, 28530, 106}), 1, {}},
        {"a beam across the box: the pieces either side of it", WithBeam(SceneAt(40, 60), {0, 100, 400, 20}),
         WithBeam(SceneAt(40, 60), {0, 100, 400, 30}), 1,
         {{0, 100, 40, 130}, {270, 100, 400, 130}}},
        {"the box moves while the beam changes: the beam's pieces go round the new box",
         WithBeam(base, {0, 100, 400, 20}), WithBeam(SceneAt(50, 60), {0, 101, 400, 20}), 1,
         {{40, 60, 50, 410},
          {50, 60, 280, 410},
          {0, 100, 50, 120},
          {280, 100, 400, 120},
          {0, 101, 50, 121},
          {280, 101, 400, 121}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both scenes are rounded before they are compared, which is why a top moving from 60 to
        // 60.4 names nothing at scale 1, while at 2 it goes from 120 to 120.8, thus 121.
        EXPECT_EQ(Rects(RepaintBetween(DeviceSceneOf(c.before, c.scale),
                                       DeviceSceneOf(c.after, c.scale))),
                  c.repaint);
    }
}

TEST(RepaintBetween, FromNothingOnScreenEverything) {
    // With no earlier scene the answer is one rectangle reaching DeviceReach in each direction,
    // whatever the client area's size, so the painter has to clip it.
    EXPECT_EQ(Rects(RepaintBetween(std::nullopt, DeviceSceneOf(SceneAt(40, 60), 2))),
              (std::vector<DeviceRect>{{-DeviceReach, -DeviceReach, DeviceReach, DeviceReach}}));
}

// A surface painted as every painter paints a device scene: black, the
// beam's border then its inside, the sprite box over it showing its frame
// (each pixel telling the frame and its place in the box) and black
// beyond it, the glow's oval filled within its shown part.
class Surface {
public:
    static constexpr int Width = 320, Height = 420;

    void Paint(const DeviceScene& scene, const DeviceRect& area) {
        // The beam's rectangles can run thousands of pixels past the surface; without this cut the
        // index below would leave pixels_.
        const DeviceRect cut = Intersection(area, {0, 0, Width, Height});
        for (int y = cut.Top; y < cut.Bottom; ++y)
            for (int x = cut.Left; x < cut.Right; ++x) pixels_[y * Width + x] = Colour(scene, x, y);
    }
    void PaintAll(const DeviceScene& scene) { Paint(scene, {0, 0, Width, Height}); }
    bool operator==(const Surface&) const = default;

private:
    static bool In(const DeviceRect& r, int x, int y) {
        return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
    }
    static bool InOval(const DeviceRect& r, int x, int y) {
        // A pixel belongs to the oval when its centre, half a pixel in from its corner, satisfies
        // the ellipse equation. Colour asks only within Shown, so an oval without width or height,
        // whose zero radii would be divided by, does not get here.
        const double rx = r.Width() / 2.0, ry = r.Height() / 2.0;
        const double dx = (x + 0.5 - r.Left - rx) / rx, dy = (y + 0.5 - r.Top - ry) / ry;
        return dx * dx + dy * dy <= 1;
    }
    static int Colour(const DeviceScene& s, int x, int y) {
        enum { Black, Border, Fill, Glow, Frames };
        // The checks run from the topmost layer down. The sprite box answers for each of its
        // pixels, black included, so the beam beneath never shows through; the glow comes before
        // the frame and is drawn even where there is none.
        if (In(s.Sprite, x, y)) {
            if (s.Cannon1 && In(s.Cannon1->Shown, x, y) && InOval(s.Cannon1->Oval, x, y)) return Glow;
            if (!s.HasFrame() || !In(s.Picture, x, y)) return Black;
            // Frame, column and row get their own digits, so a picture left at its old place
            // differs from one painted anew: frame 8 at column 5, row 7 is 4 + 8005007 = 8005011.
            // Columns and rows must stay below 1000, which the 460 by 700 box at scale 2 does.
            return Frames + (s.Frame * 1000 + (x - s.Sprite.Left)) * 1000 + (y - s.Sprite.Top);
        }
        if (s.Cannon2 && In(s.Cannon2->Border, x, y)) return In(s.Cannon2->Inside, x, y) ? Fill : Border;
        return Black;
    }

    // Colour never returns -1, so a pixel left unpainted cannot pass for black.
    std::vector<int> pixels_ = std::vector<int>(Width * Height, -1);
};

// Whatever changes, painting only what RepaintBetween names brings the
// surface to what a full paint of the new scene shows.
TEST(RepaintBetween, PaintingWhatItNamesEqualsAFullRepaint) {
    // The fixed seed makes a failing step repeatable with the same standard library; the
    // distributions may give other numbers with another one.
    std::mt19937 random(18);
    const auto pick = [&random](double from, double to) {
        return std::uniform_real_distribution<double>(from, to)(random);
    };
    const auto chance = [&random](double p) { return std::bernoulli_distribution(p)(random); };
    const double scales[] = {1, 1.25, 1.5, 2};
    Scene scene = SceneAt(40, 60);
    for (int step = 0; step < 400; ++step) {
        // A hundred steps run at each scale. Both scenes of a step use the same one, also when it
        // changes at steps 100, 200 and 300.
        const double scale = scales[(step / 100) % 4];
        Scene next = scene;
        if (chance(0.4)) next.Mekkoro = {pick(-240, 300), pick(-300, 350), 230, 350};
        if (chance(0.3)) next.Mekkoro.Left += pick(-12, 12);
        // The cast cuts towards zero, giving -1 to 10, so indexes beyond both ends of 0 to 9 turn
        // up as well.
        if (chance(0.5)) next.Frame = static_cast<int>(pick(-2, 11));
        if (chance(0.3)) next = chance(0.7) ? WithGlow(next, static_cast<int>(pick(0, 4))) : [&] {
            Scene s = next;
            s.Cannon1.reset();
            return s;
        }();
        if (chance(0.3)) {
            next.Cannon2.reset();
            if (chance(0.7))
                next.Cannon2 = StageRect{pick(-100, 300), pick(-20, 260), pick(10, 28000),
                                         pick(0, 120)};
        }
        if (chance(0.05)) next.Cannon2 = StageRect{pick(-100, 300), pick(-20, 260), 28000, pick(0.1, 2.5)};

        const DeviceScene before = DeviceSceneOf(scene, scale), after = DeviceSceneOf(next, scale);
        Surface repainted, full;
        repainted.PaintAll(before);
        // The old scene is on the surface and only the named areas get the new one, so an area
        // missing from the list leaves stale pixels. Areas may overlap, since each pixel is worked
        // out from the scene alone.
        for (const DeviceRect& rect : RepaintBetween(before, after)) repainted.Paint(after, rect);
        full.PaintAll(after);
        ASSERT_TRUE(repainted == full) << "step " << step << " at scale " << scale;
        scene = next;
    }
}

}  // namespace
}  // namespace testing
}  // namespace mekkoro
