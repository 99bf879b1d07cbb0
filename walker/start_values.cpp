#include "behaviour.h"
#include "steps.h"

namespace mekkoro {

void ApplyStartValues(Walker& walker, Stage& stage, RandomSource& random) {
    walker.Gait = 0;
    walker.Speed = 10;
    walker.AreaWidth = steps::OuterWidthPixels(stage);
    walker.AreaHeight = steps::OuterHeightPixels(stage);
    // The height is read afresh here, not taken from AreaHeight.
    const double room = stage.Form1.OuterHeight / stage.Screen.TwipsPerPixelY -
                        stage.Mekkoro.Height;
    const float r = random.Draw();
    stage.Mekkoro.Top = r * room;
}

}  // namespace mekkoro
