// The walker: the robot's behaviour, one step per Timer1 tick.
//
// The seven modes and how they hand over to each other:
//
//          ┌──────────── Respawn ◄── left the window: sideways while walking
//          ▼                         or flying, downwards while falling
//      ModeWalk ───► ModeIdle ───► ModeCannon ───► ModeRecover ───► ModeWalk
//        │  ◄────────  │                            │  │    ▲
//        │             │                            │  │    │
//        ├─────────────┼────► ModeFall ◄────────────┘  │    │
//        └─────────────┴────► ModeCrouch ◄─────────────┘    │
//                                 │                         │
//                                 └──► ModeAirborne ────────┘ lands
//
//   Walk → Idle          a cannon order; by chance, wholly inside the window
//   Walk → Fall, Crouch  a fall or jump order; by chance
//   Idle → Walk          by chance
//   Idle → Fall, Crouch  a fall or jump order
//   Idle → Cannon        by chance; a cannon order once Phase comes round to 0
//   Cannon → Recover     the shots idling earned are spent
//   Recover → Fall, Crouch by chance with nothing ordered; else → Walk
//   Crouch → Airborne    after its two frames
//
// A mode hands over by setting Mode (with the one value the next mode needs
// on entry); the new mode runs from the next tick. Each step below makes its
// draws in the order of its chances table, but only as far as it goes: where
// a step returns, the draws after it are not made. Walking draws no jump
// after a fall, and draws idling only while wholly inside the window; idling
// draws no walk after a shot, and no gait unless it walks on; recovering
// draws nothing after a fall or a jump it takes. A draw made whatever the
// orders are says so where it is made.

#include <array>

#include "behaviour.h"
#include "frames.h"

