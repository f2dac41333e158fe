#pragma once
// A player's body as every peer's copy shows it: what the mission controller counts when it
// decides whether every player is down.
namespace game {

class PlayerBody {
public:
    virtual ~PlayerBody() = default;
    virtual bool IsDowned() const = 0;
};

}  // namespace game
