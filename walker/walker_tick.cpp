/*
 * Runs one step per call, chosen by the walker's mode; when a step such as Walk changes Mode, the
 * new mode's step waits for the next call.
 */
#include "behaviour.h"
#include "steps.h"

namespace mekkoro {

void WalkerTick(Walker& walker, Stage& stage, RandomSource& random) {
    switch (walker.Mode) {
        case ModeWalk: steps::Walk(walker, stage, random); break;
        case ModeIdle: steps::Idle(walker, stage, random); break;
        case ModeCannon: steps::Cannon(walker, stage); break;
        case ModeRecover: steps::Recover(walker, stage, random); break;
        case ModeFall: steps::Fall(walker, stage, random); break;
        case ModeCrouch: steps::Crouch(walker, stage, random); break;
        // Catches any mode without a case above, so a new non-airborne mode needs its own case.
        default: steps::Airborne(walker, stage, random); break;
    }
}

}  // namespace mekkoro
