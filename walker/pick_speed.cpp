/*
 * Weighs four speeds with up to three draws: -10 at 10%, -30 at 9%, 30 at 24.3%, 10 at 56.7%.
 */
#include "behaviour.h"

namespace mekkoro {

void PickSpeed(Walker& walker, RandomSource& random) {
    if (random.Draw() < 0.1f) {
        walker.Speed = -10;
    } else if (random.Draw() < 0.1f) {
        walker.Speed = -30;
    } else {
        walker.Speed = random.Draw() < 0.3f ? 30 : 10;
    }
}

}  // namespace mekkoro
