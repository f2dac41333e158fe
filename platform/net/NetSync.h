#pragma once
// Owner-sends state synchronisation. A component that implements NetSynced on a networked
// object (the object of a NetView or below it, up to the next NetView) writes a few values
// on the owner's copy at the client's sync rate; the other copies read them back in the
// same order. NetTransformSync does it for a transform; other layers add their own (the
// animation parameters of a model) without this layer knowing them.
//
//   void WriteSync(sc::NetSyncWriter& w) override { w.Float(lean); w.Bool(inAir); }
//   void ReadSync(sc::NetSyncReader& r) override { lean = r.Float(); inAir = r.Bool(); }
//
// Updates travel unreliable and sequenced: a lost one is simply replaced by the next.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/Math.h"

namespace sc {

class NetSyncWriter {
public:
    explicit NetSyncWriter(std::vector<uint8_t>& out, size_t limit) : out_(out), limit_(limit) {}
    void Float(float v);
    void Int(int v);
    void Bool(bool v);
    void Vector(Vec3 v);
    void Rotation(Quat q);
    /// True when the component wrote more than its share; its section is dropped.
    bool overflow() const { return overflow_; }

private:
    void Raw(const void* data, size_t n);
    std::vector<uint8_t>& out_;
    size_t limit_;
    bool overflow_ = false;
};

/// Reads what the owner wrote. Past the end, or on a non-finite float, it returns zeros and
/// ok() turns false; the component should then keep its previous state.
class NetSyncReader {
public:
    explicit NetSyncReader(std::span<const uint8_t> in) : in_(in) {}
    float Float();
    int Int();
    bool Bool();
    Vec3 Vector();
    /// Normalised; identity when what arrived was not a rotation.
    Quat Rotation();
    bool ok() const { return ok_; }
    /// True for the first update a copy receives (snap rather than smooth).
    bool first = false;

private:
    bool Raw(void* data, size_t n);
    std::span<const uint8_t> in_;
    size_t pos_ = 0;
    bool ok_ = true;
};

class NetSynced {
public:
    virtual ~NetSynced() = default;
    /// On the copy that controls the object: append the current state.
    virtual void WriteSync(NetSyncWriter& writer) = 0;
    /// On every other copy: apply what the controlling copy wrote.
    virtual void ReadSync(NetSyncReader& reader) = 0;
};

}  // namespace sc
