#pragma once
// Owner-sends state synchronisation. A component on a networked object (the object of a
// NetView or below it, up to the next NetView) takes part by deriving from
// NetSyncedState<State>. `State` is a small struct of what travels, with ONE Serialize
// routine over the protocol's streams (platform/net/Stream.h) that lists each field with
// its range, as the protocol's messages do; the same routine writes on the controlling
// copy, measures the share of the packet, and reads on every other copy.
//
//   struct LeanState {
//       float lean = 0;
//       int stance = 0;
//       template <class S> bool Serialize(S& s) {
//           return sc::wire::SerializeFloat(s, lean, -45, 45) && sc::wire::SerializeInt(s, stance, 0, 2);
//       }
//   };
//   class Lean : public sc::Component, public sc::NetSyncedState<LeanState> {
//       LeanState CaptureSync() override { return {angle, stance}; }
//       void ApplySync(const LeanState& s, bool first) override { angle = s.lean; stance = s.stance; }
//   };
//
// A read lands in a State captured from the reader's own copy (so fields that depend on
// configuration, such as which parts of a pose are synced, agree with the writer) and
// reaches ApplySync only when the whole section read cleanly: a truncated, out-of-range or
// non-finite section is dropped and counted (NetClient::Stats::malformedSync), never applied.
// A value out of range on the writer is a bug: that section is not sent, and it is logged.
//
// Updates travel unreliable and sequenced: a lost one is simply replaced by the next.
#include <cstddef>

#include "platform/net/Stream.h"

namespace sc {

/// What the client calls; implemented by NetSyncedState, not by components directly.
class NetSynced {
public:
    virtual ~NetSynced() = default;
    /// The bytes the current state takes, or 0 when a value is out of its range.
    virtual size_t MeasureSync() = 0;
    /// Appends the current state; false when a value is out of its range.
    virtual bool WriteSync(wire::WriteStream& stream) = 0;
    /// Reads one whole section and applies it; false (nothing applied) when the section is
    /// short, long, or holds a value out of range. `first`: the first update this copy
    /// receives (snap rather than smooth).
    virtual bool ReadSync(wire::ReadStream& stream, bool first) = 0;
};

template <class State>
class NetSyncedState : public NetSynced {
public:
    size_t MeasureSync() final {
        State state = CaptureSync();
        wire::MeasureStream s;
        return state.Serialize(s) ? s.bytes() : 0;
    }
    bool WriteSync(wire::WriteStream& stream) final {
        State state = CaptureSync();
        return state.Serialize(stream);
    }
    bool ReadSync(wire::ReadStream& stream, bool first) final {
        State state = CaptureSync();
        if (!state.Serialize(stream) || stream.remaining() != 0) return false;
        ApplySync(state, first);
        return true;
    }

protected:
    /// The state to send; on a reading copy, the starting point that a read overwrites.
    virtual State CaptureSync() = 0;
    /// On every copy but the controlling one: take what the controlling copy sent.
    virtual void ApplySync(const State& state, bool first) = 0;
};

}  // namespace sc
