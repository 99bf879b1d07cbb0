#pragma once

#include "behaviour.h"

// The branches of WalkerTick, one per mode. Each does one step and returns.
namespace mekkoro::steps {

void Walk(Walker& walker, Stage& stage, RandomSource& random);
void Idle(Walker& walker, Stage& stage, RandomSource& random);
void Cannon(Walker& walker, Stage& stage);
void Recover(Walker& walker, Stage& stage, RandomSource& random);
void Fall(Walker& walker, Stage& stage, RandomSource& random);
void Crouch(Walker& walker, Stage& stage, RandomSource& random);
void Airborne(Walker& walker, Stage& stage, RandomSource& random);

// Frame offset for a four-phase cycle: phases 0, 1, 2, 3 give 0, 1, 2, 1.
inline int CycleStep(std::int16_t phase) { return phase == 3 ? 1 : phase; }

inline std::int16_t Advance(std::int16_t phase, int period) {
    return static_cast<std::int16_t>((phase + 1) % period);
}

// The window's outer width in pixels, as the walker keeps it.
inline float OuterWidthPixels(const Stage& stage) {
    return static_cast<float>(stage.Form1.OuterWidth / stage.Screen.TwipsPerPixelX);
}

inline float OuterHeightPixels(const Stage& stage) {
    return static_cast<float>(stage.Form1.OuterHeight / stage.Screen.TwipsPerPixelY);
}

// The sprite's width in the walker's single precision, the value Respawn
// puts into PosX: at screen settings where the width in pixels is not a
// whole or half number (9 twips a pixel gives 383.33...), comparing the
// single PosX with the double width would count Respawn's own place as out.
inline float SpriteWidthPixels(const Stage& stage) {
    return static_cast<float>(stage.Mekkoro.Width);
}

// Left the window sideways: beyond either edge, both tests strict.
inline bool OutSideways(const Walker& walker, const Stage& stage) {
    return walker.PosX < -SpriteWidthPixels(stage) || walker.PosX > walker.AreaWidth;
}

// An ordered fall, else an ordered jump, as walking and idling take them
// up: clears that one flag and hands over. False when neither is pending.
inline bool TakeFallOrJumpOrder(Walker& walker) {
    if (walker.FallRequest) {
        walker.FallRequest = false;
        walker.VelY = 0;
        walker.Mode = ModeFall;
        return true;
    }
    if (walker.JumpRequest) {
        walker.JumpRequest = false;
        walker.Phase = 1;
        walker.Mode = ModeCrouch;
        return true;
    }
    return false;
}

// The two frames shared by the crouch and the recovery: shows frame
// Phase + 3 and counts Phase down. False once Phase has run below 0.
inline bool StanceFrames(Walker& walker, Stage& stage) {
    if (walker.Phase < 0) return false;
    stage.Mekkoro.Frame = walker.Phase + 3;
    walker.Phase = static_cast<std::int16_t>(walker.Phase - 1);
    return true;
}

}  // namespace mekkoro::steps
