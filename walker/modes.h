#pragma once

#include <cstdint>

namespace mekkoro {

inline constexpr std::int16_t ModeWalk = 0;
inline constexpr std::int16_t ModeIdle = 1;
inline constexpr std::int16_t ModeCannon = 2;
inline constexpr std::int16_t ModeRecover = 3;
inline constexpr std::int16_t ModeFall = 4;
inline constexpr std::int16_t ModeCrouch = 5;
inline constexpr std::int16_t ModeAirborne = 6;

}  // namespace mekkoro
