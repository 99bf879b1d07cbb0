/*
 * Counts down two stance frames, then spends a third tick on the launch, the only one that draws.
 */
#include "steps.h"

namespace mekkoro::steps {

void Crouch(Walker& walker, Stage& stage, RandomSource& random) {
    if (StanceFrames(walker, stage)) return;

    walker.Mode = ModeAirborne;
    walker.VelY = -50;
    walker.LaunchTop = static_cast<float>(stage.Mekkoro.Top);
    PickSpeed(walker, random);
    stage.Mekkoro.Frame = 3;
}

}  // namespace mekkoro::steps
