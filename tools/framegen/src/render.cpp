#include "render.h"

#include "robot.h"
#include "vecmath.h"

#include <atomic>
#include <cstring>
#include <cstdint>
#include <thread>

namespace framegen {

namespace {

// ---------------------------------------------------------------- camera --
// A portrait lens from 3.6 metres: at the robot's plane 232 pixels a metre,
// the ground line near the bottom of the picture.
constexpr float kCamDistance = 3.6f;
constexpr float kPixelsPerMetre = 232.0f;
constexpr float kFocal = kPixelsPerMetre * kCamDistance;
const Vec3 kCamPos{0.035f, 0.727f, kCamDistance};
// The lens that gives that picture on a full-frame sensor, and its stop.
constexpr float kLensFocalLength = 0.057f;   // metres
constexpr float kFNumber = 2.8f;

// The one camera at a picture scale: 2 has twice the pixels each way.
struct Camera {
    int w, h;
    float scale, focal, cx, cy;
};

Camera cameraAt(int scale) {
    Camera c;
    c.w = kFrameWidth * scale;
    c.h = kFrameHeight * scale;
    c.scale = static_cast<float>(scale);
    c.focal = kFocal * c.scale;
    c.cx = static_cast<float>(c.w) * 0.5f;
    c.cy = static_cast<float>(c.h) * 0.5f;
    return c;
}

Vec3 rayDir(const Camera& cam, float px, float py) {
    return normalize(Vec3{(px - cam.cx) / cam.focal, -(py - cam.cy) / cam.focal, -1.0f});
}

void project(const Camera& cam, Vec3 p, float& px, float& py) {
    Vec3 d = p - kCamPos;
    px = cam.cx + cam.focal * d.x / -d.z;
    py = cam.cy - cam.focal * d.y / -d.z;
}

// ----------------------------------------------------------------- noise --
std::uint32_t hash32(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

float hashUnit(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    std::uint32_t h = hash32(a * 0x9e3779b9U ^ hash32(b * 0x85ebca6bU ^ hash32(c + 0x27d4eb2fU)));
    return static_cast<float>(h >> 8) * (1.0f / 16777216.0f);
}

float valueNoise(Vec3 p) {
    float fx = std::floor(p.x), fy = std::floor(p.y), fz = std::floor(p.z);
    auto ix = static_cast<std::uint32_t>(static_cast<std::int32_t>(fx) + 4096);
    auto iy = static_cast<std::uint32_t>(static_cast<std::int32_t>(fy) + 4096);
    auto iz = static_cast<std::uint32_t>(static_cast<std::int32_t>(fz) + 4096);
    float tx = p.x - fx, ty = p.y - fy, tz = p.z - fz;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    tz = tz * tz * (3 - 2 * tz);
    auto v = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) { return hashUnit(ix + a, iy + b, iz + c); };
    float x00 = mixf(v(0, 0, 0), v(1, 0, 0), tx), x10 = mixf(v(0, 1, 0), v(1, 1, 0), tx);
    float x01 = mixf(v(0, 0, 1), v(1, 0, 1), tx), x11 = mixf(v(0, 1, 1), v(1, 1, 1), tx);
    return mixf(mixf(x00, x10, ty), mixf(x01, x11, ty), tz);
}

float fbm(Vec3 p) {
    float s = 0, a = 0.5f;
    for (int i = 0; i < 3; ++i) {
        s += a * valueNoise(p);
        p = p * 2.03f + Vec3{3.1f, 1.7f, 5.3f};
        a *= 0.5f;
    }
    return s;
}

// -------------------------------------------------------------- lighting --
constexpr float kChargeIntensity = 3.5f;
constexpr float kFlashIntensity = 0.8f;
constexpr float kFlashSpill = 3.0f;
constexpr float kFlashExposure = 1.5f;

struct SoftBox {
    Vec3 dir, t1, t2;   // centre direction and its tangents
    float halfU, halfV;
    Vec3 color;         // radiance seen in reflections
    Vec3 diffuse;       // irradiance it gives a surface facing it
    float penumbra;     // sharpness of its shadow: larger is harder
};

SoftBox makeBox(Vec3 dir, float hu, float hv, Vec3 color, Vec3 diffuse, float penumbra) {
    SoftBox b;
    b.dir = normalize(dir);
    b.t1 = normalize(cross(Vec3{0, 1, 0}, b.dir));
    b.t2 = cross(b.dir, b.t1);
    b.halfU = hu;
    b.halfV = hv;
    b.color = color;
    b.diffuse = diffuse;
    b.penumbra = penumbra;
    return b;
}

struct PointLight {
    Vec3 pos;
    Vec3 color;        // intensity at one metre
    float penumbra;    // sharpness of its shadow: larger is harder
};

constexpr int kMaxBoxes = 5;

struct Lighting {
    SoftBox boxes[kMaxBoxes];
    int boxCount = 0;
    PointLight points[2];
    int pointCount = 0;
    Vec3 environment;   // the dim studio seen where a ray meets nothing
    float exposure = 0.82f;
    float charge = 0;   // cannon: 0 cold, 1 charging, 2 firing
    Vec3 muzzle;
    Vec3 keyPos;   // where the key light stands
};

// The same studio for every frame; the cannon only adds its own light.
Lighting lightingFor(int frame, const Rig& rig) {
    Lighting L;
    const Vec3 warm{1.0f, 0.93f, 0.84f}, cool{0.78f, 0.87f, 1.0f};
    const float keyI = 3.0f, rimI = 1.7f, fillI = 0.16f;
    // A large soft key; its shadow has the widest penumbra.
    L.boxes[0] = makeBox({-0.78f, 0.6f, 0.5f}, 0.3f, 0.42f, warm * 9.0f, warm * keyI, 10.0f);
    // A second, cooler source behind the robot on its shadow side draws the
    // outline against the black; a fainter one on the key's side.
    const Vec3 rimCool{0.5f, 0.68f, 1.0f};
    L.boxes[1] = makeBox({0.8f, 0.36f, -0.55f}, 0.22f, 0.9f, rimCool * 12.0f, rimCool * (rimI * 2.2f), 14.0f);
    L.boxes[2] = makeBox({-0.8f, 0.3f, -0.5f}, 0.05f, 0.7f, cool * 5.0f, cool * (rimI * 0.7f), 18.0f);
    L.boxes[3] = makeBox({0.75f, 0.05f, 0.85f}, 0.45f, 0.45f, cool * 0.8f, cool * fillI, 6.0f);
    L.boxes[4] = makeBox({0.05f, 1.0f, 0.25f}, 0.3f, 0.3f, warm * 2.2f, warm * 0.2f, 9.0f);
    L.boxCount = 5;
    L.keyPos = Vec3{0, 1.05f, 0} + L.boxes[0].dir * 2.4f;
    L.environment = Vec3{0.012f, 0.013f, 0.016f};
    L.charge = rig.cannonCharge;
    L.muzzle = muzzlePoint(rig);
    if (frame == mekkoro::frames::Charge) {
        // The charging bore: a small hot source just in front of the
        // muzzle, orange-red, falling off with the square of the distance.
        L.points[0] = {L.muzzle + Vec3{0.02f, 0.0f, 0.06f}, Vec3{1.0f, 0.3f, 0.1f} * kChargeIntensity, 12.0f};
        L.pointCount = 1;
    }
    if (frame == mekkoro::frames::Flash) {
        // The shot: a near-white blast in front of the muzzle, small enough
        // to cast crisp shadows, and the same light thrown back softly by
        // the studio's walls on the right.
        L.points[0] = {L.muzzle + Vec3{0.12f, 0.0f, 0.08f}, Vec3{1.0f, 0.97f, 0.92f} * kFlashIntensity, 24.0f};
        L.pointCount = 1;
        L.boxes[3] = makeBox({1.0f, 0.05f, 0.35f}, 0.7f, 0.9f, Vec3{1.0f, 0.98f, 0.95f} * 3.0f,
                             Vec3{1.0f, 0.98f, 0.95f} * kFlashSpill, 5.0f);
        L.exposure = kFlashExposure;
    }
    return L;
}

float boxMask(float u, float half, float blur) {
    return smoothstep(-half - blur, -half + blur, u) * (1.0f - smoothstep(half - blur, half + blur, u));
}

// Reflection of one soft box along direction r, blurred by roughness.
float boxReflection(const SoftBox& b, Vec3 r, float rough) {
    float w = dot(r, b.dir);
    float blur = 0.015f + rough * rough * 2.2f;
    if (w < 0.05f - blur) return 0.0f;
    w = std::max(w, 0.05f);
    float u = dot(r, b.t1) / w, v = dot(r, b.t2) / w;
    float area = b.halfU * b.halfV;
    float norm = area / (area + blur * blur * 1.2f + blur * (b.halfU + b.halfV) * 0.6f);
    return boxMask(u, b.halfU, blur) * boxMask(v, b.halfV, blur) * norm;
}

// ---------------------------------------------------------------- marching --
struct Scene {
    Rig rig;
    Lighting light;
    Vec3 boxMin, boxMax;   // around the whole robot
    int frame = 0;
    Camera cam = cameraAt(1);
};

bool rayBox(const Scene& s, Vec3 ro, Vec3 rd, float& t0, float& t1) {
    float lo = 0.0f, hi = 1e9f;
    const float o[3] = {ro.x, ro.y, ro.z}, d[3] = {rd.x, rd.y, rd.z};
    const float mn[3] = {s.boxMin.x, s.boxMin.y, s.boxMin.z}, mx[3] = {s.boxMax.x, s.boxMax.y, s.boxMax.z};
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-9f) {
            if (o[i] < mn[i] || o[i] > mx[i]) return false;
            continue;
        }
        float a = (mn[i] - o[i]) / d[i], b = (mx[i] - o[i]) / d[i];
        if (a > b) std::swap(a, b);
        lo = std::max(lo, a);
        hi = std::min(hi, b);
    }
    t0 = lo;
    t1 = hi;
    return lo <= hi;
}

