#include "steps.h"

namespace mekkoro::steps {

void Airborne(Walker& walker, Stage& stage, RandomSource& random) {
    walker.PosX = walker.PosX + walker.Speed;
    stage.Mekkoro.Left = walker.PosX;

    if (stage.Mekkoro.Top + walker.VelY >= walker.LaunchTop) {
        // Lands where it is: not moved down, not set onto LaunchTop.
        walker.Phase = 1;
        walker.Mode = ModeRecover;
    } else {
        stage.Mekkoro.Top = stage.Mekkoro.Top + walker.VelY;
        walker.VelY = static_cast<std::int16_t>(walker.VelY + 7);
    }

    walker.AreaWidth = OuterWidthPixels(stage);
    // Also on the landing tick: leaving the window wins over landing.
    if (OutSideways(walker, stage)) Respawn(walker, stage, random);
}

}  // namespace mekkoro::steps
