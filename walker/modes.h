#pragma once

#include <cstdint>

namespace mekkoro {

// The seven behaviour modes, stored in the record's 16-bit field. Every
// branch of WalkerTick is named after one of them.
enum class Mode : std::int16_t {
    ModeWalk = 0,      // walks across the window
    ModeIdle = 1,      // sways in place
    ModeCannon = 2,    // fires the beam
    ModeRecover = 3,   // two stance frames, then chooses what comes next
    ModeFall = 4,      // drops out through the bottom of the window
    ModeCrouch = 5,    // two stance frames, then leaves the ground
    ModeAirborne = 6,  // flies until it lands or leaves the window
};
using enum Mode;

}  // namespace mekkoro