constexpr float kMargin = 0.12f;

// Marches a camera ray; returns the hit distance or a negative number.
// `closest` gets the smallest distance to the robot seen along the way.
float march(const Scene& s, Vec3 ro, Vec3 rd, float& closest) {
    closest = 1e9f;
    float t0, t1;
    if (!rayBox(s, ro, rd, t0, t1)) return -1.0f;
    float t = t0;
    for (int i = 0; i < 220 && t < t1; ++i) {
        float d = sceneDistance(s.rig, ro + rd * t, kMargin);
        closest = std::min(closest, d);
        if (d < 0.00015f) return t;
        t += d;
    }
    return -1.0f;
}

Vec3 normalAt(const Scene& s, Vec3 p, float e = 0.0006f) {
    Vec3 k0{1, -1, -1}, k1{-1, -1, 1}, k2{-1, 1, -1}, k3{1, 1, 1};
    Vec3 n = k0 * sceneDistance(s.rig, p + k0 * e, kMargin) + k1 * sceneDistance(s.rig, p + k1 * e, kMargin) +
             k2 * sceneDistance(s.rig, p + k2 * e, kMargin) + k3 * sceneDistance(s.rig, p + k3 * e, kMargin);
    return normalize(n);
}

float softShadow(const Scene& s, Vec3 p, Vec3 l, float k) {
    float res = 1.0f, t = 0.006f, prev = 1e9f;
    for (int i = 0; i < 56 && t < 1.6f; ++i) {
        float h = sceneDistance(s.rig, p + l * t, kMargin);
        if (h < 0.0002f) return 0.0f;
        float y = h * h / (2.0f * prev);
        float d = std::sqrt(std::max(h * h - y * y, 0.0f));
        res = std::min(res, k * d / std::max(0.0f, t - y));
        prev = h;
        t += clampf(h, 0.003f, 0.09f);
        if (res < 0.003f) break;
    }
    res = saturate(res);
    return res * res * (3.0f - 2.0f * res);
}

float occlusion(const Scene& s, Vec3 p, Vec3 n) {
    float occ = 0, sca = 1;
    for (int i = 0; i < 5; ++i) {
        float h = 0.008f + 0.03f * static_cast<float>(i);
        float d = sceneDistance(s.rig, p + n * h, kMargin);
        occ += (h - d) * sca;
        sca *= 0.72f;
    }
    return saturate(1.0f - 3.2f * occ);
}

// --------------------------------------------------------------- shading --
struct Surface {
    Vec3 albedo;
    Vec3 f0;
    float rough = 0.5f;
    float metal = 0;
    float coat = 0;      // strength of a clear lacquer layer
    float coatRough = 0.08f;
    Vec3 emission;
};

// Recessed screw heads at fixed places on the shell panels, in each part's
// own coordinates (x, y on the panel's face). Returns how much of a screw
// covers the point: 0 bare paint, 1 the dark recess ring, 2 the head.
int screwAt(const Hit& h) {
    struct Spot { int part; float x, y, zmin; };
    static const Spot spots[] = {
        {2, -0.135f, 0.33f, 0.08f}, {2, 0.135f, 0.33f, 0.08f}, {2, -0.118f, 0.13f, 0.06f}, {2, 0.118f, 0.13f, 0.06f},
        {0, -0.1f, 0.02f, 0.07f}, {0, 0.1f, 0.02f, 0.07f},
        {10, 0.0f, -0.07f, 0.06f}, {11, 0.0f, -0.07f, 0.06f}, {12, 0.0f, -0.22f, 0.05f}, {13, 0.0f, -0.22f, 0.05f},
        {3, -0.1f, -0.07f, 0.07f}, {3, 0.1f, -0.07f, 0.07f},
    };
    for (const Spot& sp : spots) {
        if (sp.part != h.part || h.local.z < sp.zmin) continue;
        float y = h.part == 3 ? h.local.y - 0.118f : h.local.y;
        float dx = h.local.x - sp.x, dy = y - sp.y;
        float r2 = dx * dx + dy * dy;
        if (r2 < 0.0045f * 0.0045f) return 2;
        if (r2 < 0.0062f * 0.0062f) return 1;
    }
    return 0;
}

// Where a part rubs against its neighbour as the joints move: 0 nowhere,
// towards 1 at the middle of the worn place. In the part's own coordinates.
float rubZone(const Hit& h) {
    const Vec3 q = h.local;
    switch (h.part) {
    case PThighL: case PThighR:   // thigh armour: its lower end meets the knee
        return smoothstep(-0.19f, -0.235f, q.y) * smoothstep(-0.01f, 0.05f, q.z);
    case PShinL: case PShinR:     // the middle of the knee cap, the top of the shin armour
        if (h.mat == Material::Accent)
            return 0.7f * smoothstep(0.066f, 0.074f, q.z) * (1.0f - smoothstep(0.01f, 0.03f, std::fabs(q.y))) *
                   (1.0f - smoothstep(0.01f, 0.03f, std::fabs(q.x)));
        return smoothstep(-0.09f, -0.065f, q.y) * smoothstep(0.02f, 0.06f, q.z);
    case PForeL: case PForeR:     // forearm shell at the elbow
        return smoothstep(-0.06f, -0.025f, q.y);
    case PFootL: case PFootR:     // toe caps
        return smoothstep(0.1f, 0.14f, q.z) * smoothstep(-0.02f, -0.05f, q.y);
    case PTorso: {                // chest sides, where the upper arms swing past
        float x = std::fabs(q.x), y = q.y - 0.235f;
        return smoothstep(0.16f, 0.2f, x + 0.25f * y) * (1.0f - smoothstep(0.05f, 0.11f, std::fabs(y)));
    }
    default:
        return 0.0f;
    }
}

