#pragma once
// What a shot can reach besides damage (DamageReceiver), as small interfaces: the gun calls them on whatever it hits, and
// the guards, cameras, mines, mini-cameras, decoys, props and walls implement them. A hit
// object that implements none is simply not affected. Found with GetComponent<I>().
#include "platform/core/Math.h"

namespace game {

/// A guard turning towards a firing gun.
class LookTarget {
public:
    virtual ~LookTarget() = default;
    virtual void LookAt(sc::Vec3 position) = 0;
};

/// A decoy: draws the guards' fire when shot.
class ShotTarget {
public:
    virtual ~ShotTarget() = default;
    virtual void GetShot(sc::Vec3 shooterPosition) = 0;
};

/// A wall or window that shatters.
class Breakable {
public:
    virtual ~Breakable() = default;
    virtual bool IsGlass() const = 0;
    virtual void Fragment() = 0;
};

/// A security camera or a mine, switched off by a shot or an EMP.
class Disableable {
public:
    virtual ~Disableable() = default;
    virtual void Disable() = 0;
};

/// A thrown mini-camera, destroyed by a shot.
class MinicamTarget {
public:
    virtual ~MinicamTarget() = default;
    virtual void DestroyMinicam() = 0;
};

}  // namespace game
