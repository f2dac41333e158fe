#pragma once
// Whether a guard is dead: sensors that list guards drop the dead ones.
namespace game {

class Mortal {
public:
    virtual ~Mortal() = default;
    virtual bool IsDead() const = 0;
};

}  // namespace game
