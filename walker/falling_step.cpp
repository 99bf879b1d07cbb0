#include "steps.h"

namespace mekkoro::steps {

void Fall(Walker& walker, Stage& stage, RandomSource& random) {
    walker.Phase = Advance(walker.Phase, 4);
    stage.Mekkoro.Frame = CycleStep(walker.Phase);  // strides, whatever the gait
    stage.Mekkoro.Top = stage.Mekkoro.Top + walker.VelY;
    walker.VelY = static_cast<std::int16_t>(walker.VelY + 7);
    // AreaHeight is the height the last respawn saw, not the current one.
    if (stage.Mekkoro.Top > walker.AreaHeight) Respawn(walker, stage, random);
}

}  // namespace mekkoro::steps