// A year of use on the photographed machine, each kind of wear with its own
// material: paint chipped at edges and corners down to the grey primer and
// the bare metal under it, worn through where parts rub, scuffed along the
// shins, fine scratches, and dirt where it gathers: in creases and low on
// the legs. The noise lies in each part's own coordinates (`lp`), so that
// the wear moves with the part from frame to frame. `edge` grows towards 1
// where the surface turns over an edge, `crease` where it lies in a crease
// and `hollow` inside a groove or an inner corner.
void weather(Surface& m, const Hit& h, Vec3 lp, float height, float edge, float crease, float hollow) {
    const float low = saturate(1.0f - height / 0.5f);   // shins and feet take the knocks
    const Vec3 primer{0.4f, 0.395f, 0.37f};
    const Vec3 bare{0.72f, 0.72f, 0.74f};
    const Vec3 dirtColour{0.19f, 0.16f, 0.12f};
    auto toPrimer = [&](float t) {
        m.albedo = mix(m.albedo, primer, t);
        m.f0 = mix(m.f0, Vec3{0.04f, 0.04f, 0.04f}, t);
        m.rough = mixf(m.rough, 0.78f, t);
        m.coat *= 1.0f - t;
    };
    // Bare metal, scoured by what took the paint off: a rough reflection
    // and some light scattered from its scratches.
    auto toBare = [&](float t, float rough) {
        m.albedo = mix(m.albedo, Vec3{0.2f, 0.2f, 0.21f}, t);
        m.f0 = mix(m.f0, bare, t);
        m.metal = mixf(m.metal, 0.75f, t);
        m.rough = mixf(m.rough, rough, t);
        m.coat *= 1.0f - t;
    };
    // Chips: ragged, and almost only where the surface turns over an outer
    // edge; a groove's lips are sheltered, and the head takes fewer knocks
    // than the limbs.
    const float outer = edge * (1.0f - hollow) * (h.part == PHead ? 0.45f : 1.0f);
    float chipField = valueNoise(lp * 36.0f + Vec3{11.0f, 3.0f, 7.0f}) * 0.74f + valueNoise(lp * 140.0f) * 0.26f;
    // The red trims are small parts, nearly all edge: they chip less.
    chipField += 0.6f * outer + 0.06f * low - (h.mat == Material::Accent ? 0.16f : 0.0f);
    float chipPrimer = smoothstep(0.82f, 0.835f, chipField);
    float chipBare = smoothstep(0.965f, 0.98f, chipField);
    float chipRim = smoothstep(0.79f, 0.82f, chipField) * (1.0f - chipPrimer);
    // Rub-through: soft-edged, polished rather than torn.
    float rub = rubZone(h) * (0.35f + 0.75f * valueNoise(lp * 22.0f + Vec3{4.0f, 8.0f, 1.0f}));
    float rubPrimer = smoothstep(0.5f, 0.72f, rub), rubBare = smoothstep(0.82f, 0.95f, rub);
    // Fine scratches: short thin lines in clusters, at a slant across the panel.
    float u = lp.x * 0.8f + lp.y * 0.6f, v = -lp.x * 0.6f + lp.y * 0.8f;
    float lines = valueNoise(Vec3{u * 14.0f, v * 520.0f, lp.z * 14.0f});
    float cluster = valueNoise(lp * 7.0f + Vec3{2.0f, 9.0f, 4.0f});
    float scratch = smoothstep(0.88f, 0.95f, lines) * smoothstep(0.55f, 0.75f, cluster);
    // Scuffs along the shins: streaks that run down the bone, dull and grey,
    // with black marks where a boot struck.
    bool shin = h.part == PShinL || h.part == PShinR;
    float streak = valueNoise(Vec3{lp.x * 95.0f, lp.y * 7.0f, lp.z * 95.0f});
    float scuff = shin ? smoothstep(0.6f, 0.8f, streak) * smoothstep(-0.02f, 0.05f, lp.z) : 0.0f;
    float mark = shin ? smoothstep(0.8f, 0.86f, valueNoise(Vec3{lp.x * 70.0f, lp.y * 12.0f, lp.z * 70.0f} + Vec3{9, 2, 5})) *
                            smoothstep(0.0f, 0.05f, lp.z)
                      : 0.0f;
    // Dirt gathers in creases and grooves, more of it the lower they lie,
    // and low down where the feet kick it up.
    float dirtNoise = fbm(lp * 24.0f + Vec3{1.0f, 5.0f, 2.0f});
    float reach = 0.35f + 0.65f * saturate(1.0f - height / 1.1f);
    float dirt = saturate(((smoothstep(0.15f, 0.6f, crease) * 0.7f + 0.45f * hollow) * reach + low * low * 0.4f) *
                          (0.45f + 0.9f * dirtNoise));
    dirt *= 1.0f - 0.7f * outer;   // outer edges are rubbed clean
    auto toDirt = [&](float t) {
        m.albedo = mix(m.albedo, dirtColour, t);
        m.f0 = mix(m.f0, Vec3{0.03f, 0.03f, 0.03f}, t);
        m.metal *= 1.0f - t;
        m.rough = mixf(m.rough, 0.9f, t);
        m.coat *= 1.0f - t;
    };
    switch (h.mat) {
    case Material::Paint:
    case Material::Accent:
        if (m.coat <= 0) break;   // screw heads keep their look
        // A faint dark line where the paint's broken edge stands.
        m.albedo = m.albedo * (1.0f - 0.12f * chipRim);
        // Scratches cut the lacquer and show a paler line in the colour.
        m.albedo = mix(m.albedo, Vec3{0.55f, 0.55f, 0.54f}, 0.25f * scratch * (h.mat == Material::Accent ? 1.0f : 0.0f));
        m.albedo = m.albedo * (1.0f - 0.08f * scratch);
        m.coat *= 1.0f - 0.7f * scratch;
        m.rough = std::min(0.9f, m.rough + 0.25f * scratch);
        // Scuffs: the lacquer dulled, a grey smear, rubber marks.
        m.coat *= 1.0f - 0.75f * scuff;
        m.rough = mixf(m.rough, 0.7f, scuff);
        m.albedo = mix(m.albedo, m.albedo * Vec3{0.78f, 0.77f, 0.75f}, scuff);
        m.albedo = mix(m.albedo, Vec3{0.09f, 0.085f, 0.08f}, 0.6f * mark);
        toPrimer(std::max(chipPrimer, rubPrimer));
        toBare(chipBare, 0.48f);
        toBare(rubBare, 0.2f);
        toDirt(0.55f * dirt);
        break;
    case Material::Graphite:
        // The anodising wears to bright aluminium on scratches, chips and edges.
        toBare(saturate(0.8f * scratch + chipBare + 0.35f * edge * edge), 0.3f);
        toDirt(0.6f * dirt);
        break;
    case Material::Rubber:
    case Material::Cable:
    case Material::Sleeve:
        // Pale dust settles in the rubber and the braid.
        m.albedo = mix(m.albedo, Vec3{0.13f, 0.12f, 0.105f}, 0.55f * dirt);
        m.rough = mixf(m.rough, 0.92f, dirt);
        break;
    case Material::Steel:
        // Fingerprints and smudges, grime in the creases.
        m.rough = m.rough + 0.14f * smoothstep(0.4f, 0.7f, fbm(lp * 60.0f + Vec3{3.0f, 3.0f, 1.0f}));
        toDirt(0.5f * dirt);
        break;
    case Material::Visor:
        m.rough = m.rough + 0.1f * smoothstep(0.45f, 0.7f, fbm(lp * 60.0f + Vec3{3.0f, 3.0f, 1.0f}));
        break;
    case Material::Bore:
        break;
    }
}

// The light the charging or firing bore gives off.
Vec3 boreGlow(const Scene& s) {
    if (s.light.charge > 1.5f) return Vec3{1.0f, 1.0f, 0.95f} * 40.0f;
    if (s.light.charge > 0.5f) return Vec3{1.0f, 0.92f, 0.6f} * 30.0f;
    return Vec3{0.35f, 0.06f, 0.02f} * 0.4f;
}

