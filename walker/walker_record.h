#pragma once

#include <cstdint>

#include "modes.h"

namespace mekkoro {

// The robot's whole behaviour state. Field kinds and order follow the
// window's variables: single precision for positions and sizes, 16-bit
// integers for counters and speeds. Everything starts at 0 or false.
struct Walker {
    float PosX = 0;  // master copy of the sprite's left edge, pixels
    std::int16_t Phase = 0;
    float AreaWidth = 0;  // window's outer width, pixels
    mekkoro::Mode Mode = ModeWalk;
    std::int16_t IdleCycles = 0;
    std::int16_t Gait = 0;   // 0 strides, 1 wide stance
    std::int16_t Speed = 0;  // pixels per tick, negative is leftwards
    float AreaHeight = 0;    // window's outer height, pixels
    std::int16_t VelY = 0;   // pixels per tick, positive is downwards
    float LaunchTop = 0;     // the landing level of a jump
    bool CannonRequest = false;
    bool JumpRequest = false;
    bool FallRequest = false;

    bool operator==(const Walker&) const = default;
};

}  // namespace mekkoro
