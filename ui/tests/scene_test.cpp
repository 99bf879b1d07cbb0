#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "ui/scene.h"

namespace mekkoro {

// Printed by failing expectations.
std::ostream& operator<<(std::ostream& out, const DeviceRect& r) {
    return out << "[" << r.Left << "," << r.Top << " – " << r.Right << "," << r.Bottom << ")";
}
std::ostream& operator<<(std::ostream& out, const StageRect& r) {
    return out << "{" << r.Left << "," << r.Top << " " << r.Width << "×" << r.Height << "}";
}

namespace testing {
namespace {

// A stage at 15 twips per pixel with the sprite box at (left, top).
Stage StageAt(double left, double top, double twipsPerPixel = 15) {
    Stage stage = DesignStage(5865, 7800, twipsPerPixel, twipsPerPixel, 28800);
    stage.Mekkoro.Left = left;
    stage.Mekkoro.Top = top;
    stage.Mekkoro.Frame = 8;
    return stage;
}

Stage WithGlow(Stage stage, double topPoints, double heightPoints) {
    stage.Cannon1 = {topPoints, heightPoints, true};
    return stage;
}

Stage WithBeam(Stage stage, double left, double top, double width, double height) {
    stage.Cannon2 = {left, top, width, height, true};
    return stage;
}

const ClockPanel Panel{{291, 427, 81, 14}, {291, 441, 81, 32}};

std::vector<DeviceRect> Rects(const RepaintRects& rects) { return {rects.begin(), rects.end()}; }

// Cannon1 is placed in points inside the sprite box, but the scene holds
// pixels of the box, with the part outside the box cut away.
TEST(SceneGlow, ConvertsPointsToPixelsOfTheSpriteBoxAndCutsItAtTheBoxsEdges) {
    const struct {
        const char* name;
        double twipsPerPixel, topPoints, heightPoints;
        StageRect oval, shown;
        double twipsPerPixelY = 0;  // the same as across unless given
    } cases[] = {
        // The cannon's four steps: 184 px in, 97 px wide, only 46 px show.
        {"step 0", 15, 126, 80, {184, 168, 97, 320.0 / 3}, {184, 168, 46, 320.0 / 3}},
        {"step 1", 15, 136, 65, {184, 544.0 / 3, 97, 260.0 / 3}, {184, 544.0 / 3, 46, 260.0 / 3}},
        {"step 2", 15, 146, 50, {184, 584.0 / 3, 97, 200.0 / 3}, {184, 584.0 / 3, 46, 200.0 / 3}},
        {"step 3", 15, 156, 35, {184, 208, 97, 140.0 / 3}, {184, 208, 46, 140.0 / 3}},
        // Points are twips, the box's pixels follow the screen: at 12
        // twips per pixel the box is 287.5 px wide and the glow 121.25.
        {"12 twips per pixel", 12, 126, 80, {230, 210, 121.25, 400.0 / 3},
         {230, 210, 57.5, 400.0 / 3}},
        // Across by the horizontal twips per pixel, down by the vertical.
        {"12 across, 15 down", 12, 126, 80, {230, 168, 121.25, 320.0 / 3},
         {230, 168, 57.5, 320.0 / 3}, 15},
        {"running out at the bottom", 15, 240, 80, {184, 320, 97, 320.0 / 3},
         {184, 320, 46, 30}},
        {"above the box: nothing shows", 15, -30, 20, {184, -40, 97, 80.0 / 3}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage = StageAt(17.5, 40, c.twipsPerPixel);
        if (c.twipsPerPixelY != 0) {
            stage = DesignStage(5865, 7800, c.twipsPerPixel, c.twipsPerPixelY, 28800);
            stage.Mekkoro.Left = 17.5;
        }
        const Scene scene = SceneOf(WithGlow(stage, c.topPoints, c.heightPoints), Panel);
        ASSERT_TRUE(scene.Cannon1.has_value());
        EXPECT_DOUBLE_EQ(scene.Cannon1->Oval.Left, c.oval.Left);
        EXPECT_DOUBLE_EQ(scene.Cannon1->Oval.Top, c.oval.Top);
        EXPECT_DOUBLE_EQ(scene.Cannon1->Oval.Width, c.oval.Width);
        EXPECT_DOUBLE_EQ(scene.Cannon1->Oval.Height, c.oval.Height);
        EXPECT_DOUBLE_EQ(scene.Cannon1->Shown.Left, c.shown.Left);
        EXPECT_DOUBLE_EQ(scene.Cannon1->Shown.Top, c.shown.Top);
        EXPECT_DOUBLE_EQ(scene.Cannon1->Shown.Width, c.shown.Width);
        EXPECT_DOUBLE_EQ(scene.Cannon1->Shown.Height, c.shown.Height);
    }
}

TEST(SceneOfStage, CarriesTheSpriteBoxItsFrameTheBeamAndThePanel) {
    const Scene scene = SceneOf(WithBeam(StageAt(-12.25, 33.5), 187.75, 201.5, 28565, 86), Panel);
    EXPECT_EQ(scene.Frame, 8);
    EXPECT_EQ(scene.Mekkoro, (StageRect{-12.25, 33.5, 230, 350}));
    EXPECT_EQ(scene.Cannon2, (StageRect{187.75, 201.5, 28565, 86})) << "the beam is not cut";
    EXPECT_EQ(scene.DateBox, Panel.Date);
    EXPECT_EQ(scene.TimeBox, Panel.Time);
}

TEST(SceneOfStage, HiddenShapesHaveNoPlace) {
    Stage stage = WithBeam(WithGlow(StageAt(0, 0), 126, 80), 200, 168, 28000, 106);
    stage.Cannon1.Visible = false;
    stage.Cannon2.Visible = false;
    stage.Mekkoro.Frame = NoFrame;
    const Scene scene = SceneOf(stage, Panel);
    EXPECT_FALSE(scene.Cannon1.has_value());
    EXPECT_FALSE(scene.Cannon2.has_value());
    EXPECT_EQ(scene.Frame, NoFrame);
    Stage plain = StageAt(0, 0);  // the shapes hidden at their design places
    plain.Mekkoro.Frame = NoFrame;
    EXPECT_EQ(scene, SceneOf(plain, Panel)) << "where a hidden shape stands makes no difference";
}

TEST(DeviceRounding, RoundsEachEdgeOnItsOwnAtEveryScale) {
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
            const DeviceRect left = ToDevice(StageRect{edge - 33.25, 0, 33.25, 10}, scale);
            const DeviceRect right = ToDevice(StageRect{edge, 0, 71.75, 10}, scale);
            EXPECT_EQ(left.Right, right.Left);
        }
    }
}

TEST(BeamFills, BorderRingInsideTheBeamAndCutToTheArea) {
    const DeviceRect area{0, 0, 372, 473};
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

// What a backend repaints between two scenes must cover every pixel whose
// picture changed, and nothing needs repainting when none did.
TEST(SceneChanges, RepaintTheOldAndTheNewPlaceOfWhatChanged) {
    const Stage base = StageAt(40, 60);
    const struct {
        const char* name;
        Stage before, after;
        double scale;
        bool moves, wholeSprite;
        std::vector<DeviceRect> spriteParts, clientParts;
    } cases[] = {
        {"nothing changed", base, base, 1, false, false, {}, {}},
        {"a move below a device pixel", base, StageAt(40.2, 60.4), 1, false, false, {}, {}},
        {"the same move at scale 2 is one", base, StageAt(40.2, 60.4), 2, true, false, {}, {}},
        {"a walking step", base, StageAt(50, 60), 1, true, false, {}, {}},
        {"another frame", base,
         [&] {
             Stage s = base;
             s.Mekkoro.Frame = 9;
             return s;
         }(),
         1, false, true, {}, {}},
        {"the glow appears", base, WithGlow(base, 126, 80), 1, false, false,
         {{184, 168, 230, 275}}, {}},
        {"the glow thins", WithGlow(base, 126, 80), WithGlow(base, 136, 65), 1, false, false,
         {{184, 168, 230, 275}, {184, 181, 230, 268}}, {}},
        {"the glow thins at 2", WithGlow(base, 126, 80), WithGlow(base, 136, 65), 2, false,
         false, {{368, 336, 460, 549}, {368, 363, 460, 536}}, {}},
        // Cut at the box's bottom the part that shows keeps its bounds, but
        // a taller oval curves differently inside it.
        {"the glow grows below the box", WithGlow(base, 240, 80), WithGlow(base, 240, 90), 1,
         false, false, {{184, 320, 230, 350}, {184, 320, 230, 350}}, {}},
        {"the glow hides", WithGlow(base, 156, 35), base, 1, false, false, {{184, 208, 230, 255}},
         {}},
        {"a new frame repaints the glow with it", WithGlow(base, 126, 80),
         [&] {
             Stage s = WithGlow(base, 136, 65);
             s.Mekkoro.Frame = 9;
             return s;
         }(),
         1, false, true, {}, {}},
        {"the beam appears", base, WithBeam(base, 240, 228, 28530, 106), 1, false, false, {},
         {{240, 228, 28770, 334}}},
        {"the beam steps down", WithBeam(base, 240, 228, 28530, 106),
         WithBeam(base, 240, 241.5, 28530, 86), 1, false, false, {},
         {{240, 228, 28770, 334}, {240, 242, 28770, 328}}},
        {"the beam hides", WithBeam(base, 240, 268.5, 28530, 46), base, 1.5, false, false, {},
         {{360, 403, 43155, 472}}},
        {"the beam stays", WithBeam(base, 240, 228, 28530, 106),
         WithBeam(base, 240, 228.2, 28530, 106), 1, false, false, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SceneChanges changes =
            ChangesBetween(SceneOf(c.before, Panel), SceneOf(c.after, Panel), c.scale);
        EXPECT_EQ(changes.MoveSprite.has_value(), c.moves);
        if (c.moves && changes.MoveSprite) {
            EXPECT_EQ(*changes.MoveSprite, ToDevice(SceneOf(c.after, Panel).Mekkoro, c.scale));
        }
        EXPECT_EQ(changes.RepaintSprite, c.wholeSprite);
        EXPECT_EQ(Rects(changes.SpriteParts), c.spriteParts);
        EXPECT_EQ(Rects(changes.ClientParts), c.clientParts);
    }
}

TEST(SceneChanges, TheFirstShowingPaintsEverything) {
    const Scene scene = SceneOf(WithBeam(WithGlow(StageAt(-104, 32), 126, 80), 96, 200, 28000, 106),
                                Panel);
    const SceneChanges changes = ChangesBetween(std::nullopt, scene, 1.5);
    ASSERT_TRUE(changes.MoveSprite.has_value());
    EXPECT_EQ(*changes.MoveSprite, (DeviceRect{-156, 48, 189, 573}));
    EXPECT_TRUE(changes.RepaintSprite);
    EXPECT_EQ(Rects(changes.ClientParts), (std::vector<DeviceRect>{{144, 300, 42144, 459}}));
}

}  // namespace
}  // namespace testing
}  // namespace mekkoro
