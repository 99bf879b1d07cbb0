#pragma once

#include "modes.h"
#include "random_source.h"
#include "stage.h"
#include "walker_record.h"

namespace mekkoro {

// Gait, Speed, the window's size and the sprite's random top edge: the
// first steps of start-up, and the run's first draw.
void ApplyStartValues(Walker& walker, Stage& stage, RandomSource& random);

// One behaviour step: runs the branch of the mode the tick begins with.
void WalkerTick(Walker& walker, Stage& stage, RandomSource& random);

// Puts the sprite back just outside the left edge, walking, at a random
// height, with a fresh gait and a fresh positive speed.
void Respawn(Walker& walker, Stage& stage, RandomSource& random);

// Draws a new speed, which may point left.
void PickSpeed(Walker& walker, RandomSource& random);

}  // namespace mekkoro
