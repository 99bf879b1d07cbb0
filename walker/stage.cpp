/*
 * Converts design places and sizes from twips into the unit each control is later moved in, so the
 * walking code can add its offsets without further scaling.
 */
#include "stage.h"

#include "sprite_design.h"

namespace mekkoro {

Stage DesignStage(double outerWidthTwips, double outerHeightTwips,
                  double twipsPerPixelX, double twipsPerPixelY,
                  double screenWidthTwips) {
    Stage stage;
    stage.Form1 = {outerWidthTwips, outerHeightTwips};
    stage.Screen = {twipsPerPixelX, twipsPerPixelY, screenWidthTwips};

    stage.Mekkoro.Left = SpriteDesign::Left / twipsPerPixelX;
    stage.Mekkoro.Top = SpriteDesign::Top / twipsPerPixelY;
    stage.Mekkoro.Width = SpriteDesign::Width / twipsPerPixelX;
    stage.Mekkoro.Height = SpriteDesign::Height / twipsPerPixelY;

    // Points are a fixed 20 twips whatever the screen's metrics, so the glow's height is 1335 / 20
    // = 66.75 on any screen.
    stage.Cannon1.Top = GlowDesign::Top / TwipsPerPoint;
    stage.Cannon1.Height = GlowDesign::Height / TwipsPerPoint;

    stage.Cannon2.Left = BeamDesign::Left / twipsPerPixelX;
    stage.Cannon2.Top = BeamDesign::Top / twipsPerPixelY;
    stage.Cannon2.Width = BeamDesign::Width / twipsPerPixelX;
    stage.Cannon2.Height = BeamDesign::Height / twipsPerPixelY;
    return stage;
}

}  // namespace mekkoro