Surface surfaceAt(const Scene& s, const Hit& h, Vec3 p, float edge, float crease, float hollow) {
    Surface m;
    // Each part's own coordinates, apart for every part, so that the
    // surface's grain moves with it.
    const float part = static_cast<float>(h.part);
    const Vec3 lp = h.local + Vec3{part * 1.71f, part * 2.37f, part * 0.93f};
    float grime = fbm(lp * 38.0f);
    float fine = valueNoise(lp * 260.0f);
    switch (h.mat) {
    case Material::Paint:
        m.albedo = Vec3{0.7f, 0.7f, 0.68f} * (0.93f + 0.1f * grime);
        m.f0 = {0.04f, 0.04f, 0.04f};
        m.rough = 0.42f + 0.12f * fine;
        m.coat = 0.75f;
        m.coatRough = 0.09f + 0.06f * grime;
        if (int sc = screwAt(h); sc > 0) {
            m.albedo = sc == 2 ? Vec3{0.1f, 0.1f, 0.1f} : Vec3{0.02f, 0.02f, 0.02f};
            m.f0 = {0.5f, 0.5f, 0.5f};
            m.metal = sc == 2 ? 0.8f : 0.0f;
            m.coat = 0;
            m.rough = 0.3f;
        }
        break;
    case Material::Accent:
        m.albedo = Vec3{0.52f, 0.045f, 0.03f} * (0.92f + 0.12f * grime);
        m.f0 = {0.04f, 0.04f, 0.04f};
        m.rough = 0.4f;
        m.coat = 0.8f;
        m.coatRough = 0.08f;
        break;
    case Material::Graphite:
        m.albedo = Vec3{0.075f, 0.076f, 0.08f} * (0.85f + 0.3f * grime);
        m.f0 = Vec3{0.2f, 0.2f, 0.215f} * (0.85f + 0.2f * grime);
        m.rough = 0.32f + 0.1f * fine;
        m.metal = 0.45f;
        break;
    case Material::Rubber:
        m.albedo = Vec3{0.03f, 0.03f, 0.032f} * (0.8f + 0.5f * grime);
        m.f0 = {0.03f, 0.03f, 0.03f};
        m.rough = 0.72f;
        break;
    case Material::Steel:
        m.albedo = {0, 0, 0};
        m.f0 = {0.64f, 0.63f, 0.62f};
        m.rough = 0.2f + 0.08f * fine;
        m.metal = 1;
        break;
    case Material::Visor: {
        m.albedo = {0.004f, 0.006f, 0.01f};
        m.f0 = {0.045f, 0.05f, 0.06f};
        m.rough = 0.05f;
        m.coat = 0.0f;
        // Two lamp eyes behind the head's visor; a faint core light in the chest.
        Vec3 q = h.local;
        if (h.part == 3) {
            Vec3 eyeGlow{0, 0, 0};
            for (float ex : {-0.046f, 0.046f}) {
                float dx = q.x - ex, dy = q.y - 0.122f;
                float r = std::sqrt(dx * dx + dy * dy * 1.6f);
                float core = 1.0f - smoothstep(0.012f, 0.017f, r);
                float halo = std::exp(-r * 70.0f);
                eyeGlow += Vec3{1.0f, 0.86f, 0.45f} * (core * 2.6f + halo * 0.5f);
            }
            m.emission = eyeGlow;
        } else {
            float r = std::sqrt(q.x * q.x + (q.y - 0.235f) * (q.y - 0.235f));
            m.emission = Vec3{0.25f, 0.6f, 1.0f} * (0.35f * std::exp(-r * 60.0f));
        }
        break;
    }
    case Material::Bore:
        m.albedo = {0.01f, 0.01f, 0.01f};
        m.f0 = {0.04f, 0.04f, 0.04f};
        m.rough = 0.5f;
        m.emission = boreGlow(s);
        break;
    case Material::Cable: {
        // Black braided sleeving: its nylon threads give it a sheen.
        float weave = 0.5f + 0.5f * std::sin((p.x + p.y + p.z) * 1400.0f) * std::sin((p.x - p.y + 0.5f * p.z) * 1400.0f);
        m.albedo = Vec3{0.06f, 0.06f, 0.065f} * (0.85f + 0.3f * weave);
        m.f0 = {0.14f, 0.14f, 0.15f};
        m.rough = 0.24f + 0.1f * weave;
        m.coat = 0.7f;
        m.coatRough = 0.16f;
        break;
    }
    case Material::Sleeve:
        // Amber sleeving over the thinner lines.
        m.albedo = Vec3{0.3f, 0.16f, 0.035f} * (0.92f + 0.12f * grime);
        m.f0 = {0.05f, 0.05f, 0.05f};
        m.rough = 0.34f;
        m.coat = 0.4f;
        m.coatRough = 0.18f;
        break;
    }
    weather(m, h, lp, p.y, edge, crease, hollow);
    return m;
}

Vec3 fresnel(Vec3 f0, float cosT, float rough) {
    float f = std::pow(1.0f - saturate(cosT), 5.0f);
    float top = std::max(1.0f - rough, f0.x);
    return f0 + (Vec3{top, top, top} - f0) * f;
}

float ggx(Vec3 n, Vec3 v, Vec3 l, float rough) {
    Vec3 hv = normalize(v + l);
    float a = std::max(rough * rough, 0.002f), a2 = a * a;
    float nh = std::max(dot(n, hv), 0.0f), nl = std::max(dot(n, l), 0.0f), nv = std::max(dot(n, v), 1e-3f);
    float dd = nh * nh * (a2 - 1.0f) + 1.0f;
    float D = a2 / (3.14159265f * dd * dd);
    float k = a * 0.5f;
    float G = (nl / (nl * (1 - k) + k)) * (nv / (nv * (1 - k) + k));
    return D * G / std::max(4.0f * nl * nv, 1e-3f) * nl;
}

// A direction about n, denser towards n as the cosine: for gathering light
// on a matte surface.
Vec3 cosineDirection(Vec3 n, float u1, float u2) {
    Vec3 t = normalize(std::fabs(n.y) < 0.9f ? cross(Vec3{0, 1, 0}, n) : cross(Vec3{1, 0, 0}, n));
    Vec3 b = cross(n, t);
    float r = std::sqrt(u1), phi = 6.2831853f * u2;
    return normalize(t * (r * std::cos(phi)) + b * (r * std::sin(phi)) + n * std::sqrt(std::max(0.0f, 1.0f - u1)));
}

// Follows a ray from a point on the robot out to maxT; the distance to
// what it meets, or a negative number.
float marchFrom(const Scene& s, Vec3 ro, Vec3 rd, float maxT) {
    float t = 0.004f;
    for (int i = 0; i < 72 && t < maxT; ++i) {
        float d = sceneDistance(s.rig, ro + rd * t, kMargin);
        if (d < 0.0005f) return t;
        t += std::max(d, 0.001f);
    }
    return -1.0f;
}

// What a part looks like from another part: its plain colour in the
// direct light, without wear or gloss. Enough for light that has already
// been spread by one bounce or blurred in a reflection.
Vec3 seenFromTheRobot(const Scene& s, Vec3 p) {
    Hit h = sceneHit(s.rig, p);
    Vec3 albedo;
    switch (h.mat) {
    case Material::Paint: albedo = {0.7f, 0.7f, 0.68f}; break;
    case Material::Accent: albedo = {0.52f, 0.045f, 0.03f}; break;
    case Material::Graphite: albedo = {0.09f, 0.09f, 0.095f}; break;
    case Material::Rubber: albedo = {0.03f, 0.03f, 0.032f}; break;
    case Material::Steel: albedo = {0.3f, 0.3f, 0.3f}; break;   // its sheen, spread out
    case Material::Visor: albedo = {0.01f, 0.012f, 0.015f}; break;
    case Material::Bore: albedo = {0.01f, 0.01f, 0.01f}; break;   // its glow is the cannon's own light
    case Material::Cable: albedo = {0.06f, 0.06f, 0.065f}; break;
    case Material::Sleeve: albedo = {0.3f, 0.16f, 0.035f}; break;
    }
    Vec3 n = normalAt(s, p, 0.002f);
    Vec3 e = s.light.environment;
    for (int i = 0; i < s.light.boxCount; ++i) {
        const SoftBox& b = s.light.boxes[i];
        float wrap = saturate((dot(n, b.dir) + 0.05f) / 1.05f);
        if (wrap <= 0) continue;
        float falloff = 1.0f;
        if (i == 0) {
            Vec3 toLight = s.light.keyPos - p;
            falloff = 2.4f * 2.4f / dot(toLight, toLight);
            // Only the key is strong enough for its shadow to matter here.
            wrap *= softShadow(s, p + n * 0.003f, b.dir, b.penumbra);
        }
        e += b.diffuse * (wrap * falloff);
    }
    for (int i = 0; i < s.light.pointCount; ++i) {
        const PointLight& pl = s.light.points[i];
        Vec3 ld = pl.pos - p;
        float d2 = dot(ld, ld);
        float nl = std::max(dot(n, ld / std::sqrt(d2)), 0.0f);
        e += pl.color * (nl / d2);
    }
    return albedo * e;
}

