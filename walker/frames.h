#pragma once

#include <array>

// The ten frame pictures by what they show. The walker picks them by these
// names and the frame generator poses the robot for each of them.
namespace mekkoro::frames {

inline constexpr int Count = 10;
// Each frame's size in pixels, the sprite box's at 15 twips per pixel.
inline constexpr int Width = 230;
inline constexpr int Height = 350;

// The strides: walking with gait 0, and falling.
inline constexpr int StrideLeftKneeUp = 0;
inline constexpr int StrideWide = 1;
inline constexpr int StrideRightKneeUp = 2;

// The wide stance: swaying, walking with gait 1, the crouch, the recovery
// and the flight.
inline constexpr int StanceWide = 3;
inline constexpr int StanceShifted = 4;
inline constexpr int StanceDeep = 5;

// The deep squat of the cannon: the first is the opening and closing frame
// of each shot, the second the squat braced for it.
inline constexpr int CannonSquat = 6;
inline constexpr int CannonBraced = 7;

// The cannon charging: the glow at the muzzle.
inline constexpr int Charge = 8;

// The cannon firing.
inline constexpr int Flash = 9;

// A four-phase cycle of walking, swaying and falling, by Phase 0 to 3: the
// middle frame comes twice.
using Cycle = std::array<int, 4>;
inline constexpr Cycle StrideCycle = {StrideLeftKneeUp, StrideWide, StrideRightKneeUp, StrideWide};
inline constexpr Cycle StanceCycle = {StanceWide, StanceShifted, StanceDeep, StanceShifted};

// The crouch and the recovery count Phase down from 1 to 0 and show, by
// Phase, these frames: the shifted stance first, then the wide one.
inline constexpr std::array<int, 2> SettleFrames = {StanceWide, StanceShifted};

}  // namespace mekkoro::frames
