#pragma once
// What slows a body's owner: the local player implements it, barbed wire calls it while the
// body stands inside.
namespace game {

class Slowable {
public:
    virtual ~Slowable() = default;
    /// On: the owner moves at the slowed speed until it is set off again.
    virtual void SetSlowed(bool on) = 0;
};

}  // namespace game
