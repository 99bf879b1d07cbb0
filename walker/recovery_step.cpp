#include "steps.h"

namespace mekkoro::steps {

void Recover(Walker& walker, Stage& stage, RandomSource& random) {
    if (StanceFrames(walker, stage)) return;

    // A pending order always walks on, so the walking step takes it up; it
    // still consumes the same draws as none.
    const bool pending = walker.CannonRequest || walker.JumpRequest || walker.FallRequest;
    const float r1 = random.Draw();
    if (!pending && r1 < 0.1f) {
        walker.VelY = 0;
        walker.Mode = ModeFall;
        return;
    }
    const float r2 = random.Draw();
    if (!pending && r2 < 0.1f) {
        walker.Phase = 1;
        walker.Mode = ModeCrouch;
        return;
    }
    walker.Mode = ModeWalk;
    walker.Gait = random.Draw() < 0.2f ? 1 : 0;
    PickSpeed(walker, random);
}

}  // namespace mekkoro::steps
