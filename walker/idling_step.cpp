#include "steps.h"

namespace mekkoro::steps {

void Idle(Walker& walker, Stage& stage, RandomSource& random) {
    if (TakeFallOrJumpOrder(walker)) return;

    walker.Phase = Advance(walker.Phase, 4);
    stage.Mekkoro.Frame = CycleStep(walker.Phase) + 3;
    if (walker.Phase == 0) walker.IdleCycles = static_cast<std::int16_t>(walker.IdleCycles + 1);

    // The draw is made on every tick that gets here, ordered or not.
    const bool byChance = random.Draw() < 0.03f;
    if (byChance || (walker.Phase == 0 && walker.CannonRequest)) {
        walker.CannonRequest = false;
        walker.Mode = ModeCannon;
        walker.Phase = 0;
        return;
    }
    if (!(random.Draw() < 0.01f)) return;
    walker.Mode = ModeWalk;
    walker.IdleCycles = 0;
    walker.Gait = random.Draw() < 0.2f ? 1 : 0;
}

}  // namespace mekkoro::steps