constexpr int kBounceRays = 2;

// Follows a reflected ray as a cone that widens with the roughness
// (`sharpness` the inverse of its spread): how much of the cone the robot
// covers, and the colour of the part it meets or passes closest to. A cone
// rather than scattered rays, so that a blurred reflection is smooth.
float reflectedRobot(const Scene& s, Vec3 ro, Vec3 rd, float sharpness, Vec3& colour) {
    float cover = 0.0f, t = 0.004f, tClosest = -1.0f;
    for (int i = 0; i < 64 && t < 1.2f; ++i) {
        float d = sceneDistance(s.rig, ro + rd * t, kMargin);
        if (d < 0.0005f) {
            cover = 1.0f;
            tClosest = t;
            break;
        }
        float c = 1.0f - saturate(sharpness * d / t);
        if (c > cover) cover = c, tClosest = t;
        t += std::max(d, 0.002f);
    }
    if (tClosest < 0 || cover <= 0) return 0.0f;
    colour = seenFromTheRobot(s, ro + rd * tClosest);
    return cover * cover * (3.0f - 2.0f * cover);
}

// A shaded point: the light reflected straight from the lights and the
// surface's own glow, and the bounced light with what the surface makes of
// it, apart so that the bounce can be smoothed over the picture.
struct Shaded {
    Vec3 direct;
    Vec3 bounceWeight;   // how much of the bounced light leaves towards the eye
    Vec3 bounce;         // light reaching the point from the robot and the studio
    Vec3 normal;
};

Shaded shade(const Scene& s, Vec3 p, Vec3 rd, std::uint32_t seed) {
    Vec3 n = normalAt(s, p);
    Hit h = sceneHit(s.rig, p);
    // Where the normal seen over 8 mm leaves the one at the point, the
    // surface turns over an edge.
    float edge = saturate(length(normalAt(s, p, 0.008f) - n) * 2.2f);
    float ao = occlusion(s, p, n);
    // Just off a flat or outward-curved surface the distance to the robot
    // is the step itself; in a groove or an inner corner it is less.
    constexpr float kStep = 0.006f;
    float hollow = saturate((kStep - sceneDistance(s.rig, p + n * kStep, kMargin)) / (0.4f * kStep));
    Surface m = surfaceAt(s, h, p, edge, 1.0f - ao, hollow);
    Vec3 v = -rd;
    if (dot(n, v) < 0.0f) n = normalize(n + v * (-dot(n, v) + 0.01f));
    float nv = std::max(dot(n, v), 0.0f);
    Vec3 r = reflect(rd, n);
    Vec3 po = p + n * 0.0015f;

    // Every light's own shadow, soft as the light is large.
    float shadows[kMaxBoxes];
    for (int i = 0; i < s.light.boxCount; ++i) {
        const SoftBox& b = s.light.boxes[i];
        shadows[i] = dot(n, b.dir) > -0.1f ? softShadow(s, po, b.dir, b.penumbra) : 0.0f;
    }

    // One bounce: the studio's dim light and the light the other parts
    // throw, gathered over the hemisphere; a crease sees less of both.
    Vec3 indirect{0, 0, 0};
    for (int k = 0; k < kBounceRays; ++k) {
        float u1 = (static_cast<float>(k) + hashUnit(seed, static_cast<std::uint32_t>(k), 11U)) / kBounceRays;
        float u2 = hashUnit(seed, static_cast<std::uint32_t>(k), 12U);
        Vec3 d = cosineDirection(n, u1, u2);
        float t = marchFrom(s, po, d, 0.6f);
        Vec3 c = t < 0 ? s.light.environment : seenFromTheRobot(s, po + d * t);
        // A ray that catches a small bright spot would speckle the picture.
        float l = luminance(c);
        indirect += l > 2.0f ? c * (2.0f / l) : c;
    }
    indirect = indirect / static_cast<float>(kBounceRays);

    // The gloss sees the robot itself where it lies in the reflected
    // direction; it hides the lights and the studio there.
    const bool glossy = m.metal > 0.3f || m.coat > 0 || h.mat == Material::Visor;
    float open = ao;
    Vec3 mirrored{0, 0, 0};
    if (glossy) {
        // The reflection's blur, in radians: about the width of the
        // gloss lobe the light boxes' reflections are drawn with.
        float rough = m.coat > 0 ? m.coatRough : m.rough;
        float spread = 0.02f + 0.5f * rough * rough;
        Vec3 seen{0, 0, 0};
        float cover = reflectedRobot(s, po, r, 1.0f / spread, seen);
        open = 1.0f - cover;
        mirrored = seen * cover;
    }

    Vec3 diffuseLight{0, 0, 0};
    Vec3 specBase{0, 0, 0}, specCoat{0, 0, 0};
    float dielectricRough = m.rough;
    for (int i = 0; i < s.light.boxCount; ++i) {
        const SoftBox& b = s.light.boxes[i];
        float sh = shadows[i];
        float wrap = saturate((dot(n, b.dir) + 0.05f) / 1.05f);
        // The key stands close to the set, so it falls off towards the feet.
        float falloff = 1.0f;
        if (i == 0) {
            Vec3 toLight = s.light.keyPos - p;
            falloff = 2.4f * 2.4f / dot(toLight, toLight);
        }
        diffuseLight += b.diffuse * (wrap * sh * falloff);
        float occl = sh * open;
        specBase += b.color * (boxReflection(b, r, dielectricRough) * occl * falloff);
        if (m.coat > 0) specCoat += b.color * (boxReflection(b, r, m.coatRough) * occl * falloff);
    }
    // The dim studio around the lights, seen in glossy surfaces, and the
    // robot itself where it stands in the way.
    Vec3 dome = Vec3{0.05f, 0.052f, 0.056f} * (saturate(0.35f + 0.65f * r.y) * open * (1.0f - 0.5f * m.rough));
    dome += mirrored;
    specBase += dome;
    if (m.coat > 0) specCoat += dome;
    Vec3 pointDiffuse{0, 0, 0}, pointSpec{0, 0, 0};
    for (int i = 0; i < s.light.pointCount; ++i) {
        const PointLight& pl = s.light.points[i];
        Vec3 ld = pl.pos - p;
        float d2 = dot(ld, ld);
        Vec3 l = ld / std::sqrt(d2);
        float nl = std::max(dot(n, l), 0.0f);
        if (nl <= 0) continue;
        float sh = softShadow(s, po, l, pl.penumbra);
        Vec3 c = pl.color * (sh / d2);
        pointDiffuse += c * nl;
        pointSpec += c * ggx(n, v, l, std::max(m.rough, 0.15f));
    }

    Vec3 F = fresnel(m.f0, nv, m.rough);
    Vec3 diffuseWeight = m.albedo * ((1.0f - m.metal) * (1.0f - F.x * 0.5f));
    Vec3 col = diffuseWeight * (diffuseLight + pointDiffuse);
    col += F * (specBase + pointSpec);
    // The lights behind the robot glance off whatever turns away from the
    // camera towards them, dark parts too: a thin line along the outline.
    const float graze = (1.0f - nv) * (1.0f - nv) * (1.0f - nv) * (1.0f - 0.5f * m.rough);
    for (int i : {1, 2}) {
        const SoftBox& b = s.light.boxes[i];
        float facing = saturate(dot(n, b.dir) * 1.5f);
        col += b.color * (0.12f * graze * facing * shadows[i]);
    }
    if (m.coat > 0) {
        Vec3 Fc = fresnel({0.04f, 0.04f, 0.04f}, nv, m.coatRough);
        col = col * (1.0f - Fc.x * m.coat) + Fc * (specCoat * m.coat);
        diffuseWeight *= 1.0f - Fc.x * m.coat;
    }
    col += m.emission;
    return {col, diffuseWeight, indirect, n};
}

