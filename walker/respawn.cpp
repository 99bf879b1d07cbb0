/*
 * Restarts the walk beyond the left edge with three draws, in the order top, gait, speed; Phase
 * and any pending orders carry over.
 */
#include "behaviour.h"
#include "steps.h"

namespace mekkoro {

void Respawn(Walker& walker, Stage& stage, RandomSource& random) {
    walker.AreaHeight = steps::OuterHeightPixels(stage);
    walker.Mode = ModeWalk;
    walker.PosX = -steps::SpriteWidthPixels(stage);
    stage.Mekkoro.Left = walker.PosX;
    stage.Mekkoro.Top = random.Draw() * (walker.AreaHeight - stage.Mekkoro.Height);
    walker.Gait = random.Draw() < 0.3f ? 1 : 0;
    walker.Speed = random.Draw() < 0.2f ? 30 : 10;
}

}  // namespace mekkoro
