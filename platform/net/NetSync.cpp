/*
 * Converts synced values to and from little-endian bytes, with a failure flag on each side that
 * later calls respect. Writer methods end in a Raw that counts down a byte budget; reader methods
 * end in one that checks what is left of the input. A caller can therefore go through all its
 * fields and check for failure once at the end.
 */
#include "platform/net/NetSync.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "platform/net/NetTypes.h"

namespace sc {

void NetSyncWriter::Raw(const void* data, size_t n) {
    // With 5 bytes left, a Vector writes x and fails on y. The flag then also refuses a Bool that
    // would fit in the last byte, so no value follows a gap; bytes already appended stay.
    if (overflow_ || n > limit_) {
        overflow_ = true;
        return;
    }
    limit_ -= n;
    auto* p = static_cast<const uint8_t*>(data);
    out_.insert(out_.end(), p, p + n);
}

void NetSyncWriter::Float(float v) {
    // The reader treats NaN and infinity as failure, so one bad value would spoil the section; 0
    // goes out instead.
    uint32_t b = std::bit_cast<uint32_t>(std::isfinite(v) ? v : 0.0f);
    uint8_t le[4] = {uint8_t(b), uint8_t(b >> 8), uint8_t(b >> 16), uint8_t(b >> 24)};
    Raw(le, 4);
}

void NetSyncWriter::Int(int v) {
    uint32_t b = static_cast<uint32_t>(v);
    uint8_t le[4] = {uint8_t(b), uint8_t(b >> 8), uint8_t(b >> 16), uint8_t(b >> 24)};
    Raw(le, 4);
}

void NetSyncWriter::Bool(bool v) {
    uint8_t b = v ? 1 : 0;
    Raw(&b, 1);
}

void NetSyncWriter::Vector(Vec3 v) {
    Float(v.x);
    Float(v.y);
    Float(v.z);
}

void NetSyncWriter::Rotation(Quat q) {
    q = q.normalized();
    Float(q.x);
    Float(q.y);
    Float(q.z);
    Float(q.w);
}

bool NetSyncReader::Raw(void* data, size_t n) {
    // pos_ advances only after this check, so the subtraction cannot wrap. On failure the target
    // is zeroed, never left uninitialised.
    if (!ok_ || in_.size() - pos_ < n) {
        ok_ = false;
        std::memset(data, 0, n);
        return false;
    }
    std::memcpy(data, in_.data() + pos_, n);
    pos_ += n;
    return true;
}

float NetSyncReader::Float() {
    uint8_t le[4];
    if (!Raw(le, 4)) return 0;
    const float f = std::bit_cast<float>(uint32_t(le[0]) | uint32_t(le[1]) << 8 | uint32_t(le[2]) << 16 |
                                         uint32_t(le[3]) << 24);
    if (!std::isfinite(f)) {
        ok_ = false;
        return 0;
    }
    return f;
}

int NetSyncReader::Int() {
    uint8_t le[4];
    if (!Raw(le, 4)) return 0;
    return static_cast<int>(uint32_t(le[0]) | uint32_t(le[1]) << 8 | uint32_t(le[2]) << 16 | uint32_t(le[3]) << 24);
}

bool NetSyncReader::Bool() {
    uint8_t b = 0;
    if (!Raw(&b, 1)) return false;
    // A byte of 2 fails the read and yields false.
    if (b > 1) ok_ = false;
    return b == 1;
}

Vec3 NetSyncReader::Vector() {
    Vec3 v;
    v.x = Float();
    v.y = Float();
    v.z = Float();
    // Positions on the wire are bounded like those of spawns and calls.
    for (float c : {v.x, v.y, v.z})
        if (std::fabs(c) > netlimits::kMaxCoordinate) {
            ok_ = false;
            return {};
        }
    return v;
}

Quat NetSyncReader::Rotation() {
    Quat q;
    q.x = Float();
    q.y = Float();
    q.z = Float();
    q.w = Float();
    // ok_ also covers failures before this call, so a rotation read after a bad field is the
    // identity.
    return ok_ ? q.normalized() : Quat::identity();
}

}  // namespace sc
