// The ten poses. World units are metres: x to the viewer's right, y up,
// z towards the camera; the robot faces the camera and stands at z = 0.
#include "robot.h"

#include <array>

#include "walker/frames.h"

namespace framegen {

namespace {

constexpr float kAnkle = 0.09f;   // ankle height with the sole on the ground

Pose stride0() {
    // Left knee drawn up high, the right leg stretched down to the right.
    Pose p;
    p.pelvis = {0.035f, 0.69f, 0};
    p.pelvisRoll = -0.06f;
    p.torsoRoll = 0.05f;
    p.torsoLean = 0.05f;
    p.headRoll = -0.02f;
    p.ankle = {Vec3{-0.25f, 0.34f, 0.1f}, Vec3{0.2f, kAnkle, 0.0f}};
    p.knee = {Vec3{-0.7f, 0.6f, 1.0f}, Vec3{0.15f, 0, 1}};
    p.footYaw = {0.25f, 0.2f};
    p.footPitch = {0.4f, 0};
    p.wrist = {Vec3{-0.36f, 0.03f, 0.07f}, Vec3{0.3f, -0.13f, 0.1f}};
    p.elbow = {Vec3{-1, -0.4f, -0.6f}, Vec3{1, 0, -0.7f}};
    return p;
}

Pose stride1() {
    // Legs spread wide, the left one bent and stepping out sideways.
    Pose p;
    p.pelvis = {-0.005f, 0.66f, 0};
    p.pelvisRoll = -0.015f;
    p.torsoRoll = 0.015f;
    p.torsoLean = 0.05f;
    p.ankle = {Vec3{-0.29f, kAnkle, 0.02f}, Vec3{0.21f, kAnkle, 0.0f}};
    p.knee = {Vec3{-1.0f, 0.2f, 0.7f}, Vec3{0.3f, 0, 1}};
    p.footYaw = {0.3f, 0.2f};
    p.wrist = {Vec3{-0.33f, -0.06f, 0.1f}, Vec3{0.33f, -0.08f, 0.09f}};
    p.elbow = {Vec3{-1, -0.2f, -0.7f}, Vec3{1, -0.2f, -0.7f}};
    return p;
}

Pose stride2() {
    // Right knee lifted and bent, the left leg planted down to the left.
    Pose p;
    p.pelvis = {-0.04f, 0.685f, 0};
    p.pelvisRoll = 0.055f;
    p.torsoRoll = -0.045f;
    p.torsoLean = 0.05f;
    p.headRoll = 0.02f;
    p.ankle = {Vec3{-0.21f, kAnkle, 0.0f}, Vec3{0.25f, 0.28f, 0.08f}};
    p.knee = {Vec3{-0.15f, 0, 1}, Vec3{0.7f, 0.45f, 1.0f}};
    p.footYaw = {0.2f, 0.25f};
    p.footPitch = {0, 0.3f};
    p.wrist = {Vec3{-0.31f, -0.12f, 0.1f}, Vec3{0.37f, 0.02f, 0.07f}};
    p.elbow = {Vec3{-1, 0, -0.7f}, Vec3{1, -0.4f, -0.6f}};
    return p;
}

Pose wideSquat() {
    Pose p;
    p.pelvis = {0.0f, 0.63f, 0};
    p.torsoLean = 0.08f;
    p.headPitch = -0.06f;
    p.ankle = {Vec3{-0.27f, kAnkle, 0.02f}, Vec3{0.27f, kAnkle, 0.02f}};
    p.knee = {Vec3{-1, 0, 0.75f}, Vec3{1, 0, 0.75f}};
    p.footYaw = {0.35f, 0.35f};
    p.wrist = {Vec3{-0.2f, -0.1f, 0.16f}, Vec3{0.2f, -0.1f, 0.16f}};
    p.elbow = {Vec3{-1, 0.1f, -0.5f}, Vec3{1, 0.1f, -0.5f}};
    return p;
}

Pose shiftedSquat() {
    // Weight over the right foot, forearms held out in front.
    Pose p = wideSquat();
    p.pelvis = {0.045f, 0.615f, 0};
    p.pelvisRoll = 0.035f;
    p.torsoRoll = -0.06f;
    p.torsoLean = 0.11f;
    p.headRoll = 0.02f;
    p.wrist = {Vec3{-0.12f, 0.04f, 0.27f}, Vec3{0.12f, 0.04f, 0.27f}};
    p.elbow = {Vec3{-0.6f, -1, -0.1f}, Vec3{0.6f, -1, -0.1f}};
    p.handTwist = {0.3f, 0.3f};
    return p;
}

Pose deepSquat() {
    Pose p;
    p.pelvis = {0.0f, 0.595f, 0.0f};
    p.torsoLean = 0.15f;
    p.headPitch = -0.14f;
    p.ankle = {Vec3{-0.3f, kAnkle, 0.03f}, Vec3{0.3f, kAnkle, 0.03f}};
    p.knee = {Vec3{-1, 0.1f, 0.6f}, Vec3{1, 0.1f, 0.6f}};
    p.footYaw = {0.4f, 0.4f};
    p.wrist = {Vec3{-0.075f, -0.2f, 0.22f}, Vec3{0.075f, -0.2f, 0.22f}};
    p.elbow = {Vec3{-1, 0.3f, -0.1f}, Vec3{1, 0.3f, -0.1f}};
    return p;
}

// The deep squat bracing for the shot, head turned to the right; `brace`
// from 0.5 (half way) to 1 (fully braced).
Pose bracedSquat(float brace) {
    Pose p = deepSquat();
    p.torsoRoll = -0.035f * brace;
    p.pelvis.x = -0.01f * brace;
    p.headYaw = 0.16f * brace;
    p.headRoll = 0.03f * brace;
    p.wrist[1] = p.wrist[1] + Vec3{0.02f, 0.03f, 0.0f} * brace;
    p.wrist[0] = p.wrist[0] + Vec3{-0.01f, 0.01f, 0.0f} * brace;
    return p;
}

Pose cannonSquat() { return bracedSquat(0.5f); }
Pose cannonBraced() { return bracedSquat(1.0f); }

Pose charge() {
    Pose p = bracedSquat(1.0f);
    p.cannonCharge = 1;
    return p;
}

Pose flash() {
    Pose p = bracedSquat(1.0f);
    p.cannonCharge = 2;
    p.torsoRoll -= 0.015f;   // recoil
    p.pelvis.x -= 0.006f;
    return p;
}

namespace frames = mekkoro::frames;

struct FramePose {
    int frame;
    Pose (*make)();
};

constexpr std::array<FramePose, frames::Count> kPoses = {{
    {frames::StrideLeftKneeUp, stride0},
    {frames::StrideWide, stride1},
    {frames::StrideRightKneeUp, stride2},
    {frames::StanceWide, wideSquat},
    {frames::StanceShifted, shiftedSquat},
    {frames::StanceDeep, deepSquat},
    {frames::CannonSquat, cannonSquat},
    {frames::CannonBraced, cannonBraced},
    {frames::Charge, charge},
    {frames::Flash, flash},
}};

constexpr bool inFrameOrder() {
    for (std::size_t i = 0; i < kPoses.size(); ++i)
        if (kPoses[i].frame != static_cast<int>(i)) return false;
    return true;
}
static_assert(inFrameOrder(), "one pose per frame, in frame order");

}  // namespace

Pose framePose(int frame) { return kPoses.at(static_cast<std::size_t>(frame)).make(); }

}  // namespace framegen
