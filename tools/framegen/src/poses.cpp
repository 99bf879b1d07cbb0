// The ten poses. World units are metres: x to the viewer's right, y up,
// z towards the camera; the robot faces the camera and stands at z = 0.
#include "robot.h"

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

}  // namespace

Pose framePose(int frame) {
    switch (frame) {
    case 0: return stride0();
    case 1: return stride1();
    case 2: return stride2();
    case 3: return wideSquat();
    case 4: return shiftedSquat();
    case 5: return deepSquat();
    default: break;
    }
    // 6 to 9: the deep squat bracing for the shot, head turned to the right.
    Pose p = deepSquat();
    float brace = frame == 6 ? 0.5f : 1.0f;
    p.torsoRoll = -0.035f * brace;
    p.pelvis.x = -0.01f * brace;
    p.headYaw = 0.16f * brace;
    p.headRoll = 0.03f * brace;
    p.wrist[1] = p.wrist[1] + Vec3{0.02f, 0.03f, 0.0f} * brace;
    p.wrist[0] = p.wrist[0] + Vec3{-0.01f, 0.01f, 0.0f} * brace;
    if (frame >= 8) p.cannonCharge = static_cast<float>(frame - 7);
    if (frame == 9) {
        p.torsoRoll -= 0.015f;   // recoil
        p.pelvis.x -= 0.006f;
    }
    return p;
}

}  // namespace framegen
