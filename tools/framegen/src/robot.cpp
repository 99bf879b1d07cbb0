/*
 * Builds the robot for one pose and measures how far a point lies from it. buildRig turns a pose
 * into frames in world space, bone lengths, cables and a bounding sphere for each part. evaluate
 * then takes a world point through those spheres into the part functions, which move it into their
 * own frame and offer distances to an accumulator that keeps the smallest. sceneDistance and
 * sceneHit are two uses of that walk, one for the bare distance and one that also names material
 * and part. The rig must be complete before either is called, since a part outside its sphere can
 * be skipped.
 */
#include "robot.h"

namespace framegen {

namespace {

// Running minimum over the shapes offered to add. With Full false just the distance is kept, and
// material, local point and part stay at their defaults, which spares the copying when only a
// distance is wanted. The comparison is strict, so of two shapes at the same distance the one
// added first wins.
template <bool Full>
struct Acc {
    // Larger than a distance within the scene, so the first shape offered replaces it. If nothing
    // is added it remains, together with part -1.
    float d = 1e9f;
    Material m = Material::Paint;
    Vec3 local;
    int part = -1;
    void add(float dd, Material mm, Vec3 l, int pt) {
        if (dd < d) {
            d = dd;
            if constexpr (Full) {
                m = mm;
                local = l;
                part = pt;
            }
        }
    }
};

// Cuts a shallow groove of the given half width and depth into shape d,
// along the surface where `plane` (a signed distance to a plane) is zero.
inline float groove(float d, float plane, float halfWidth, float depth) {
    // The cut is the region within halfWidth of the plane and no deeper than depth below the
    // surface; subtracting it leaves the channel. With halfWidth 0.002 and depth 0.004, a point on
    // the centre line at d = 0 gives cut = -0.002 and a result of 0.002, now outside the shape,
    // while at d = -0.004 the result is 0, the channel's floor.
    float cut = std::max(std::fabs(plane) - halfWidth, -(d + depth));
    return std::max(d, -cut);
}

// Tapered rounded box: the x half width grows by `taper` per unit of y.
inline float sdTaperBox(Vec3 q, Vec3 half, float r, float taperX, float taperZ) {
    // The point is scaled back instead of the box being widened. With taperX 0.9 and y = 0.135 the
    // scale is 1.12, so a half width of 0.178 becomes about 0.2 there. The scales must stay
    // positive, which holds while y is above -1 / taper.
    float sx = 1.0f + taperX * q.y, sz = 1.0f + taperZ * q.y;
    Vec3 s{q.x / sx, q.y, q.z / sz};
    // Where a scale is below 1 the division stretched space and the box distance comes out too
    // long, so it is shortened by the smaller scale. Scales above 1 are left out, which errs on
    // the short side.
    return sdBox(s, half, r) * std::min(1.0f, std::min(sx, sz));
}

// Distance to a rod with round ends: h is the nearest place along a to b, held to 0..1 so that
// points beyond an end measure to that end. The two ends must differ, or the division is zero by
// zero.
inline float sdSegment(Vec3 p, Vec3 a, Vec3 b, float r) {
    Vec3 pa = p - a, ba = b - a;
    float h = saturate(dot(pa, ba) / dot(ba, ba));
    return length(pa - ba * h) - r;
}

// Four fingers of three joints each, relaxed and curled towards the palm,
// the index finger least and the little finger most, fanning out a little,
// and a thumb of two joints; `in` is +1 where the palm faces +x.
template <bool Full>
void fingeredHand(float in, Vec3 p, Acc<Full>& a, int part) {
    static const float kRow[4] = {0.0262f, 0.0088f, -0.0088f, -0.0262f};   // index first, at the thumb's side
    static const float kLength[4] = {0.96f, 1.0f, 0.92f, 0.76f};
    static const float kCurl[4] = {0.45f, 0.8f, 1.15f, 1.5f};
    for (int k = 0; k < 4; ++k) {
        // Length shortens the downward steps and curl enlarges the sideways ones, while the fan
        // shrinks from joint to joint. The index finger's tip ends at x = 0.003 + 0.45 * 0.023,
        // about 0.013 towards the palm side; the little finger's at 0.003 + 1.5 * 0.023, about
        // 0.038.
        float l = kLength[k], c = kCurl[k], fan = kRow[k] * 0.35f;
        Vec3 j0{in * 0.003f, -0.078f, kRow[k]};
        Vec3 j1 = j0 + Vec3{in * 0.003f * c, -0.032f * l, fan};
        Vec3 j2 = j1 + Vec3{in * 0.009f * c, -0.022f * l, fan * 0.6f};
        Vec3 j3 = j2 + Vec3{in * 0.011f * c, -0.014f * l, fan * 0.3f};
        float bones = std::min(sdSegment(p, j0, j1, 0.0082f), sdSegment(p, j1, j2, 0.0076f));
        a.add(bones, Material::Graphite, p, part);
        a.add(sdSegment(p, j2, j3, 0.0071f), Material::Rubber, p, part);
        // Knuckle caps.
        a.add(sdSphere(p - j1 - Vec3{-in * 0.002f, 0, 0}, 0.0086f), Material::Steel, p, part);
    }
    Vec3 t0{in * 0.006f, -0.032f, 0.034f}, t1{in * 0.02f, -0.066f, 0.05f}, t2{in * 0.032f, -0.09f, 0.05f};
    a.add(sdSegment(p, t0, t1, 0.0105f), Material::Graphite, p, part);
    a.add(sdSegment(p, t1, t2, 0.0085f), Material::Rubber, p, part);
}

// Cable points are stored in world space, so p must be the world point and not a part's local one.
// It is also what a hit on a cable reports as its local point. The cable counts as belonging to
// its owner's part.
template <bool Full>
void cablesOf(const Rig& rig, int owner, Vec3 p, Acc<Full>& a) {
    for (int c = 0; c < rig.cableCount; ++c) {
        const Rig::Cable& cb = rig.cables[static_cast<std::size_t>(c)];
        if (cb.owner != owner) continue;
        float d = 1e9f;
        for (std::size_t k = 0; k + 1 < cb.points.size(); ++k)
            d = std::min(d, sdSegment(p, cb.points[k], cb.points[k + 1], cb.radius));
        a.add(d, cb.sleeve, p, owner);
    }
}

template <bool Full>
void pelvisParts(const Rig& rig, Vec3 wp, Acc<Full>& a) {
    Vec3 p = rig.pelvis.toLocal(wp);
    float shell = sdBox(p - Vec3{0, 0.012f, 0}, {0.125f, 0.05f, 0.09f}, 0.042f);
    shell = groove(shell, p.y + 0.012f, 0.0022f, 0.004f);
    a.add(shell, Material::Paint, p, PPelvis);
    // Taking the absolute value of x folds the two sides together, so one cylinder stands for both
    // hip joints. The same fold serves the shoulders and the ears.
    Vec3 hp{std::fabs(p.x) - 0.098f, p.y + 0.045f, p.z};
    a.add(sdCylinder(hp, 0, 0.052f, 0.036f, 0.012f), Material::Graphite, p, PPelvis);
    float crotch = sdBox(p - Vec3{0, -0.058f, 0.012f}, {0.042f, 0.042f, 0.07f}, 0.028f);
    a.add(crotch, Material::Graphite, p, PPelvis);
}

template <bool Full>
void cannonParts(const Rig& rig, Vec3 wp, Acc<Full>& a) {
    Vec3 p = rig.cannon.toLocal(wp);
    // Bracket from the hip to the housing.
    a.add(sdBox(p - Vec3{-0.02f, 0, -0.045f}, {0.04f, 0.04f, 0.05f}, 0.014f), Material::Graphite, p, PCannon);
    // Housing: a drum with a red band.
    Vec3 h = p - Vec3{0.065f, 0, 0};
    float drum = sdCylinder(h, 0, 0.078f, 0.05f, 0.02f);
    // The two grooves lie at x = 0.012 and -0.012, exactly where the band changes colour; move
    // them together with the test below.
    drum = groove(drum, h.x - 0.012f, 0.002f, 0.004f);
    drum = groove(drum, h.x + 0.012f, 0.002f, 0.004f);
    bool band = std::fabs(h.x) < 0.012f;
    a.add(drum, band ? Material::Accent : Material::Paint, p, PCannon);
    // Barrel with cooling rings.
    Vec3 b = p - Vec3{0.175f, 0, 0};
    float barrel = sdCylinder(b, 0, 0.044f, 0.105f, 0.006f);
    a.add(barrel, Material::Graphite, p, PCannon);
    float rx = b.x + 0.02f;
    if (rx > -0.05f && rx < 0.05f) {
        // Folds x onto the nearest multiple of 0.025, so one cylinder draws the whole row of
        // rings. For rx = 0.03 the nearest ring is at 0.025 and cell is 0.005, inside the ring's
        // half width of 0.0075; for rx = 0.012 cell is 0.012, in the gap.
        float cell = rx - 0.025f * std::round(rx / 0.025f);
        Vec3 r{cell, b.y, b.z};
        a.add(sdCylinder(r, 0, 0.055f, 0.0075f, 0.0025f), Material::Steel, p, PCannon);
    }
    // Muzzle with an open bore.
    Vec3 m = p - Vec3{0.285f, 0, 0};
    float muzzle = sdCylinder(m, 0, 0.06f, 0.026f, 0.008f);
    // The bore runs from m.x = -0.01 to 0.05, past the front of the muzzle, so that subtracting it
    // leaves the end open and no thin skin across it.
    float bore = sdCylinder(m - Vec3{0.02f, 0, 0}, 0, 0.034f, 0.03f, 0.0f);
    muzzle = std::max(muzzle, -bore);
    a.add(muzzle, Material::Steel, p, PCannon);
    // A disc slightly wider than the bore closes it, and its front at m.x = 0.004 is the dark
    // bottom seen when looking in.
    a.add(sdCylinder(m - Vec3{0.0f, 0, 0}, 0, 0.035f, 0.004f, 0.0f), Material::Bore, p, PCannon);
}

template <bool Full>
void torsoParts(const Rig& rig, Vec3 wp, Acc<Full>& a) {
    Vec3 p = rig.torso.toLocal(wp);
    // Waist bellows.
    float ripple = 0.0045f * std::cos(p.y * (6.2831853f / 0.016f));
    // The radius swings between 0.0775 and 0.0865 with one fold per 0.016 of height. A radius that
    // changes with y makes the cylinder formula overstate distances near the folds, so the result
    // is shortened.
    float waist = sdCylinder(p - Vec3{0, 0.045f, 0}, 1, 0.082f + ripple, 0.06f, 0.01f) * 0.8f;
    a.add(waist, Material::Rubber, p, PTorso);
    // Chest shell, wider at the shoulders.
    Vec3 c = p - Vec3{0, 0.235f, 0};
    float chest = sdTaperBox(c, {0.178f, 0.135f, 0.112f}, 0.065f, 0.9f, 0.35f);
    chest = groove(chest, c.y + 0.07f, 0.0022f, 0.005f);
    // These slanted seams follow |x| = 0.118 + 0.25 * y, the same line that bounds the collar
    // panels: at y = 0.1 they stand 0.143 from the middle. Change both expressions together or the
    // colour will leave the seam.
    chest = groove(chest, std::fabs(c.x) - 0.118f - 0.25f * c.y, 0.0022f, 0.005f);
    // Red collar panels high on the chest.
    bool accent = c.y > 0.072f && c.z > 0.0f && std::fabs(c.x) < 0.118f + 0.25f * c.y;
    a.add(chest, accent ? Material::Accent : Material::Paint, p, PTorso);
    // Abdomen plate.
    Vec3 ab = p - Vec3{0, 0.118f, 0.045f};
    a.add(sdBox(ab, {0.1f, 0.034f, 0.07f}, 0.03f), Material::Paint, p, PTorso);
    // Chest lamp: a steel ring holding dark glass.
    Vec3 l = p - Vec3{0, 0.235f, 0.165f};
    float ring = sdCylinder(l, 2, 0.036f, 0.012f, 0.004f);
    a.add(ring, Material::Steel, p, PTorso);
    // The steel shape is a solid disc; it looks like a ring because the narrower glass stands
    // further forward and hides its middle.
    a.add(sdCylinder(l - Vec3{0, 0, 0.006f}, 2, 0.027f, 0.01f, 0.006f), Material::Visor, p, PTorso);
    // Back pack.
    a.add(sdBox(p - Vec3{0, 0.24f, -0.125f}, {0.13f, 0.11f, 0.05f}, 0.03f), Material::Graphite, p, PTorso);
    // Shoulder balls and neck.
    Vec3 s{std::fabs(p.x) - 0.215f, p.y - 0.29f, p.z};
    a.add(sdSphere(s, 0.056f), Material::Graphite, p, PTorso);
    float neck = sdCylinder(p - Vec3{0, 0.4f, 0}, 1, 0.052f, 0.042f, 0.01f);
    neck = groove(neck, p.y - 0.39f, 0.0025f, 0.005f);
    neck = groove(neck, p.y - 0.41f, 0.0025f, 0.005f);
    a.add(neck, Material::Graphite, p, PTorso);
}

template <bool Full>
void headParts(const Rig& rig, Vec3 wp, Acc<Full>& a) {
    Vec3 p = rig.head.toLocal(wp);
    Vec3 h = p - Vec3{0, 0.118f, 0};
    float helmet = sdBox(h, {0.13f, 0.115f, 0.122f}, 0.082f);
    // Mouth grille: three slots under the visor.
    if (std::fabs(h.x) < 0.045f && h.z > 0.05f && h.y < -0.045f && h.y > -0.095f) {
        // Distance to the nearest slot centre, at y = -0.086, -0.07 or -0.054. For y = -0.056 the
        // offset 0.014 rounds to one step of 0.016 and leaves 0.002, within the half width of
        // 0.0028, so the point is cut. The surrounding test keeps the repeating pattern from
        // running over the rest of the helmet.
        float slot = std::fabs((h.y + 0.07f) - 0.016f * std::round((h.y + 0.07f) / 0.016f));
        helmet = groove(helmet, slot, 0.0028f, 0.006f);
    }
    helmet = groove(helmet, h.z + 0.02f, 0.002f, 0.004f);
    a.add(helmet, Material::Paint, p, PHead);
    float visor = sdBox(h - Vec3{0, 0.008f, 0.066f}, {0.11f, 0.05f, 0.07f}, 0.044f);
    a.add(visor, Material::Visor, p, PHead);
    Vec3 e{std::fabs(h.x) - 0.132f, h.y - 0.0f, h.z};
    a.add(sdCylinder(e, 0, 0.05f, 0.022f, 0.008f), Material::Graphite, p, PHead);
    Vec3 ec{std::fabs(h.x) - 0.155f, h.y, h.z};
    a.add(sdCylinder(ec, 0, 0.03f, 0.006f, 0.003f), Material::Steel, p, PHead);
    // Red crest along the crown.
    a.add(sdBox(h - Vec3{0, 0.12f, -0.01f}, {0.012f, 0.014f, 0.09f}, 0.008f), Material::Accent, p, PHead);
    // Antenna on the right ear.
    Vec3 an = h - Vec3{0.16f, 0.0f, -0.02f};
    // The antenna uses h.x without folding it, so it stands on the +x side alone.
    a.add(sdCapsuleY(an, 0.0f, 0.12f, 0.0045f), Material::Steel, p, PHead);
    a.add(sdSphere(an - Vec3{0, 0.125f, 0}, 0.011f), Material::Accent, p, PHead);
}

template <bool Full>
void upperArmParts(const Rig& rig, int i, Vec3 wp, Acc<Full>& a) {
    const Frame& f = rig.upperArm[i];
    Vec3 p = f.toLocal(wp);
    // Limb frames have their origin at the upper joint and the bone runs along -y, so the next
    // joint is at y = -len. The length is the one measured in buildRig, not the nominal constant.
    float len = rig.upperLen[i];
    Vec3 g = p - Vec3{0, -0.018f, 0};
    float guard = sdBox(g, {0.062f, 0.06f, 0.064f}, 0.058f);
    guard = groove(guard, g.y + 0.03f, 0.002f, 0.004f);
    a.add(guard, Material::Paint, p, PUpperL + i);
    a.add(sdCapsuleY(p, 0, -len, 0.034f), Material::Graphite, p, PUpperL + i);
    a.add(sdBox(p - Vec3{0, -0.145f, 0}, {0.043f, 0.045f, 0.045f}, 0.034f), Material::Paint, p, PUpperL + i);
    a.add(sdCylinder(p - Vec3{0, -len, 0}, 0, 0.04f, 0.042f, 0.012f), Material::Rubber, p, PUpperL + i);
}

template <bool Full>
void foreArmParts(const Rig& rig, int i, Vec3 wp, Acc<Full>& a) {
    Vec3 p = rig.foreArm[i].toLocal(wp);
    float len = rig.foreLen[i];
    Vec3 c = p - Vec3{0, -0.112f, 0};
    float shell = sdTaperBox(c, {0.046f, 0.09f, 0.05f}, 0.038f, 0.9f, 0.9f);
    shell = groove(shell, c.y + 0.055f, 0.002f, 0.004f);
    // The colour changes at the groove cut just above, so both use the same 0.055.
    bool cuff = c.y < -0.055f;
    a.add(shell, cuff ? Material::Accent : Material::Paint, p, PForeL + i);
    a.add(sdCylinder(p - Vec3{0, -len + 0.005f, 0}, 1, 0.03f, 0.02f, 0.006f), Material::Graphite, p, PForeL + i);
}

template <bool Full>
void handParts(const Rig& rig, int i, Vec3 wp, Acc<Full>& a) {
    Vec3 p = rig.hand[i].toLocal(wp);
    // Index 0 is the limb on the -x side, for which the body lies towards +x.
    float in = i == 0 ? 1.0f : -1.0f;   // towards the body
    float palm = sdBox(p - Vec3{0, -0.045f, 0}, {0.022f, 0.04f, 0.04f}, 0.018f);
    a.add(palm, Material::Graphite, p, PHandL + i);
    // A detailed rig gets jointed fingers; otherwise one grooved block and a single-rod thumb
    // stand in for them. Both forms share the palm.
    if (rig.detailed) {
        fingeredHand(in, p, a, PHandL + i);
        return;
    }
    Vec3 fq = p - Vec3{in * 0.008f, -0.108f, 0.0f};
    float fingers = sdBox(fq, {0.02f, 0.03f, 0.038f}, 0.016f);
    // Three grooves split the finger block.
    fingers = groove(fingers, fq.z - 0.019f * std::round(fq.z / 0.019f) - 0.0095f, 0.0018f, 0.006f);
    a.add(fingers, Material::Rubber, p, PHandL + i);
    Vec3 t0{in * 0.006f, -0.035f, 0.036f}, t1{in * 0.028f, -0.085f, 0.045f};
    Vec3 ax = t1 - t0;
    float h = saturate(dot(p - t0, ax) / dot(ax, ax));
    a.add(length(p - t0 - ax * h) - 0.013f, Material::Rubber, p, PHandL + i);
}

template <bool Full>
void thighParts(const Rig& rig, int i, Vec3 wp, Acc<Full>& a) {
    Vec3 p = rig.thigh[i].toLocal(wp);
    float len = rig.thighLen[i];
    a.add(sdCapsuleY(p, 0, -len, 0.045f), Material::Graphite, p, PThighL + i);
    Vec3 c = p - Vec3{0, -0.135f, 0.006f};
    float armor = sdTaperBox(c, {0.062f, 0.1f, 0.066f}, 0.05f, 0.8f, 0.5f);
    // A seam down the middle of the armour, at x = 0, showing at front and back.
    armor = groove(armor, c.x, 0.002f, 0.004f);
    a.add(armor, Material::Paint, p, PThighL + i);
}

template <bool Full>
void shinParts(const Rig& rig, int i, Vec3 wp, Acc<Full>& a) {
    Vec3 p = rig.shin[i].toLocal(wp);
    float len = rig.shinLen[i];
    a.add(sdCylinder(p, 0, 0.05f, 0.056f, 0.014f), Material::Graphite, p, PShinL + i);
    float cap = sdBox(p - Vec3{0, 0.004f, 0.05f}, {0.046f, 0.048f, 0.022f}, 0.02f);
    a.add(cap, Material::Accent, p, PShinL + i);
    Vec3 c = p - Vec3{0, -0.158f, -0.004f};
    float armor = sdTaperBox(c, {0.06f, 0.112f, 0.066f}, 0.046f, 0.7f, 0.8f);
    armor = groove(armor, c.y + 0.06f, 0.002f, 0.004f);
    a.add(armor, Material::Paint, p, PShinL + i);
    // Calf actuator showing through a slot at the back-outer side.
    a.add(sdCapsuleY(p - Vec3{0, 0, -0.07f}, -0.03f, -0.2f, 0.022f), Material::Steel, p, PShinL + i);
    // The ankle ball sits at the end of the measured bone, which is also the foot frame's origin,
    // so shin and foot meet in any pose.
    a.add(sdSphere(p - Vec3{0, -len, 0}, 0.04f), Material::Graphite, p, PShinL + i);
}

template <bool Full>
void footParts(const Rig& rig, int i, Vec3 wp, Acc<Full>& a) {
    Vec3 p = rig.foot[i].toLocal(wp);
    float upper = sdBox(p - Vec3{0, -0.036f, 0.032f}, {0.06f, 0.032f, 0.108f}, 0.032f);
    upper = groove(upper, p.z - 0.07f, 0.002f, 0.004f);
    a.add(upper, Material::Paint, p, PFootL + i);
    a.add(sdBox(p - Vec3{0, -0.077f, 0.032f}, {0.066f, 0.013f, 0.12f}, 0.01f), Material::Rubber, p, PFootL + i);
}

// Visits the parts in turn, working out the shapes of those whose sphere is within margin of p.
// With Full false a skipped part still contributes the distance to its sphere, so the result can
// fall short of the true distance but not exceed it on that part's account. With Full true it
// contributes nothing, so material and part are right just for points whose nearest surface is
// closer than margin.
template <bool Full>
Acc<Full> evaluate(const Rig& rig, Vec3 p, float margin) {
    Acc<Full> a;
    auto visit = [&](int b, auto&& fn) {
        // Spheres are looked up by part number, and the right limb's number must directly follow
        // the left one's for PUpperL + i and its like to work.
        const Rig::Bound& bd = rig.bounds[static_cast<size_t>(b)];
        float db = length(p - bd.c) - bd.r;
        if (db > margin) {
            // Out here the bound is a safe lower bound; when naming the part
            // at a surface point, far parts cannot be the nearest one.
            if constexpr (!Full) {
                // With a sphere 0.3 away and 0.5 found so far, 0.3 is taken: something inside that
                // sphere might be as near as that.
                if (db < a.d) a.d = db;
            }
            return;
        }
        fn();
        // Cables are tested under their owner's sphere, which therefore has to enclose them as
        // well as the part.
        if (rig.detailed) cablesOf(rig, b, p, a);
    };
    visit(PPelvis, [&] { pelvisParts(rig, p, a); });
    visit(PCannon, [&] { cannonParts(rig, p, a); });
    visit(PTorso, [&] { torsoParts(rig, p, a); });
    visit(PHead, [&] { headParts(rig, p, a); });
    for (int i = 0; i < 2; ++i) {
        visit(PUpperL + i, [&] { upperArmParts(rig, i, p, a); });
        visit(PForeL + i, [&] { foreArmParts(rig, i, p, a); });
        visit(PHandL + i, [&] { handParts(rig, i, p, a); });
        visit(PThighL + i, [&] { thighParts(rig, i, p, a); });
        visit(PShinL + i, [&] { shinParts(rig, i, p, a); });
        visit(PFootL + i, [&] { footParts(rig, i, p, a); });
    }
    return a;
}

// Makes a child frame at a world-space origin. Its axes are turned in the parent's space about x
// by lean, then z by roll, then y by yaw, and only then carried to world space. The order matters:
// changing it gives another posture as soon as two angles are not zero.
Frame rotated(const Frame& parent, Vec3 origin, float lean, float roll, float yaw) {
    auto r = [&](Vec3 v) { return rotY(rotZ(rotX(v, lean), roll), yaw); };
    Frame f;
    f.o = origin;
    f.ax = parent.dirToWorld(r({1, 0, 0}));
    f.ay = parent.dirToWorld(r({0, 1, 0}));
    f.az = parent.dirToWorld(r({0, 0, 1}));
    return f;
}

}  // namespace

// Finds the middle joint of a two-bone limb with the law of cosines: along is how far it lies on
// the line from root to tip, h how far off it towards pole. With l1 = 3, l2 = 4 and a tip 5 away,
// along is 1.8 and h is 2.4. The tip must differ from the root and pole must not be parallel to
// that line, since otherwise no direction is left to place the joint in. Pole need not have unit
// length.
Vec3 solveTwoBone(Vec3 root, Vec3 tip, float l1, float l2, Vec3 pole) {
    Vec3 d = tip - root;
    float dist = length(d);
    float reach = (l1 + l2) * 0.9995f;
    float lo = std::fabs(l1 - l2) + 1e-4f;
    // Holds the distance to what the bones can span, just short of straight and just more than
    // fully folded, so the triangle exists and h keeps a small bend. The tip itself is not moved:
    // if it is too far away, the second bone comes out longer than l2.
    dist = clampf(dist, lo, reach);
    Vec3 dir = normalize(d);
    float along = (l1 * l1 - l2 * l2 + dist * dist) / (2.0f * dist);
    float h = std::sqrt(std::max(l1 * l1 - along * along, 0.0f));
    Vec3 u = pole - dir * dot(pole, dir);
    u = normalize(u);
    return root + dir * along + u * h;
}

namespace {

// A cable from a to b, sagging towards `bulge` at its middle: a quadratic
// curve sampled at five points.
void addCable(Rig& rig, int owner, Vec3 a, Vec3 b, Vec3 bulge, float radius, Material sleeve = Material::Cable) {
    // When the array is full the cable is silently dropped. addCables asks for fourteen, seven a
    // side, so the array needs at least that many places.
    if (rig.cableCount >= static_cast<int>(rig.cables.size())) return;
    Rig::Cable& c = rig.cables[static_cast<std::size_t>(rig.cableCount++)];
    Vec3 m = (a + b) * 0.5f + bulge * 2.0f;   // control point: the curve's middle lies at mid + bulge
    for (std::size_t k = 0; k < c.points.size(); ++k) {
        float t = static_cast<float>(k) / static_cast<float>(c.points.size() - 1);
        // At the second of five points t is 0.25 and the weights are 0.5625, 0.375 and 0.0625; the
        // curve has then moved by three quarters of bulge off the straight line.
        c.points[k] = a * ((1 - t) * (1 - t)) + m * (2 * t * (1 - t)) + b * (t * t);
    }
    c.radius = radius;
    c.owner = owner;
    c.sleeve = sleeve;
}

// The component of v across the bone axis, normalised.
Vec3 across(Vec3 v, Vec3 axis) { return normalize(v - axis * dot(v, axis)); }

// Cable runs across knees, elbows, hips, ankles, shoulders and the neck,
// on the side that faces the camera.
void addCables(Rig& rig) {
    // A fixed world direction, so the cables keep to the camera's side however the limbs are
    // turned.
    const Vec3 toCamera{0, 0, 1};
    for (int i = 0; i < 2; ++i) {
        std::size_t k = static_cast<std::size_t>(i);
        float sx = i == 0 ? -1.0f : 1.0f;
        Vec3 out{sx, 0, 0};
        // Knee: a thick line and a thin one beside it, out of the thigh
        // armour, around the joint, into the shin armour.
        {
            const Frame& th = rig.thigh[k];
            const Frame& sh = rig.shin[k];
            Vec3 knee = sh.o;
            // The offset is taken across each bone separately, because thigh and shin point
            // different ways in a bent knee; one shared offset would sink an end into the armour
            // or lift it off.
            Vec3 side = across(toCamera * 0.55f + out * 0.85f, th.ay);
            Vec3 sideLow = across(toCamera * 0.55f + out * 0.85f, sh.ay);
            Vec3 a = knee + th.ay * 0.09f + side * 0.05f;
            Vec3 b = knee - sh.ay * 0.1f + sideLow * 0.05f;
            // The thigh owns this cable although it ends on the shin, so it is the thigh's sphere
            // that grows to hold it.
            addCable(rig, PThighL + i, a, b, normalize(side + sideLow) * 0.05f, 0.0115f);
            Vec3 side2 = across(toCamera * 0.9f + out * 0.35f, th.ay);
            Vec3 sideLow2 = across(toCamera * 0.9f + out * 0.35f, sh.ay);
            addCable(rig, PThighL + i, knee + th.ay * 0.085f + side2 * 0.05f, knee - sh.ay * 0.095f + sideLow2 * 0.048f,
                     normalize(side2 + sideLow2) * 0.04f, 0.0075f, Material::Sleeve);
        }
        // Elbow.
        {
            const Frame& up = rig.upperArm[k];
            const Frame& fo = rig.foreArm[k];
            Vec3 elbow = fo.o;
            Vec3 side = across(toCamera * 0.6f + out * 0.8f, up.ay);
            Vec3 sideLow = across(toCamera * 0.6f + out * 0.8f, fo.ay);
            addCable(rig, PUpperL + i, elbow + up.ay * 0.075f + side * 0.04f, elbow - fo.ay * 0.07f + sideLow * 0.042f,
                     normalize(side + sideLow) * 0.04f, 0.0095f);
        }
        // Hip: from the pelvis shell down the outside of the thigh.
        {
            const Frame& th = rig.thigh[k];
            Vec3 a = rig.pelvis.toWorld({sx * 0.125f, -0.005f, 0.06f});
            Vec3 b = th.o - th.ay * 0.075f + across(out * 0.8f + toCamera * 0.6f, th.ay) * 0.058f;
            addCable(rig, PThighL + i, a, b, out * 0.03f + Vec3{0, -0.01f, 0.015f}, 0.009f);
        }
        // Ankle: down the front of the shin into the foot.
        {
            const Frame& sh = rig.shin[k];
            Vec3 ankle = rig.foot[k].o;
            Vec3 side = across(toCamera * 0.8f + out * 0.6f, sh.ay);
            Vec3 a = ankle + sh.ay * 0.075f + side * 0.05f;
            Vec3 b = rig.foot[k].toWorld({sx * 0.035f, -0.03f, 0.07f});
            addCable(rig, PShinL + i, a, b, side * 0.03f, 0.0075f, Material::Sleeve);
        }
        // Shoulder: out of the chest over the top of the arm.
        {
            const Frame& up = rig.upperArm[k];
            Vec3 a = rig.torso.toWorld({sx * 0.15f, 0.36f, -0.035f});
            // The camera direction is subtracted here, so this end lies on the outer side of the
            // arm and a little to the rear.
            Vec3 b = up.o - up.ay * 0.07f + across(out * 0.7f - toCamera * 0.3f, up.ay) * 0.06f;
            addCable(rig, PUpperL + i, a, b, out * 0.02f + Vec3{0, 0.035f, 0}, 0.0085f);
        }
        // Neck: two lines from the chest into the back of the head.
        {
            Vec3 a = rig.torso.toWorld({sx * 0.058f, 0.375f, -0.02f});
            Vec3 b = rig.head.toWorld({sx * 0.078f, 0.035f, -0.03f});
            // The sag is given in the torso's frame, so it turns with the chest, outwards and
            // slightly back.
            addCable(rig, PTorso, a, b, rig.torso.dirToWorld({sx * 0.018f, 0, -0.006f}), 0.0075f);
        }
    }
}

}  // namespace

// Works from the pelvis outwards: torso, head and cannon, then arms from the torso and legs from
// the pelvis. Spheres come after the limbs because they use the measured lengths, and cables after
// the frames they are fastened to.
Rig buildRig(const Pose& pose, bool detailed) {
    Rig rig;
    rig.detailed = detailed;
    Frame world;
    rig.pelvis = rotated(world, pose.pelvis, 0, pose.pelvisRoll, pose.pelvisYaw);
    rig.torso = rotated(rig.pelvis, rig.pelvis.toWorld({0, 0.058f, 0}), pose.torsoLean, pose.torsoRoll, pose.torsoYaw);
    rig.head = rotated(rig.torso, rig.torso.toWorld({0, 0.43f, 0}), pose.headPitch, pose.headRoll, pose.headYaw);
    // The cannon takes over the pelvis's orientation and differs in origin alone, so it has no aim
    // of its own.
    rig.cannon = rig.pelvis;
    rig.cannon.o = rig.pelvis.toWorld({0.15f, -0.005f, 0.085f});
    rig.cannonCharge = pose.cannonCharge;

    for (int i = 0; i < 2; ++i) {
        size_t k = static_cast<size_t>(i);
        float sx = i == 0 ? -1.0f : 1.0f;
        // Arm.
        Vec3 shoulder = rig.torso.toWorld({sx * 0.232f, 0.29f, 0});
        // Wrist and elbow direction are given in the torso's space, so the arms move along with
        // the chest.
        Vec3 wrist = rig.torso.toWorld(pose.wrist[k]);
        Vec3 pole = rig.torso.dirToWorld(pose.elbow[k]);
        Vec3 elbow = solveTwoBone(shoulder, wrist, kUpperArmLength, kForeArmLength, pole);
        Vec3 fwdHint = normalize(rig.torso.az - pole * 0.5f);
        rig.upperArm[k] = boneFrame(shoulder, elbow - shoulder, fwdHint);
        rig.foreArm[k] = boneFrame(elbow, wrist - elbow, fwdHint);
        // Measured from the solved joints, since a wrist out of reach makes the forearm longer
        // than its nominal length; the shapes and spheres then still reach the wrist.
        rig.upperLen[k] = length(elbow - shoulder);
        rig.foreLen[k] = length(wrist - elbow);
        Vec3 handDir = normalize(wrist - elbow);
        Vec3 handFwd = rotY(rig.torso.az, sx * pose.handTwist[k]);
        rig.hand[k] = boneFrame(wrist, handDir, handFwd);
        // Leg.
        Vec3 hip = rig.pelvis.toWorld({sx * 0.098f, -0.045f, 0});
        // Ankle and knee direction are in world space, unlike the arms: a foot stays where it is
        // planted while the pelvis sways, and the knee takes up the difference.
        Vec3 ankle = pose.ankle[k];
        Vec3 kneePole = normalize(pose.knee[k]);
        Vec3 knee = solveTwoBone(hip, ankle, kThighLength, kShinLength, kneePole);
        rig.thigh[k] = boneFrame(hip, knee - hip, kneePole);
        rig.shin[k] = boneFrame(knee, ankle - knee, kneePole);
        rig.thighLen[k] = length(knee - hip);
        rig.shinLen[k] = length(ankle - knee);
        Frame foot;
        foot.o = ankle;
        // Mirrored by side, so one sign of the pose value turns both feet outwards or both
        // inwards.
        float yaw = sx * pose.footYaw[k];
        foot.ax = rotY({1, 0, 0}, yaw);
        foot.az = rotY({0, 0, 1}, yaw);
        // A provisional upright axis, because rotated reads the whole foot frame as its parent.
        // Pitch turns about the foot's own x axis, so ax remains valid; ay is taken from the
        // result and az rebuilt from the two, which keeps the axes at right angles.
        foot.ay = {0, 1, 0};
        foot.ay = rotated(foot, ankle, pose.footPitch[k], 0, 0).ay;
        foot.az = normalize(cross(foot.ax, foot.ay));
        rig.foot[k] = foot;
    }

    // Each sphere must hold everything its part function draws. One that is too small makes
    // evaluate skip shapes that are really there; one that is too large costs time but changes no
    // surface.
    auto& b = rig.bounds;
    b[PPelvis] = {rig.pelvis.toWorld({0, -0.01f, 0}), 0.2f};
    b[PCannon] = {rig.cannon.toWorld({0.15f, 0, 0}), 0.2f};
    b[PTorso] = {rig.torso.toWorld({0, 0.23f, -0.02f}), 0.3f};
    b[PHead] = {rig.head.toWorld({0.02f, 0.15f, 0}), 0.25f};
    for (size_t i = 0; i < 2; ++i) {
        // Centred halfway down the bone, with half its length plus room for the thickness of the
        // armour and joints.
        b[PUpperL + i] = {rig.upperArm[i].toWorld({0, -rig.upperLen[i] * 0.5f, 0}), rig.upperLen[i] * 0.5f + 0.13f};
        b[PForeL + i] = {rig.foreArm[i].toWorld({0, -rig.foreLen[i] * 0.5f, 0}), rig.foreLen[i] * 0.5f + 0.1f};
        b[PHandL + i] = {rig.hand[i].toWorld({0, -0.07f, 0}), 0.11f};
        b[PThighL + i] = {rig.thigh[i].toWorld({0, -rig.thighLen[i] * 0.5f, 0}), rig.thighLen[i] * 0.5f + 0.14f};
        b[PShinL + i] = {rig.shin[i].toWorld({0, -rig.shinLen[i] * 0.5f, 0}), rig.shinLen[i] * 0.5f + 0.14f};
        b[PFootL + i] = {rig.foot[i].toWorld({0, -0.04f, 0.03f}), 0.17f};
    }
    if (detailed) {
        addCables(rig);
        // A little room for the jointed fingers and for feet tipped far
        // over; cables reach beyond their owners' parts, and each owner's
        // bound grows to hold them.
        for (auto& bound : b) bound.r += 0.03f;
        // Enlarges the owner's sphere without moving its centre. Testing the sample points is
        // enough, since a sphere holding both ends of a segment holds the segment too; the cable's
        // radius and a small slack are added on top.
        for (int k = 0; k < rig.cableCount; ++k) {
            const Rig::Cable& c = rig.cables[static_cast<std::size_t>(k)];
            Rig::Bound& bound = b[static_cast<std::size_t>(c.owner)];
            for (const Vec3& q : c.points) bound.r = std::max(bound.r, length(q - bound.c) + c.radius + 0.002f);
        }
    }
    return rig;
}

// Exact for parts whose sphere is within margin and a lower estimate for those further off. A
// larger margin works out more shapes per call.
float sceneDistance(const Rig& rig, Vec3 p, float margin) { return evaluate<false>(rig, p, margin).d; }

// Meant for a point on or very near the surface. The nearest shape is then about 0 away, so a part
// whose sphere is over 0.05 off cannot be it. Far from the robot the result can be part -1 with
// the starting distance of 1e9.
Hit sceneHit(const Rig& rig, Vec3 p) {
    Acc<true> a = evaluate<true>(rig, p, 0.05f);
    return {a.d, a.m, a.local, a.part};
}

// Lies on the barrel's axis inside the open bore, 0.011 in front of the disc that closes it, and
// follows the cannon's frame.
Vec3 muzzlePoint(const Rig& rig) { return rig.cannon.toWorld({0.3f, 0, 0}); }

}  // namespace framegen