// ------------------------------------------------------------ the image --
struct Hdr {
    int w, h;
    std::vector<Vec3> px;
    std::vector<float> depth;   // mean distance to the robot along the ray; 0 where none
    Hdr(int width, int height)
        : w(width), h(height), px(static_cast<size_t>(width * height)), depth(static_cast<size_t>(width * height), 0.0f) {}
    Vec3& at(int x, int y) { return px[static_cast<size_t>(y * w + x)]; }
    const Vec3& at(int x, int y) const { return px[static_cast<size_t>(y * w + x)]; }
};

// The bounced light of each pixel before it is smoothed, with what the
// surface there makes of it and the surface's facing.
struct BounceLayer {
    std::vector<Vec3> weight, light, normal;
    explicit BounceLayer(size_t n) : weight(n), light(n), normal(n) {}
};

void renderRows(const Scene& s, Hdr& img, BounceLayer& bounce, int spa, std::atomic<int>& nextRow) {
    const float pixelWorld = kCamDistance / s.cam.focal;   // one pixel at the robot
    for (int y = nextRow.fetch_add(1); y < img.h; y = nextRow.fetch_add(1)) {
        for (int x = 0; x < img.w; ++x) {
            float cx = static_cast<float>(x) + 0.5f, cy = static_cast<float>(y) + 0.5f;
            float closest;
            float t = march(s, kCamPos, rayDir(s.cam, cx, cy), closest);
            if (t < 0 && closest > 2.5f * pixelWorld) {
                img.at(x, y) = {0, 0, 0};
                continue;
            }
            Vec3 sum{0, 0, 0}, weight{0, 0, 0}, light{0, 0, 0}, normal{0, 0, 0};
            float depthSum = 0;
            int hits = 0;
            for (int j = 0; j < spa; ++j) {
                for (int i = 0; i < spa; ++i) {
                    float sx = static_cast<float>(x) + (static_cast<float>(i) + 0.5f) / static_cast<float>(spa);
                    float sy = static_cast<float>(y) + (static_cast<float>(j) + 0.5f) / static_cast<float>(spa);
                    Vec3 rd = rayDir(s.cam, sx, sy);
                    float c;
                    float th = march(s, kCamPos, rd, c);
                    if (th < 0) continue;
                    // Each sample draws its own bounce rays, the same ones on
                    // every run and thread.
                    auto seed = hash32(static_cast<std::uint32_t>((y * img.w + x) * spa * spa + j * spa + i) ^
                                       (static_cast<std::uint32_t>(s.frame) * 0x9e3779b9U));
                    Shaded sh = shade(s, kCamPos + rd * th, rd, seed);
                    // Keep single hot samples from speckling the edges.
                    float lum = luminance(sh.direct);
                    if (lum > 12.0f) sh.direct = sh.direct * (12.0f / lum);
                    sum += sh.direct;
                    weight += sh.bounceWeight;
                    light += sh.bounce;
                    normal += sh.normal;
                    depthSum += th;
                    ++hits;
                }
            }
            const float all = static_cast<float>(spa * spa);
            const auto k = static_cast<size_t>(y * img.w + x);
            img.px[k] = sum / all;
            if (hits > 0) {
                img.depth[k] = depthSum / static_cast<float>(hits);
                bounce.weight[k] = weight / all;
                bounce.light[k] = light / static_cast<float>(hits);
                bounce.normal[k] = normalize(normal);
            }
        }
    }
}

// The bounce is gathered with few rays a pixel; it changes slowly over a
// surface, so each pixel takes the mean of its neighbours on the same
// surface (near in depth, facing the same way) before it is lit with it.
void addSmoothedBounce(const Scene& s, Hdr& img, const BounceLayer& bounce) {
    const int radius = static_cast<int>(std::lround(3.0f * s.cam.scale));
    const float sigma2 = 2.0f * (1.5f * s.cam.scale) * (1.5f * s.cam.scale);
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            const auto i = static_cast<size_t>(y * img.w + x);
            const float di = img.depth[i];
            if (di <= 0) continue;
            Vec3 sum{0, 0, 0};
            float wsum = 0;
            for (int v = -radius; v <= radius; ++v) {
                int yy = y + v;
                if (yy < 0 || yy >= img.h) continue;
                for (int u = -radius; u <= radius; ++u) {
                    int xx = x + u;
                    if (xx < 0 || xx >= img.w) continue;
                    const auto j = static_cast<size_t>(yy * img.w + xx);
                    const float dj = img.depth[j];
                    if (dj <= 0) continue;
                    float dz = (dj - di) / 0.01f;
                    float facing = std::max(dot(bounce.normal[i], bounce.normal[j]), 0.0f);
                    facing *= facing;
                    facing *= facing;
                    float w = std::exp(-static_cast<float>(u * u + v * v) / sigma2 - dz * dz) * facing * facing;
                    sum += bounce.light[j] * w;
                    wsum += w;
                }
            }
            Vec3 e = wsum > 0 ? sum / wsum : bounce.light[i];
            img.px[i] += bounce.weight[i] * e;
        }
}

void blur(Hdr& img, float sigma) {
    int rad = static_cast<int>(std::ceil(sigma * 3.0f));
    std::vector<float> k(static_cast<size_t>(2 * rad + 1));
    float sum = 0;
    for (int i = -rad; i <= rad; ++i) {
        float w = std::exp(-0.5f * static_cast<float>(i * i) / (sigma * sigma));
        k[static_cast<size_t>(i + rad)] = w;
        sum += w;
    }
    for (float& w : k) w /= sum;
    Hdr tmp = img;
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            Vec3 a{0, 0, 0};
            for (int i = -rad; i <= rad; ++i) {
                int xx = std::clamp(x + i, 0, img.w - 1);
                a += img.at(xx, y) * k[static_cast<size_t>(i + rad)];
            }
            tmp.at(x, y) = a;
        }
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            Vec3 a{0, 0, 0};
            for (int i = -rad; i <= rad; ++i) {
                int yy = std::clamp(y + i, 0, img.h - 1);
                a += tmp.at(x, yy) * k[static_cast<size_t>(i + rad)];
            }
            img.at(x, y) = a;
        }
}

// The light of the muzzle itself, as the lens records it. Sizes are in
// design-frame pixels.
void addCannonLight(const Scene& s, Hdr& img) {
    if (s.light.charge < 0.5f) return;
    const float scale = s.cam.scale;
    float mx, my;
    project(s.cam, s.light.muzzle, mx, my);
    bool firing = s.light.charge > 1.5f;
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            float dx = (static_cast<float>(x) + 0.5f - mx) / scale, dy = (static_cast<float>(y) + 0.5f - my) / scale;
            Vec3 add;
            if (!firing) {
                float r = std::sqrt(dx * dx + dy * dy * 1.15f);
                add = Vec3{1.0f, 0.97f, 0.85f} * (6.0f * std::exp(-(r * r) / (2.0f * 7.0f * 7.0f))) +
                      Vec3{1.0f, 0.72f, 0.3f} * (1.6f * std::exp(-r / 9.0f)) +
                      Vec3{1.0f, 0.35f, 0.15f} * (0.12f * std::max(0.0f, 1.0f - r / 48.0f));
            } else {
                // The flash sits at the picture's right edge.
                float fx = (static_cast<float>(x) + 0.5f - (static_cast<float>(img.w) + 6.0f * scale)) / scale;
                float r = std::sqrt(fx * fx + dy * dy * 0.9f);
                float streak = std::exp(-(dy * dy) / (2.0f * 9.0f * 9.0f)) * std::exp(fx / 28.0f);
                add = Vec3{1.0f, 1.0f, 0.96f} * (20.0f * std::exp(-(r * r) / (2.0f * 12.0f * 12.0f)) +
                                                 0.6f * std::exp(-r / 8.0f) + 1.5f * streak);
            }
            img.at(x, y) += add;
        }
}

