// Small float vector toolkit for the renderer. Plain IEEE arithmetic only,
// so that a build with -ffp-contract=off gives the same bits everywhere.
#pragma once

#include <algorithm>
#include <cmath>

namespace framegen {

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float a, float b, float c) : x(a), y(b), z(c) {}
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3 operator*(float s, Vec3 a) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3 operator*(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline Vec3 operator/(Vec3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
inline Vec3& operator+=(Vec3& a, Vec3 b) { a = a + b; return a; }
inline Vec3& operator*=(Vec3& a, float s) { a = a * s; return a; }

inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(Vec3 a) { return std::sqrt(dot(a, a)); }
inline Vec3 normalize(Vec3 a) {
    float l = length(a);
    return l > 0 ? a / l : Vec3{0, 1, 0};
}
inline Vec3 vabs(Vec3 a) { return {std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)}; }
inline Vec3 vmax(Vec3 a, float s) { return {std::max(a.x, s), std::max(a.y, s), std::max(a.z, s)}; }
inline Vec3 mix(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
inline float mixf(float a, float b, float t) { return a + (b - a) * t; }
inline float clampf(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }
inline float saturate(float v) { return clampf(v, 0.0f, 1.0f); }
inline float smoothstep(float e0, float e1, float v) {
    float t = saturate((v - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}
inline Vec3 reflect(Vec3 d, Vec3 n) { return d - n * (2.0f * dot(d, n)); }
inline float luminance(Vec3 c) { return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z; }

// Orthonormal frame; columns are the local x, y, z axes in world space.
struct Frame {
    Vec3 o;                 // origin
    Vec3 ax{1, 0, 0}, ay{0, 1, 0}, az{0, 0, 1};

    Vec3 toLocal(Vec3 p) const {
        Vec3 d = p - o;
        return {dot(d, ax), dot(d, ay), dot(d, az)};
    }
    Vec3 toWorld(Vec3 l) const { return o + ax * l.x + ay * l.y + az * l.z; }
    Vec3 dirToWorld(Vec3 l) const { return ax * l.x + ay * l.y + az * l.z; }
};

// A frame whose -y axis runs along `down` (a bone pointing from a joint to
// the next), with z kept as close to `forward` as the bone allows.
inline Frame boneFrame(Vec3 origin, Vec3 down, Vec3 forward) {
    Frame f;
    f.o = origin;
    f.ay = normalize(-down);
    Vec3 z = forward - f.ay * dot(forward, f.ay);
    if (length(z) < 1e-4f) z = cross(Vec3{1, 0, 0}, f.ay);
    f.az = normalize(z);
    f.ax = cross(f.ay, f.az);
    return f;
}

// Rotations about the world axes, applied to a frame's axes.
inline Vec3 rotX(Vec3 v, float a) {
    float c = std::cos(a), s = std::sin(a);
    return {v.x, c * v.y - s * v.z, s * v.y + c * v.z};
}
inline Vec3 rotY(Vec3 v, float a) {
    float c = std::cos(a), s = std::sin(a);
    return {c * v.x + s * v.z, v.y, -s * v.x + c * v.z};
}
inline Vec3 rotZ(Vec3 v, float a) {
    float c = std::cos(a), s = std::sin(a);
    return {c * v.x - s * v.y, s * v.x + c * v.y, v.z};
}

// Signed-distance primitives, all in the shape's own coordinates.
inline float sdBox(Vec3 p, Vec3 half, float r) {
    Vec3 q = vabs(p) - half + Vec3{r, r, r};
    return length(vmax(q, 0.0f)) + std::min(std::max(q.x, std::max(q.y, q.z)), 0.0f) - r;
}
inline float sdSphere(Vec3 p, float r) { return length(p) - r; }
// Capsule along y from y=a to y=b.
inline float sdCapsuleY(Vec3 p, float a, float b, float r) {
    float y = clampf(p.y, std::min(a, b), std::max(a, b));
    return length(Vec3{p.x, p.y - y, p.z}) - r;
}
// Rounded cylinder along the given axis (0 x, 1 y, 2 z), half length h.
inline float sdCylinder(Vec3 p, int axis, float radius, float h, float round) {
    float a = axis == 0 ? p.x : axis == 1 ? p.y : p.z;
    float r2 = axis == 0 ? std::sqrt(p.y * p.y + p.z * p.z)
             : axis == 1 ? std::sqrt(p.x * p.x + p.z * p.z)
                         : std::sqrt(p.x * p.x + p.y * p.y);
    float dx = r2 - radius + round, dy = std::fabs(a) - h + round;
    return std::min(std::max(dx, dy), 0.0f) +
           std::sqrt(std::max(dx, 0.0f) * std::max(dx, 0.0f) + std::max(dy, 0.0f) * std::max(dy, 0.0f)) - round;
}
// Smooth union, keeps welded joins soft.
inline float smin(float a, float b, float k) {
    float h = saturate(0.5f + 0.5f * (b - a) / k);
    return mixf(b, a, h) - k * h * (1.0f - h);
}

}  // namespace framegen
