#pragma once
// What a revive pulse brings back up: the downed player, on that player's own peer.
namespace game {

class Revivable {
public:
    virtual ~Revivable() = default;
    virtual void Revive() = 0;
};

}  // namespace game