// Depth of field: the lens is focused on the visor, and what lies nearer
// or further spreads into a disc as wide as this lens, stopped down to
// kFNumber, draws it from 3.6 m: a fraction of a pixel over most of the
// robot, as in a photograph of a full-sized machine. Each pixel gathers the neighbours whose
// disc reaches it; a neighbour behind it reaches no further than its own
// disc, so the sharp edge of a near part never smears over what lies
// behind it, and the black backdrop never spreads into the robot.
void depthOfField(const Scene& s, Hdr& img, float focusDistance) {
    // Thin lens: the disc's diameter on the sensor is A f / (s - f) for
    // each unit of |1 - s / d|, A = f / N the aperture's diameter.
    const float focal = s.cam.focal;   // in pixels
    const float aperture = 0.5f * focal * (kLensFocalLength / kFNumber) / (focusDistance - kLensFocalLength);
    const int maxRadius = static_cast<int>(std::ceil(aperture * 0.12f)) + 1;
    std::vector<float> coc(img.px.size(), 0.0f);
    for (size_t i = 0; i < coc.size(); ++i) {
        float d = img.depth[i];
        if (d > 0) coc[i] = std::min(aperture * std::fabs(1.0f - focusDistance / d), static_cast<float>(maxRadius));
    }
    const float far = 1e9f;
    std::vector<Vec3> out(img.px.size());
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            size_t i = static_cast<size_t>(y * img.w + x);
            float di = img.depth[i] > 0 ? img.depth[i] : far;
            Vec3 sum{0, 0, 0};
            float wsum = 0;
            for (int v = -maxRadius; v <= maxRadius; ++v) {
                int yy = y + v;
                if (yy < 0 || yy >= img.h) continue;
                for (int u = -maxRadius; u <= maxRadius; ++u) {
                    int xx = x + u;
                    if (xx < 0 || xx >= img.w) continue;
                    size_t j = static_cast<size_t>(yy * img.w + xx);
                    float dj = img.depth[j] > 0 ? img.depth[j] : far;
                    float r = dj <= di + 0.02f ? coc[j] : std::min(coc[i], coc[j]);
                    float dist = std::sqrt(static_cast<float>(u * u + v * v));
                    float w = saturate(r + 0.5f - dist);
                    if (w <= 0) continue;
                    float area = std::max(r * r, 0.25f);
                    w /= area;
                    sum += img.px[j] * w;
                    wsum += w;
                }
            }
            out[i] = wsum > 0 ? sum / wsum : img.px[i];
        }
    img.px = std::move(out);
}

// The lens at the charge and the flash, from one model of it: an aperture
// of seven straight blades. Its diffraction draws fourteen short spikes
// around the light that fade and widen as they go; the light reflected
// between the glass surfaces lands as dim, soft-edged ghosts in the shape
// of the aperture, on the line from the light through the picture's
// centre, larger and fainter the further out of focus they come.
struct LensModel {
    static constexpr int kBlades = 7;
    static constexpr float kBladeTurn = 0.21f;   // the aperture's rotation
    // Distance from the centre of the aperture's heptagon, 1 on its sides.
    static float aperture(float x, float y) {
        float d = 0;
        for (int k = 0; k < kBlades; ++k) {
            float a = kBladeTurn + static_cast<float>(k) * (6.2831853f / kBlades);
            d = std::max(d, x * std::cos(a) + y * std::sin(a));
        }
        return d;
    }
};

void addLensFlare(const Scene& s, Hdr& img) {
    if (s.light.charge < 0.5f) return;
    const float scale = s.cam.scale;
    const bool firing = s.light.charge > 1.5f;
    float sx, sy;
    project(s.cam, s.light.muzzle, sx, sy);
    if (firing) sx = static_cast<float>(img.w) + 6.0f * scale;
    const float cx = s.cam.cx, cy = s.cam.cy;
    // Where along the line from the centre (0) to the light (1) each ghost
    // lands, its radius in design pixels and the tint its coatings give it.
    struct Ghost { float along, radius; Vec3 tint; };
    static const Ghost ghosts[] = {
        {0.45f, 7.0f, {0.75f, 0.9f, 1.0f}},
        {-0.35f, 11.0f, {1.0f, 0.85f, 0.65f}},
        {-0.8f, 17.0f, {0.8f, 1.0f, 0.85f}},
    };
    const float strength = firing ? 0.022f : 0.016f;
    const Vec3 lightColour = firing ? Vec3{1.0f, 0.98f, 0.94f} : Vec3{1.0f, 0.9f, 0.7f};
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            Vec3 add{0, 0, 0};
            for (const Ghost& g : ghosts) {
                float gx = cx + (sx - cx) * g.along, gy = cy + (sy - cy) * g.along;
                float rad = g.radius * scale;
                float ux = (px - gx) / rad, uy = (py - gy) / rad;
                if (ux * ux + uy * uy > 1.7f) continue;
                // Red images a touch larger than blue: the glass's dispersion.
                float dr = LensModel::aperture(ux / 1.03f, uy / 1.03f), db = LensModel::aperture(ux / 0.97f, uy / 0.97f);
                // Defocus blurs the blades' edges; the middle is a little
                // fainter than the rim, as in a thin ring of light.
                auto ghostAt = [](float d) {
                    return (1.0f - smoothstep(0.62f, 1.12f, d)) * (0.55f + 0.45f * smoothstep(0.2f, 0.9f, d));
                };
                Vec3 disc{ghostAt(dr), ghostAt(0.5f * (dr + db)), ghostAt(db)};
                // Bigger ghosts spread the same light over more of the picture.
                float energy = strength * (7.0f / g.radius);
                add += g.tint * lightColour * disc * energy;
            }
            // Diffraction spikes, two for each blade.
            float dx = (px - sx) / scale, dy = (py - sy) / scale;
            float r = std::sqrt(dx * dx + dy * dy);
            if (r > 0.5f) {
                float spikes = 0;
                for (int k = 0; k < 2 * LensModel::kBlades; ++k) {
                    float a = LensModel::kBladeTurn + static_cast<float>(k) * (3.14159265f / LensModel::kBlades);
                    float along = dx * std::cos(a) + dy * std::sin(a);
                    if (along <= 0) continue;
                    float across = dx * std::sin(a) - dy * std::cos(a);
                    float width = 0.7f + 0.03f * along;
                    spikes += std::exp(-across * across / (2.0f * width * width)) / width;
                }
                float reach = firing ? 30.0f : 20.0f;
                add += lightColour * (spikes * (firing ? 0.7f : 0.6f) * std::exp(-r / reach) / (1.0f + 0.12f * r));
            }
            img.at(x, y) += add;
        }
}

// A soft shoulder into black, as when printing on black: faint lens glare
// and the deepest shadows sink smoothly to black instead of being cut,
// and well above it the curve is a plain black point of kBlackPoint.
constexpr float kBlackPoint = 0.003f;
float blackToe(float v) {
    v = std::max(v, 0.0f);
    return v * v / (v + kBlackPoint);
}

// The film's curve up to its shoulder, display values 0..1.
float filmToe(float v) {
    float t = (v * (2.51f * v + 0.03f)) / (v * (2.43f * v + 0.59f) + 0.14f);
    t = saturate(t);
    return t <= 0.0031308f ? 12.92f * t : 1.055f * std::pow(t, 1.0f / 2.4f) - 0.055f;
}

// Above the shoulder the highlights approach white ever more slowly, as
// on film, so that a white shell in the flash keeps its shading instead of
// clipping; only a light source itself reaches white.
constexpr float kShoulder = 0.35f;  // exposed linear value where it starts
float toneMap(float v) {
    v = std::max(v, 0.0f);
    if (v <= kShoulder) return filmToe(v);
    static const float base = filmToe(kShoulder);
    static const float slope = (filmToe(kShoulder + 1e-3f) - filmToe(kShoulder - 1e-3f)) / 2e-3f;
    float x = (v - kShoulder) * slope / (1.0f - base);
    return base + (1.0f - base) * (1.0f - 1.0f / std::sqrt(1.0f + 2.0f * x));
}

float gauss(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    float u1 = std::max(hashUnit(a, b, c), 1e-7f), u2 = hashUnit(a + 7919U, b, c ^ 0x5bd1e995U);
    return std::sqrt(-2.0f * std::log(u1)) * std::cos(6.2831853f * u2);
}

