// The robot: its pose for each frame, the rig built from a pose, and the
// signed-distance description of its body.
#pragma once

#include "vecmath.h"

#include <array>

namespace framegen {

enum class Material : int {
    Paint,      // white painted shell
    Accent,     // red painted trim
    Graphite,   // dark anodised mechanics
    Rubber,     // joint boots, soles
    Steel,      // bright machined parts
    Visor,      // dark glass face
    Bore,       // inside of the cannon barrel, glows when charging
    Cable,      // cable runs across the joints in black braided sleeving
    Sleeve,     // thinner lines in an amber sleeve
};

// The rigid parts, as `Hit::part` names them; each limb's left one first.
enum Part : int {
    PPelvis, PCannon, PTorso, PHead,
    PUpperL, PUpperR, PForeL, PForeR, PHandL, PHandR,
    PThighL, PThighR, PShinL, PShinR, PFootL, PFootR,
};

// Joint targets. Index 0 is the limb on the viewer's left, 1 on the right.
struct Pose {
    Vec3 pelvis{0, 0.70f, 0};
    float pelvisRoll = 0;      // about the view axis, positive tilts the right hip up
    float pelvisYaw = 0;
    float torsoLean = 0;       // forward, towards the camera
    float torsoRoll = 0;
    float torsoYaw = 0;
    float headRoll = 0, headPitch = 0, headYaw = 0;
    std::array<Vec3, 2> ankle{};      // world position of each ankle
    std::array<Vec3, 2> knee{};       // direction each knee points to
    std::array<float, 2> footYaw{};   // toes outwards is positive
    std::array<float, 2> footPitch{}; // toes down is positive
    std::array<Vec3, 2> wrist{};      // in torso coordinates
    std::array<Vec3, 2> elbow{};      // direction each elbow points to (torso coordinates)
    std::array<float, 2> handTwist{};
    float cannonCharge = 0;    // 0 cold, 1 charging, 2 firing
};

// The rig: one local frame per rigid part.
struct Rig {
    Frame pelvis, torso, head, cannon;
    std::array<Frame, 2> upperArm, foreArm, hand, thigh, shin, foot;
    std::array<float, 2> upperLen{}, foreLen{}, thighLen{}, shinLen{};
    float cannonCharge = 0;
    // Bounding spheres of the part groups, used to skip far parts.
    struct Bound { Vec3 c; float r; };
    std::array<Bound, 16> bounds{};
    // The full build: jointed fingers and cable runs at the joints.
    bool detailed = false;
    // A cable as a short chain of capsules in world space, drawn with the
    // part group that owns it.
    struct Cable {
        std::array<Vec3, 5> points{};
        float radius = 0;
        int owner = -1;
        Material sleeve = Material::Cable;
    };
    std::array<Cable, 24> cables{};
    int cableCount = 0;
};

constexpr float kThighLength = 0.30f;
constexpr float kShinLength = 0.30f;
constexpr float kUpperArmLength = 0.23f;
constexpr float kForeArmLength = 0.23f;

// The knee (or elbow) of a two-bone chain from root to tip, bending towards pole.
Vec3 solveTwoBone(Vec3 root, Vec3 tip, float l1, float l2, Vec3 pole);

Pose framePose(int frame);
// `detailed`: the build the pictures are made from. Without it the rig is
// the bare machine, mitten hands and no cables, which the poses are checked on.
Rig buildRig(const Pose& pose, bool detailed = false);

struct Hit {
    float d;
    Material mat;
    Vec3 local;   // point in the part's own frame, for surface detail
    int part;
};

// Distance from p to the robot. `margin`: parts whose bound lies further
// away than this are answered by the bound alone (a safe lower bound).
float sceneDistance(const Rig& rig, Vec3 p, float margin);
Hit sceneHit(const Rig& rig, Vec3 p);

// World position of the cannon muzzle.
Vec3 muzzlePoint(const Rig& rig);

}  // namespace framegen
