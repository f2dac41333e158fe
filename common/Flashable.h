#pragma once
// What blinds a guard: a flashbang in clear line, a breach charge's stun sphere. The guard
// implements it; found with GetComponent<Flashable>() on the guard's own object.
namespace game {

class Flashable {
public:
    virtual ~Flashable() = default;
    /// Blinds the guard on every peer for `flashtime` seconds; a later call restarts it.
    virtual void GetFlashed(float flashtime) = 0;
};

}  // namespace game
