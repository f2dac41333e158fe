/*
 * Does the interpolation, rotation and text conversion behind the vector, quaternion and colour
 * types. LookRotation derives three axes and hands them to FromBasis, while RotateTowards measures
 * the gap with Angle and covers part of it through Slerp, which leaves nearly equal orientations
 * to Lerp. Text goes out through Join and comes in through ParseFloats. No state is kept between
 * calls; SmoothDamp's velocity lives with its caller.
 */
#include "platform/core/Math.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace sc {

namespace Mathf {
float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

float DeltaAngle(float current, float target) {
    // fmod keeps the sign of the difference, hence the shift into [0, 360) first. From 350 to 10,
    // -340 becomes 20; from 10 to 350, 340 becomes -20.
    float d = std::fmod(target - current, 360.0f);
    if (d < 0) d += 360.0f;
    if (d > 180.0f) d -= 360.0f;
    return d;
}

float RoundToEven(float v) {
    float r = std::floor(v + 0.5f);
    // floor(v + 0.5) rounds halves up, so an odd result from an exact half steps back: 2.5 gives
    // 3, then 2.
    if (r - v == 0.5f && std::fmod(r, 2.0f) != 0.0f) r -= 1.0f;
    return r;
}

int RoundToEvenInt(float v) { return static_cast<int>(RoundToEven(v)); }

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt,
                 float maxSpeed) {
    if (dt <= 0) return current;
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    const float originalTo = target;
    const float maxChange = maxSpeed * smoothTime;
    // Capping the distance caps the speed. The target moves to match, and originalTo keeps the
    // real one for the overshoot test. An infinite maxSpeed caps nothing.
    change = Clamp(change, -maxChange, maxChange);
    target = current - change;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // Never overshoot the target.
    if ((originalTo - current > 0.0f) == (out > originalTo)) {
        out = originalTo;
        velocity = (out - originalTo) / dt;
    }
    return out;
}
}  // namespace Mathf

Vec2 Vec2::normalized() const {
    float m = magnitude();
    return m > 1e-5f ? *this / m : Vec2{};
}

Vec3 Vec3::normalized() const {
    float m = magnitude();
    return m > 1e-5f ? *this / m : Vec3{};
}

Vec3 Vec3::MoveTowards(Vec3 current, Vec3 target, float maxDelta) {
    Vec3 d = target - current;
    float m = d.magnitude();
    // The zero test matters for a negative maxDelta, where the first test fails and d / m would
    // divide by zero.
    if (m <= maxDelta || m == 0.0f) return target;
    return current + d / m * maxDelta;
}

float Vec3::Angle(Vec3 a, Vec3 b) {
    float denom = std::sqrt(a.sqrMagnitude() * b.sqrMagnitude());
    if (denom < 1e-15f) return 0.0f;
    return std::acos(Mathf::Clamp(Dot(a, b) / denom, -1.0f, 1.0f)) * Mathf::Rad2Deg;
}

Vec3 Vec3::ProjectOnPlane(Vec3 v, Vec3 n) {
    float s = n.sqrMagnitude();
    if (s < Mathf::Epsilon) return v;
    return v - n * (Dot(v, n) / s);
}

Quat Quat::Euler(float xDeg, float yDeg, float zDeg) {
    const float hx = xDeg * Mathf::Deg2Rad * 0.5f, hy = yDeg * Mathf::Deg2Rad * 0.5f,
                hz = zDeg * Mathf::Deg2Rad * 0.5f;
    const Quat qx{std::sin(hx), 0, 0, std::cos(hx)};
    const Quat qy{0, std::sin(hy), 0, std::cos(hy)};
    const Quat qz{0, 0, std::sin(hz), std::cos(hz)};
    // The rightmost factor acts first; eulerAngles() relies on this same order to undo it.
    return qy * qx * qz;
}

