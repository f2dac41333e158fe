#pragma once
// One serialize routine per message for reading, writing and measuring: a message's
// `Serialize(Stream&)` lists its fields once with their ranges, and the three streams below
// give it its three meanings. Every field is range-checked in both directions, so a
// malformed packet cannot yield an out-of-range value and a bug cannot put one on the wire.
//
//   template <class S> bool Serialize(S& s) {
//       return SerializeInt(s, actor, 0, 4095) && SerializeString(s, name, 32);
//   }
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/Math.h"

namespace sc::wire {

/// Appends to a byte vector. Fails only on a value out of its declared range.
class WriteStream {
public:
    static constexpr bool kReading = false;
    explicit WriteStream(std::vector<uint8_t>& out) : out_(out) {}
    bool Raw(uint8_t* data, size_t n) {
        out_.insert(out_.end(), data, data + n);
        return true;
    }
    size_t bytes() const { return out_.size(); }

private:
    std::vector<uint8_t>& out_;
};

/// Reads from a byte span. Fails on reading past the end or an out-of-range value.
class ReadStream {
public:
    static constexpr bool kReading = true;
    explicit ReadStream(std::span<const uint8_t> in) : in_(in) {}
    bool Raw(uint8_t* data, size_t n) {
        if (in_.size() - pos_ < n) return false;
        std::memcpy(data, in_.data() + pos_, n);
        pos_ += n;
        return true;
    }
    size_t remaining() const { return in_.size() - pos_; }
    size_t bytes() const { return pos_; }

private:
    std::span<const uint8_t> in_;
    size_t pos_ = 0;
};

/// Counts the bytes a write would take, without writing.
class MeasureStream {
public:
    static constexpr bool kReading = false;
    bool Raw(uint8_t*, size_t n) {
        bytes_ += n;
        return true;
    }
    size_t bytes() const { return bytes_; }

private:
    size_t bytes_ = 0;
};

/// Width in bytes of an unsigned span of values: 1, 2 or 4.
constexpr size_t WidthOf(uint32_t span) { return span <= 0xFF ? 1 : span <= 0xFFFF ? 2 : 4; }

/// An unsigned value in [min, max], stored as (v - min) little-endian in as few bytes as
/// the range needs.
template <class S>
bool SerializeUInt(S& s, uint32_t& v, uint32_t min, uint32_t max) {
    const size_t width = WidthOf(max - min);
    uint8_t b[4] = {};
    if constexpr (!S::kReading) {
        if (v < min || v > max) return false;
        const uint32_t r = v - min;
        for (size_t i = 0; i < width; ++i) b[i] = static_cast<uint8_t>(r >> (8 * i));
        return s.Raw(b, width);
    } else {
        if (!s.Raw(b, width)) return false;
        uint32_t r = 0;
        for (size_t i = 0; i < width; ++i) r |= uint32_t(b[i]) << (8 * i);
        if (r > max - min) return false;
        v = min + r;
        return true;
    }
}

template <class S>
bool SerializeInt(S& s, int& v, int min, int max) {
    uint32_t u = static_cast<uint32_t>(static_cast<int64_t>(v) - min);
    if constexpr (!S::kReading)
        if (v < min || v > max) return false;
    if (!SerializeUInt(s, u, 0, static_cast<uint32_t>(static_cast<int64_t>(max) - min))) return false;
    if constexpr (S::kReading) v = static_cast<int>(static_cast<int64_t>(min) + u);
    return true;
}

template <class S>
bool SerializeBool(S& s, bool& v) {
    uint32_t u = v ? 1 : 0;
    if (!SerializeUInt(s, u, 0, 1)) return false;
    if constexpr (S::kReading) v = u != 0;
    return true;
}

template <class S, class E>
    requires std::is_enum_v<E>
bool SerializeEnum(S& s, E& v, E maxValue) {
    uint32_t u = static_cast<uint32_t>(v);
    if (!SerializeUInt(s, u, 0, static_cast<uint32_t>(maxValue))) return false;
    if constexpr (S::kReading) v = static_cast<E>(u);
    return true;
}

/// A finite float in [min, max]; NaN and infinities are refused.
template <class S>
bool SerializeFloat(S& s, float& v, float min, float max) {
    if constexpr (!S::kReading)
        if (!std::isfinite(v) || v < min || v > max) return false;
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    uint8_t b[4];
    for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(bits >> (8 * i));
    if (!s.Raw(b, 4)) return false;
    if constexpr (S::kReading) {
        bits = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        float f = 0;
        std::memcpy(&f, &bits, sizeof f);
        if (!std::isfinite(f) || f < min || f > max) return false;
        v = f;
    }
    return true;
}

/// A position with every coordinate finite and within [-bound, bound].
template <class S>
bool SerializeVec3(S& s, Vec3& v, float bound) {
    return SerializeFloat(s, v.x, -bound, bound) && SerializeFloat(s, v.y, -bound, bound) &&
           SerializeFloat(s, v.z, -bound, bound);
}

/// Four components, each within [-1.01, 1.01] (a normalised quaternion and its rounding).
template <class S>
bool SerializeQuat(S& s, Quat& q) {
    constexpr float b = 1.01f;
    return SerializeFloat(s, q.x, -b, b) && SerializeFloat(s, q.y, -b, b) && SerializeFloat(s, q.z, -b, b) &&
           SerializeFloat(s, q.w, -b, b);
}

/// A rotation: written normalised; read only when it is one (unit length within 2 %), then
/// normalised, so a reader never holds a scaled or zero quaternion.
template <class S>
bool SerializeRotation(S& s, Quat& q) {
    Quat u = q;
    if constexpr (!S::kReading) u = q.normalized();
    if (!SerializeQuat(s, u)) return false;
    if constexpr (S::kReading) {
        if (std::fabs(Quat::Dot(u, u) - 1.0f) > 0.02f) return false;
        q = u.normalized();
    }
    return true;
}

/// A byte string of at most `maxLength` bytes, length first.
template <class S>
bool SerializeString(S& s, std::string& v, size_t maxLength) {
    uint32_t n = static_cast<uint32_t>(std::min<size_t>(v.size(), 0xFFFFFFFFu));
    if constexpr (!S::kReading)
        if (v.size() > maxLength) return false;
    if (!SerializeUInt(s, n, 0, static_cast<uint32_t>(maxLength))) return false;
    if constexpr (S::kReading) v.resize(n);
    return n == 0 || s.Raw(reinterpret_cast<uint8_t*>(v.data()), n);
}

template <class S>
bool SerializeBytes(S& s, std::vector<uint8_t>& v, size_t maxLength) {
    uint32_t n = static_cast<uint32_t>(std::min<size_t>(v.size(), 0xFFFFFFFFu));
    if constexpr (!S::kReading)
        if (v.size() > maxLength) return false;
    if (!SerializeUInt(s, n, 0, static_cast<uint32_t>(maxLength))) return false;
    if constexpr (S::kReading) v.resize(n);
    return n == 0 || s.Raw(v.data(), n);
}

}  // namespace sc::wire
