#pragma once
// Vectors, quaternions and colours with the runtime's conventions: left-handed axes
// (+x right, +y up, +z forward), angles in degrees at the interface, Quat (x, y, z, w)
// where a * b applies b first.
#include <cmath>
#include <string>

namespace sc {

namespace Mathf {
inline constexpr float PI = 3.14159265358979323846f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
inline constexpr float Epsilon = 1e-6f;

inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
/// Lerp with t clamped to [0, 1].
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
float MoveTowards(float current, float target, float maxDelta);
/// Wraps an angle in degrees to (-180, 180].
float DeltaAngle(float current, float target);
/// Rounds to the nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
float RoundToEven(float v);
int RoundToEvenInt(float v);
/// Critically damped smoothing ("move toward target with damping time smoothTime").
/// `velocity` is the caller's state, updated in place. dt <= 0 returns current unchanged.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt,
                 float maxSpeed = INFINITY);
}  // namespace Mathf

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    Vec2 operator*(float s) const { return {x * s, y * s}; }
    Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    bool operator==(const Vec2&) const = default;
    float magnitude() const { return std::sqrt(x * x + y * y); }
    float sqrMagnitude() const { return x * x + y * y; }
    Vec2 normalized() const;
    static float Distance(Vec2 a, Vec2 b) { return (a - b).magnitude(); }
    static Vec2 Lerp(Vec2 a, Vec2 b, float t) { t = Mathf::Clamp01(t); return a + (b - a) * t; }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator-() const { return {-x, -y, -z}; }
    Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    bool operator==(const Vec3&) const = default;
    float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    float sqrMagnitude() const { return x * x + y * y + z * z; }
    /// Unit vector, or zero for a vector shorter than 1e-5.
    Vec3 normalized() const;

    static constexpr Vec3 zero() { return {0, 0, 0}; }
    static constexpr Vec3 one() { return {1, 1, 1}; }
    static constexpr Vec3 up() { return {0, 1, 0}; }
    static constexpr Vec3 down() { return {0, -1, 0}; }
    static constexpr Vec3 right() { return {1, 0, 0}; }
    static constexpr Vec3 left() { return {-1, 0, 0}; }
    static constexpr Vec3 forward() { return {0, 0, 1}; }
    static constexpr Vec3 back() { return {0, 0, -1}; }
    static float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static Vec3 Cross(Vec3 a, Vec3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(Vec3 a, Vec3 b) { return (a - b).magnitude(); }
    static Vec3 Lerp(Vec3 a, Vec3 b, float t) { t = Mathf::Clamp01(t); return a + (b - a) * t; }
    static Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta);
    /// Unsigned angle in degrees between two directions.
    static float Angle(Vec3 a, Vec3 b);
    static Vec3 ProjectOnPlane(Vec3 v, Vec3 normal);
};
inline Vec3 operator*(float s, Vec3 v) { return v * s; }
inline bool IsFinite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    bool operator==(const Quat&) const = default;

    static constexpr Quat identity() { return {0, 0, 0, 1}; }
    /// Rotation about z, then x, then y (degrees): Qy * Qx * Qz.
    static Quat Euler(float xDeg, float yDeg, float zDeg);
    static Quat Euler(Vec3 e) { return Euler(e.x, e.y, e.z); }
    static Quat AngleAxis(float angleDeg, Vec3 axis);
    /// Maps +z to `forward` with `up` as close to +y as the forward allows; identity for
    /// a zero forward.
    static Quat LookRotation(Vec3 forward, Vec3 up = Vec3::up());
    /// Spherical interpolation along the shortest arc, t clamped to [0, 1].
    static Quat Slerp(Quat a, Quat b, float t);
    /// Normalised linear blend: component-wise lerp (t clamped) then normalise, towards
    /// whichever of b and -b lies nearer a, so that it takes the shorter arc.
    static Quat Lerp(Quat a, Quat b, float t);
    static Quat Inverse(Quat q) { return {-q.x, -q.y, -q.z, q.w}; }
    static float Dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    /// Angle in degrees between two orientations.
    static float Angle(Quat a, Quat b);
    static Quat RotateTowards(Quat from, Quat to, float maxDegrees);
    static Quat FromToRotation(Vec3 from, Vec3 to);

    Quat normalized() const;
    /// Each angle in [0, 360), inverse of Euler().
    Vec3 eulerAngles() const;

    Quat operator*(Quat b) const {
        return {w * b.x + x * b.w + y * b.z - z * b.y, w * b.y + y * b.w + z * b.x - x * b.z,
                w * b.z + z * b.w + x * b.y - y * b.x, w * b.w - x * b.x - y * b.y - z * b.z};
    }
    Vec3 operator*(Vec3 v) const;
};

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    bool operator==(const Color&) const = default;
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static Color Lerp(Color a, Color b, float t);
};

/// Text forms used by field lists, scripts and debug output: "2", "0.25", "x y z",
/// "x y z w", "r g b a" (each number as short as it prints exactly enough: "%g").
std::string ToString(float v);
std::string ToString(Vec2 v);
std::string ToString(Vec3 v);
std::string ToString(Quat q);
std::string ToString(Color c);
bool Parse(const std::string& s, Vec2& out);
bool Parse(const std::string& s, Vec3& out);
bool Parse(const std::string& s, Quat& out);
bool Parse(const std::string& s, Color& out);

}  // namespace sc
