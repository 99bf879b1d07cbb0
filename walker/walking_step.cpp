#include "steps.h"

namespace mekkoro::steps {

void Walk(Walker& walker, Stage& stage, RandomSource& random) {
    // Orders first, in this order; an ordered cannon only stops the walk,
    // the idling step fires it.
    if (walker.CannonRequest) {
        walker.Mode = ModeIdle;
        return;
    }
    if (TakeFallOrJumpOrder(walker)) return;

    walker.PosX = walker.PosX + walker.Speed;
    // AreaWidth is still the one read on the last walking or airborne tick.
    if (OutSideways(walker, stage)) Respawn(walker, stage, random);
    stage.Mekkoro.Left = walker.PosX;
    walker.Phase = Advance(walker.Phase, 4);
    stage.Mekkoro.Frame = CycleStep(walker.Phase) + 3 * walker.Gait;
    walker.AreaWidth = OuterWidthPixels(stage);

    const bool whollyInside =
        walker.PosX < walker.AreaWidth - SpriteWidthPixels(stage) && walker.PosX > 0;
    if (whollyInside && random.Draw() < 0.03f) walker.Mode = ModeIdle;
    if (random.Draw() < 0.0015f) {
        walker.VelY = 0;
        walker.Mode = ModeFall;
        return;
    }
    if (random.Draw() < 0.01f) {
        walker.Phase = 1;
        walker.Mode = ModeCrouch;
    }
}

}  // namespace mekkoro::steps