namespace mekkoro {
namespace {

bool DrawBelow(RandomSource& random, float threshold) { return random.Draw() < threshold; }

inline constexpr std::int16_t Gravity = 7;       // added to VelY after each vertical move
inline constexpr std::int16_t LaunchVelY = -50;  // VelY as a jump leaves the ground

std::int16_t Advance(std::int16_t phase, int period) {
    return static_cast<std::int16_t>((phase + 1) % period);
}

// The window's outer size in pixels, as the walker keeps it.
float OuterWidthPixels(const Stage& stage) {
    return static_cast<float>(stage.Form1.OuterWidth / stage.Screen.TwipsPerPixelX);
}
float OuterHeightPixels(const Stage& stage) {
    return static_cast<float>(stage.Form1.OuterHeight / stage.Screen.TwipsPerPixelY);
}

// The sprite's width in the walker's single precision, the value Respawn
// puts into PosX: at screen settings where the width in pixels is not a
// whole or half number (9 twips a pixel gives 383.33...), comparing the
// single PosX with the double width would count Respawn's own place as out.
float SpriteWidthPixels(const Stage& stage) { return static_cast<float>(stage.Mekkoro.Width); }

// Left the window sideways: beyond either edge, both tests strict.
bool OutSideways(const Walker& walker, const Stage& stage) {
    return walker.PosX < -SpriteWidthPixels(stage) || walker.PosX > walker.AreaWidth;
}

// An ordered fall, else an ordered jump, as walking and idling take them
// up: clears that one flag and hands over. False when neither is pending.
bool TakeFallOrJumpOrder(Walker& walker) {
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

// The two frames the crouch and the recovery begin with: shows the settle
// frame of Phase and counts Phase down. False once Phase has run below 0.
bool SettleFrames(Walker& walker, Stage& stage) {
    if (walker.Phase < 0) return false;
    stage.Mekkoro.Frame = frames::SettleFrames[static_cast<std::size_t>(walker.Phase)];
    walker.Phase = static_cast<std::int16_t>(walker.Phase - 1);
    return true;
}

// ModeWalk ---------------------------------------------------------------

struct WalkingChances {
    static constexpr float Idle = 0.03f;  // drawn only while wholly inside the window
    static constexpr float Fall = 0.0015f;
    static constexpr float Jump = 0.01f;
};

void Walk(Walker& walker, Stage& stage, RandomSource& random) {
    // Orders first, in this order; an ordered cannon only stops the walk,
    // the idling step fires it.
    if (walker.CannonRequest) {
        walker.Mode = ModeIdle;
        return;
    }
    if (TakeFallOrJumpOrder(walker)) return;

    walker.PosX = walker.PosX + walker.Speed;
    // AreaWidth is still the one read on the last walking or airborne tick.
    if (OutSideways(walker, stage)) Respawn(walker, stage, random);
    stage.Mekkoro.Left = walker.PosX;
    walker.Phase = Advance(walker.Phase, 4);
    const frames::Cycle& cycle = walker.Gait == 1 ? frames::StanceCycle : frames::StrideCycle;
    stage.Mekkoro.Frame = cycle[static_cast<std::size_t>(walker.Phase)];
    walker.AreaWidth = OuterWidthPixels(stage);

    const bool whollyInside =
        walker.PosX < walker.AreaWidth - SpriteWidthPixels(stage) && walker.PosX > 0;
    // A fall or a jump drawn below overrides the switch to idling.
    if (whollyInside && DrawBelow(random, WalkingChances::Idle)) walker.Mode = ModeIdle;
    if (DrawBelow(random, WalkingChances::Fall)) {
        walker.VelY = 0;
        walker.Mode = ModeFall;
        return;
    }
    if (DrawBelow(random, WalkingChances::Jump)) {
        walker.Phase = 1;
        walker.Mode = ModeCrouch;
    }
}

// ModeIdle ---------------------------------------------------------------

struct IdlingChances {
    static constexpr float Cannon = 0.03f;   // drawn on every tick that sways
    static constexpr float Walk = 0.01f;
    static constexpr float WideGait = 0.2f;  // the gait it walks on with
};

void Idle(Walker& walker, Stage& stage, RandomSource& random) {
    if (TakeFallOrJumpOrder(walker)) return;

    walker.Phase = Advance(walker.Phase, 4);
    stage.Mekkoro.Frame = frames::StanceCycle[static_cast<std::size_t>(walker.Phase)];
    if (walker.Phase == 0) walker.IdleCycles = static_cast<std::int16_t>(walker.IdleCycles + 1);

    // The draw is made on every tick that gets here, ordered or not.
    const bool cannonByChance = DrawBelow(random, IdlingChances::Cannon);
    if (cannonByChance || (walker.Phase == 0 && walker.CannonRequest)) {
        walker.CannonRequest = false;
        walker.Mode = ModeCannon;
        walker.Phase = 0;
        return;
    }
    if (!DrawBelow(random, IdlingChances::Walk)) return;
    walker.Mode = ModeWalk;
    walker.IdleCycles = 0;
    walker.Gait = DrawBelow(random, IdlingChances::WideGait) ? 1 : 0;
}

// ModeCannon -------------------------------------------------------------

// What the glow and the beam do on a phase of the shot.
enum class Shapes { Unchanged, Show, Hide };

inline constexpr int NoBand = -1;

struct CannonPhase {
    int frame;
    int band;  // step of the band glow and beam cover, or NoBand
    Shapes shapes;
    bool shotEnds;  // spends two of the cycles idling earned
};

// One shot, by Phase after its advance.
inline constexpr std::array<CannonPhase, 8> CannonPhases = {{
    // frame               band    glow and beam      shot ends
    {frames::CannonSquat,  NoBand, Shapes::Unchanged, true},
    {frames::CannonBraced, NoBand, Shapes::Unchanged, false},
    {frames::Charge,       0,      Shapes::Show,      false},
    {frames::Flash,        1,      Shapes::Unchanged, false},
    {frames::Flash,        2,      Shapes::Unchanged, false},
    {frames::Charge,       3,      Shapes::Unchanged, false},
    {frames::CannonBraced, NoBand, Shapes::Hide,      false},
    {frames::CannonSquat,  NoBand, Shapes::Unchanged, false},
}};

// The glow (points, inside the box) and the beam (pixels, on the window)
// cover one band of the robot that thins as it sinks.
void PlaceBand(Stage& stage, int band) {
    const double top = stage.Mekkoro.Top;
    stage.Cannon2.Top = top + 168 + 13.5 * band;
    stage.Cannon2.Height = 106 - 20 * band;
    stage.Cannon1.Top = 126 + 10 * band;
    stage.Cannon1.Height = 80 - 15 * band;
}

void Cannon(Walker& walker, Stage& stage) {
    walker.Phase = Advance(walker.Phase, 8);
    const CannonPhase& phase = CannonPhases[static_cast<std::size_t>(walker.Phase)];
    stage.Mekkoro.Frame = phase.frame;

    // The band first, so the shapes show already placed.
    if (phase.band != NoBand) PlaceBand(stage, phase.band);
    if (phase.shapes == Shapes::Show) {
        // From the muzzle on; the screen's width stays in twips: many times
        // the window's width in pixels, so the beam always runs past the
        // right edge.
        stage.Cannon2.Left = stage.Mekkoro.Left + 200;
        stage.Cannon2.Width = stage.Screen.Width - stage.Mekkoro.Left - stage.Mekkoro.Width;
        stage.Cannon1.Visible = true;
        stage.Cannon2.Visible = true;
    }
    if (phase.shapes == Shapes::Hide) {
        stage.Cannon1.Visible = false;
        stage.Cannon2.Visible = false;
    }
    if (phase.shotEnds) {
        walker.IdleCycles = static_cast<std::int16_t>(walker.IdleCycles - 2);
        if (walker.IdleCycles < 1) {
            walker.IdleCycles = 0;
            walker.Mode = ModeRecover;
            walker.Phase = 1;
        }
    }
}

// ModeRecover ------------------------------------------------------------

struct RecoveryChances {
    static constexpr float Fall = 0.1f;      // drawn on every deciding tick
    static constexpr float Jump = 0.1f;      // drawn unless it falls
    static constexpr float WideGait = 0.2f;  // the gait it walks on with
};

void Recover(Walker& walker, Stage& stage, RandomSource& random) {
    if (SettleFrames(walker, stage)) return;

    // A pending order always walks on, so the walking step takes it up; it
    // still consumes the same draws as none.
    const bool pending = walker.CannonRequest || walker.JumpRequest || walker.FallRequest;
    const bool fallByChance = DrawBelow(random, RecoveryChances::Fall);
    if (!pending && fallByChance) {
        walker.VelY = 0;
        walker.Mode = ModeFall;
        return;
    }
    const bool jumpByChance = DrawBelow(random, RecoveryChances::Jump);
    if (!pending && jumpByChance) {
        walker.Phase = 1;
        walker.Mode = ModeCrouch;
        return;
    }
    walker.Mode = ModeWalk;
    walker.Gait = DrawBelow(random, RecoveryChances::WideGait) ? 1 : 0;
    PickSpeed(walker, random);
}

// ModeFall ---------------------------------------------------------------

void Fall(Walker& walker, Stage& stage, RandomSource& random) {
    walker.Phase = Advance(walker.Phase, 4);
    // The strides, whatever the gait.
    stage.Mekkoro.Frame = frames::StrideCycle[static_cast<std::size_t>(walker.Phase)];
    stage.Mekkoro.Top = stage.Mekkoro.Top + walker.VelY;
    walker.VelY = static_cast<std::int16_t>(walker.VelY + Gravity);
    // AreaHeight is the height the last respawn saw, not the current one.
    if (stage.Mekkoro.Top > walker.AreaHeight) Respawn(walker, stage, random);
}

// ModeCrouch -------------------------------------------------------------

void Crouch(Walker& walker, Stage& stage, RandomSource& random) {
    if (SettleFrames(walker, stage)) return;

    walker.Mode = ModeAirborne;
    walker.VelY = LaunchVelY;
    walker.LaunchTop = static_cast<float>(stage.Mekkoro.Top);
    PickSpeed(walker, random);  // may point left, whichever way it walked
    stage.Mekkoro.Frame = frames::StanceWide;
}

// ModeAirborne -----------------------------------------------------------

void Airborne(Walker& walker, Stage& stage, RandomSource& random) {
    walker.PosX = walker.PosX + walker.Speed;
    stage.Mekkoro.Left = walker.PosX;

    if (stage.Mekkoro.Top + walker.VelY >= walker.LaunchTop) {
        // Lands where it is: not moved down, not set onto LaunchTop.
        walker.Phase = 1;
        walker.Mode = ModeRecover;
    } else {
        stage.Mekkoro.Top = stage.Mekkoro.Top + walker.VelY;
        walker.VelY = static_cast<std::int16_t>(walker.VelY + Gravity);
    }

    walker.AreaWidth = OuterWidthPixels(stage);
    // Also on the landing tick: leaving the window wins over landing.
    if (OutSideways(walker, stage)) Respawn(walker, stage, random);
}

}  // namespace

void WalkerTick(Walker& walker, Stage& stage, RandomSource& random) {
    switch (walker.Mode) {
        case ModeWalk: Walk(walker, stage, random); return;
        case ModeIdle: Idle(walker, stage, random); return;
        case ModeCannon: Cannon(walker, stage); return;
        case ModeRecover: Recover(walker, stage, random); return;
        case ModeFall: Fall(walker, stage, random); return;
        case ModeCrouch: Crouch(walker, stage, random); return;
        case ModeAirborne: Airborne(walker, stage, random); return;
    }
}

// Respawn and PickSpeed --------------------------------------------------

struct RespawnChances {
    static constexpr float WideGait = 0.3f;
    static constexpr float Fast = 0.2f;  // Speed 30, else 10
};

void Respawn(Walker& walker, Stage& stage, RandomSource& random) {
    walker.AreaHeight = OuterHeightPixels(stage);
    walker.Mode = ModeWalk;
    walker.PosX = -SpriteWidthPixels(stage);
    stage.Mekkoro.Left = walker.PosX;
    stage.Mekkoro.Top = random.Draw() * (walker.AreaHeight - stage.Mekkoro.Height);
    walker.Gait = DrawBelow(random, RespawnChances::WideGait) ? 1 : 0;
    walker.Speed = DrawBelow(random, RespawnChances::Fast) ? 30 : 10;
}

struct PickSpeedChances {
    static constexpr float SlowLeft = 0.1f;   // Speed -10
    static constexpr float FastLeft = 0.1f;   // Speed -30
    static constexpr float FastRight = 0.3f;  // Speed 30, else 10
};

void PickSpeed(Walker& walker, RandomSource& random) {
    if (DrawBelow(random, PickSpeedChances::SlowLeft)) {
        walker.Speed = -10;
    } else if (DrawBelow(random, PickSpeedChances::FastLeft)) {
        walker.Speed = -30;
    } else {
        walker.Speed = DrawBelow(random, PickSpeedChances::FastRight) ? 30 : 10;
    }
}

// Start values -----------------------------------------------------------

void ApplyStartValues(Walker& walker, Stage& stage, RandomSource& random) {
    walker.Gait = 0;
    walker.Speed = 10;
    walker.AreaWidth = OuterWidthPixels(stage);
    walker.AreaHeight = OuterHeightPixels(stage);
    // The height is read afresh here, not taken from AreaHeight.
    const double room = stage.Form1.OuterHeight / stage.Screen.TwipsPerPixelY -
                        stage.Mekkoro.Height;
    const float r = random.Draw();
    stage.Mekkoro.Top = r * room;
}

}  // namespace mekkoro
