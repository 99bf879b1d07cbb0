#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "ui/scene.h"

namespace mekkoro {

// Printed by failing expectations.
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

}  // namespace
}  // namespace testing
}  // namespace mekkoro
