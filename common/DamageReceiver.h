#pragma once
// What shots, blasts and the knife damage on every peer: guards, cameras, props, mines.
// Each call is one damage message to every peer, so a caller that runs on every peer sends
// one per peer.
namespace game {

class DamageReceiver {
public:
    virtual ~DamageReceiver() = default;
    virtual void GetDamage(float DMG) = 0;
};

}  // namespace game
