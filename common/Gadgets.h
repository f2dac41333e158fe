#pragma once
// What the player's gadget handling reaches on the objects it throws or places, and what
// those objects tell their thrower back. The player finds these with GetComponent<I>() on
// the networked spawn; the gadgets never name the player's type.
namespace game {

/// A thrown grenade: the fuse goes on from what was left of it in the hand.
class FusedCharge {
public:
    virtual ~FusedCharge() = default;
    virtual void SetFuse(float secondsLeft) = 0;
};

/// A placed breach charge, set off by its owner's detonator.
class Detonatable {
public:
    virtual ~Detonatable() = default;
    virtual void Explode() = 0;
};

/// A drone or a mini-camera that its owner looks through.
class RemoteDevice {
public:
    enum class Kind { Drone, Minicam };
    virtual ~RemoteDevice() = default;
    virtual Kind DeviceKind() const = 0;
    /// The owner looks through it (it takes the controls and its camera shows) or stops.
    virtual void SetViewActive(bool isactive) = 0;
    /// Picked up by its owner: gone on every peer.
    virtual void DestroyDevice() = 0;
};

/// The owner of remote devices on its own peer, listed in sc::Registry<DeviceOwner> while
/// enabled. A device tells it when it is gone, however that happened (picked up, shot).
class DeviceOwner {
public:
    virtual ~DeviceOwner() = default;
    virtual void DeviceDestroyed(RemoteDevice::Kind kind) = 0;
};

}  // namespace game