Quat Quat::AngleAxis(float angleDeg, Vec3 axis) {
    Vec3 n = axis.normalized();
    if (n == Vec3{}) return identity();
    float h = angleDeg * Mathf::Deg2Rad * 0.5f;
    float s = std::sin(h);
    return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

namespace {
// Quaternion of the orthonormal basis with columns (x, y, z).
Quat FromBasis(Vec3 x, Vec3 y, Vec3 z) {
    const float m00 = x.x, m01 = y.x, m02 = z.x;
    const float m10 = x.y, m11 = y.y, m12 = z.y;
    const float m20 = x.z, m21 = y.z, m22 = z.z;
    // Each branch first finds a component well away from zero, because the others are divided by
    // s, which is four times that component. A half turn about y has trace -1 and m11 = 1, so the
    // third branch yields s = 4 and y = 1.
    const float trace = m00 + m11 + m22;
    Quat q;
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}
}  // namespace

Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
    Vec3 z = forward.normalized();
    if (z == Vec3{}) return identity();
    // The operand order fits the left-handed axes: up x forward gives +x. Swapping it would flip x
    // and, through it, y.
    Vec3 x = Vec3::Cross(up, z).normalized();
    if (x == Vec3{}) {
        // Up parallel to forward: any perpendicular will do, pick one deterministically.
        x = Vec3::Cross(std::fabs(z.y) < 0.9f ? Vec3::up() : Vec3::forward(), z).normalized();
    }
    Vec3 y = Vec3::Cross(z, x);
    return FromBasis(x, y, z);
}

Quat Quat::normalized() const {
    float m = std::sqrt(x * x + y * y + z * z + w * w);
    if (m < Mathf::Epsilon) return identity();
    return {x / m, y / m, z / m, w / m};
}

Quat Quat::Slerp(Quat a, Quat b, float t) {
    t = Mathf::Clamp01(t);
    float d = Dot(a, b);
    if (d < 0) { b = {-b.x, -b.y, -b.z, -b.w}; d = -d; }
    // Below about 3.6 degrees of rotation sin(th) becomes a poor divisor, and the plain blend is
    // almost identical.
    if (d > 0.9995f) return Lerp(a, b, t);
    float th = std::acos(d);
    float s = std::sin(th);
    float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
    return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
        .normalized();
}

Quat Quat::Lerp(Quat a, Quat b, float t) {
    t = Mathf::Clamp01(t);
    // q and -q are one orientation; blending towards the one in a's hemisphere takes the
    // shorter arc, where the other would turn the long way round.
    if (Dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
    return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                a.w + (b.w - a.w) * t}
        .normalized();
}

float Quat::Angle(Quat a, Quat b) {
    // The dot product is the cosine of half the angle, hence the doubling; the absolute value
    // treats q and -q alike. Gaps under about 0.16 degrees count as zero, which lets RotateTowards
    // land exactly on its target.
    float d = std::min(std::fabs(Dot(a, b)), 1.0f);
    return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * Mathf::Rad2Deg;
}