void setUp(Scene& s, int frame, int scale = 1) {
    s.frame = frame;
    s.cam = cameraAt(std::max(1, scale));
    s.rig = buildRig(framePose(frame), true);
    s.light = lightingFor(frame, s.rig);
    s.boxMin = {1e9f, 1e9f, 1e9f};
    s.boxMax = {-1e9f, -1e9f, -1e9f};
    for (const auto& b : s.rig.bounds) {
        s.boxMin = {std::min(s.boxMin.x, b.c.x - b.r), std::min(s.boxMin.y, b.c.y - b.r), std::min(s.boxMin.z, b.c.z - b.r)};
        s.boxMax = {std::max(s.boxMax.x, b.c.x + b.r), std::max(s.boxMax.y, b.c.y + b.r), std::max(s.boxMax.z, b.c.z + b.r)};
    }
}

}  // namespace

void projectToPixel(const Vec3& p, float& px, float& py, int scale) { project(cameraAt(scale), p, px, py); }

RenderOptions frameOptions(int threads) {
    RenderOptions o;
    o.threads = threads;
    o.scale = 2;
    o.samplesPerAxis = 2;
    return o;
}

RgbImage reduceByTwo(const RgbImage& image) {
    RgbImage out;
    out.width = image.width / 2;
    out.height = image.height / 2;
    out.rgb.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 3);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            size_t o = static_cast<size_t>((y * out.width + x) * 3);
            for (size_t k = 0; k < 3; ++k) {
                int sum = 0;
                for (int v = 0; v < 2; ++v)
                    for (int u = 0; u < 2; ++u)
                        sum += image.rgb[static_cast<size_t>(((2 * y + v) * image.width + 2 * x + u) * 3) + k];
                out.rgb[o + k] = static_cast<std::uint8_t>((sum + 2) / 4);
            }
            // An edge pixel that came out near black is backdrop.
            std::uint8_t* c = &out.rgb[o];
            if (c[0] <= 4 && c[1] <= 4 && c[2] <= 4) c[0] = c[1] = c[2] = 0;
        }
    return out;
}

FramePictures renderFramePictures(int frame, int threads) {
    FramePictures pictures;
    pictures.doubled = renderFrame(frame, frameOptions(threads));
    pictures.design = reduceByTwo(pictures.doubled);
    return pictures;
}

struct LitFrame::Lit {
    Scene scene;
};

LitFrame::LitFrame(int frame) : lit_(std::make_unique<Lit>()) { setUp(lit_->scene, frame); }
LitFrame::~LitFrame() = default;

const Rig& LitFrame::rig() const { return lit_->scene.rig; }

bool LitFrame::trace(const Vec3& origin, const Vec3& dir, float& distance, Vec3& colour) const {
    const Scene& s = lit_->scene;
    float closest;
    distance = march(s, origin, dir, closest);
    if (distance < 0) return false;
    std::uint32_t bits[3];
    std::memcpy(bits, &dir, sizeof bits);
    Shaded sh = shade(s, origin + dir * distance, dir, hash32(bits[0] ^ hash32(bits[1] ^ hash32(bits[2]))));
    colour = (sh.direct + sh.bounceWeight * sh.bounce) * s.light.exposure;
    return true;
}

float LitFrame::toDisplay(float linear) { return toneMap(linear); }

RgbImage renderFrame(int frame, const RenderOptions& options) {
    Scene s;
    setUp(s, frame, options.scale);
    const float scale = s.cam.scale;

    Hdr img(s.cam.w, s.cam.h);
    BounceLayer bounce(img.px.size());
    std::atomic<int> nextRow{0};
    int n = std::max(1, options.threads);
    std::vector<std::thread> pool;
    for (int i = 1; i < n; ++i)
        pool.emplace_back([&] { renderRows(s, img, bounce, options.samplesPerAxis, nextRow); });
    renderRows(s, img, bounce, options.samplesPerAxis, nextRow);
    for (auto& t : pool) t.join();
    addSmoothedBounce(s, img, bounce);

    depthOfField(s, img, length(s.rig.head.toWorld({0, 0.126f, 0.12f}) - kCamPos));
    addCannonLight(s, img);
    addLensFlare(s, img);
    // Bloom from the brightest parts, then the slight softness of a real lens.
    Hdr glow = img;
    for (auto& c : glow.px) {
        float l = luminance(c);
        c = l > 2.0f ? c * ((l - 2.0f) / l) : Vec3{0, 0, 0};
    }
    blur(glow, 4.0f * scale);
    // The flash frame is bright all over; keep its bloom from fogging the backdrop.
    const float bloom = s.light.charge > 1.5f ? 0.03f : 0.08f;
    for (size_t i = 0; i < img.px.size(); ++i) img.px[i] += glow.px[i] * bloom;
    // The slight softness of the lens where it is in focus.
    blur(img, 0.32f * scale);
    // Lateral colour of the lens: red and blue images slightly apart
    // towards the corners.
    {
        Hdr ca = img;
        auto sample = [&](float fx, float fy, int ch) {
            fx = clampf(fx, 0.0f, static_cast<float>(img.w - 1));
            fy = clampf(fy, 0.0f, static_cast<float>(img.h - 1));
            int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
            int x1 = std::min(x0 + 1, img.w - 1), y1 = std::min(y0 + 1, img.h - 1);
            float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
            auto c = [&](int x, int y) { const Vec3& v = img.at(x, y); return ch == 0 ? v.x : v.z; };
            return mixf(mixf(c(x0, y0), c(x1, y0), tx), mixf(c(x0, y1), c(x1, y1), tx), ty);
        };
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x) {
                float dx = static_cast<float>(x) - s.cam.cx, dy = static_cast<float>(y) - s.cam.cy;
                // About half a pixel at the 2x frame's corners.
                const float k = 0.0012f;
                ca.at(x, y).x = sample(static_cast<float>(x) + dx * k, static_cast<float>(y) + dy * k, 0);
                ca.at(x, y).z = sample(static_cast<float>(x) - dx * k, static_cast<float>(y) - dy * k, 2);
            }
        img = ca;
    }
    {
        // The lens darkens towards the corners.
        const float r2max = s.cam.cx * s.cam.cx + s.cam.cy * s.cam.cy;
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x) {
                float dx = static_cast<float>(x) + 0.5f - s.cam.cx, dy = static_cast<float>(y) + 0.5f - s.cam.cy;
                img.at(x, y) *= 1.0f - 0.28f * (dx * dx + dy * dy) / r2max;
            }
    }

    RgbImage out;
    out.width = img.w;
    out.height = img.h;
    out.rgb.resize(static_cast<size_t>(img.w * img.h * 3));
    auto seed = static_cast<std::uint32_t>(frame * 7919 + 17) + 0x51ed270bU;
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            Vec3 c = img.at(x, y) * s.light.exposure;
            float ch[3] = {toneMap(blackToe(c.x)), toneMap(blackToe(c.y)), toneMap(blackToe(c.z))};
            auto ux = static_cast<std::uint32_t>(x), uy = static_cast<std::uint32_t>(y);
            // Sensor grain: stronger in the mid tones; it fades out in the
            // toe, so that a glow's last levels do not fray into specks.
            float lum = (ch[0] + ch[1] + ch[2]) / 3.0f;
            float fade = smoothstep(4.0f / 255.0f, 16.0f / 255.0f, lum);
            float g = gauss(seed, ux, uy) * 0.016f * std::sqrt(lum) * (1.0f - 0.6f * lum) * fade;
            std::uint8_t v[3];
            for (int k = 0; k < 3; ++k) {
                float gc = gauss(seed + 101U * static_cast<std::uint32_t>(k + 1), ux, uy) * 0.006f * std::sqrt(ch[k]) * fade;
                float val = saturate(ch[k] + g + gc);
                v[k] = static_cast<std::uint8_t>(std::lround(val * 255.0f));
            }
            // The backdrop is true black.
            if (v[0] <= 4 && v[1] <= 4 && v[2] <= 4) v[0] = v[1] = v[2] = 0;
            size_t o = static_cast<size_t>((y * img.w + x) * 3);
            out.rgb[o] = v[0];
            out.rgb[o + 1] = v[1];
            out.rgb[o + 2] = v[2];
        }
    return out;
}

}  // namespace framegen