Quat Quat::RotateTowards(Quat from, Quat to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    return Slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

Quat Quat::FromToRotation(Vec3 from, Vec3 to) {
    Vec3 a = from.normalized(), b = to.normalized();
    float d = Vec3::Dot(a, b);
    if (d > 1.0f - 1e-6f) return identity();
    if (d < -1.0f + 1e-6f) {
        // Opposite directions have a vanishing cross product, so any axis perpendicular to a will
        // do; +y steps in when a lies along x.
        Vec3 axis = Vec3::Cross(Vec3::right(), a);
        if (axis.sqrMagnitude() < 1e-6f) axis = Vec3::Cross(Vec3::up(), a);
        return AngleAxis(180.0f, axis);
    }
    Vec3 c = Vec3::Cross(a, b);
    // The cross product has length sin(angle) and w is 1 + cos(angle), which normalises to the
    // half-angle form: at 90 degrees w becomes 0.707. A zero input vector gives c = 0 and d = 0,
    // hence identity.
    return Quat{c.x, c.y, c.z, 1.0f + d}.normalized();
}

Vec3 Quat::eulerAngles() const {
    const float m12 = 2 * (y * z - w * x);
    float ex, ey, ez;
    if (std::fabs(m12) < 0.99999f) {
        ex = std::asin(-m12);
        ey = std::atan2(2 * (x * z + w * y), 1 - 2 * (x * x + y * y));
        ez = std::atan2(2 * (x * y + w * z), 1 - 2 * (x * x + z * z));
    } else {
        // Gimbal lock: fold the roll into the yaw.
        ex = m12 < 0 ? Mathf::PI / 2 : -Mathf::PI / 2;
        // At this pitch yaw and roll turn about the same axis, so only their combination survives:
        // Euler(90, 30, 10) reads back as about (90, 20, 0).
        ey = std::atan2(-2 * (x * z - w * y), 1 - 2 * (y * y + z * z));
        ez = 0;
    }
    auto wrap = [](float rad) {
        float d = std::fmod(rad * Mathf::Rad2Deg, 360.0f);
        if (d < 0) d += 360.0f;
        // A tiny negative angle plus 360 can round to 360 itself, which must read as 0.
        return d >= 360.0f ? 0.0f : d;
    };
    return {wrap(ex), wrap(ey), wrap(ez)};
}

Vec3 Quat::operator*(Vec3 v) const {
    // v' = v + 2w(q x v) + 2 q x (q x v)
    Vec3 q{x, y, z};
    // Holds for a unit quaternion only; nothing here normalises it.
    Vec3 t = Vec3::Cross(q, v) * 2.0f;
    return v + t * w + Vec3::Cross(q, t);
}

Color Color::Lerp(Color a, Color b, float t) {
    t = Mathf::Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

namespace {
std::string Join(std::initializer_list<float> fs) {
    std::string out;
    char buf[32];
    for (float f : fs) {
        std::snprintf(buf, sizeof buf, "%g", static_cast<double>(f));
        if (!out.empty()) out += ' ';
        out += buf;
    }
    return out;
}
// Commas count as spaces, and exactly N finite numbers must be present: "1, 2, 3" fills three,
// while a missing or extra item fails. out may be partly written on failure, so callers pass a
// local array.
template <size_t N>
bool ParseFloats(const std::string& s, float (&out)[N]) {
    std::string t = s;
    std::replace(t.begin(), t.end(), ',', ' ');
    std::istringstream in(t);
    for (size_t i = 0; i < N; ++i)
        if (!(in >> out[i]) || !std::isfinite(out[i])) return false;
    std::string rest;
    return !(in >> rest);
}
}  // namespace

std::string ToString(float v) { return Join({v}); }
std::string ToString(Vec2 v) { return Join({v.x, v.y}); }
std::string ToString(Vec3 v) { return Join({v.x, v.y, v.z}); }
std::string ToString(Quat q) { return Join({q.x, q.y, q.z, q.w}); }
std::string ToString(Color c) { return Join({c.r, c.g, c.b, c.a}); }

bool Parse(const std::string& s, Vec2& out) {
    float f[2];
    if (!ParseFloats(s, f)) return false;
    out = {f[0], f[1]};
    return true;
}
bool Parse(const std::string& s, Vec3& out) {
    float f[3];
    if (!ParseFloats(s, f)) return false;
    out = {f[0], f[1], f[2]};
    return true;
}
bool Parse(const std::string& s, Quat& out) {
    float f[4];
    if (!ParseFloats(s, f)) return false;
    out = {f[0], f[1], f[2], f[3]};
    return true;
}
bool Parse(const std::string& s, Color& out) {
    float f[4] = {0, 0, 0, 1};
    float g[3];
    if (ParseFloats(s, f)) { out = {f[0], f[1], f[2], f[3]}; return true; }
    // Three numbers mean an opaque colour: "1 0 0" gets alpha 1.
    if (ParseFloats(s, g)) { out = {g[0], g[1], g[2], 1}; return true; }
    return false;
}

}  // namespace sc
