#pragma once
// The input a body obeys: the device's own for the person playing it, or an input of its
// own for a body nobody at this device plays (a bot). Movement, look, guns and gadgets read
// through InputOf, so a bot's body follows every rule a person's does.
#include <memory>

#include "platform/input/Input.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace game {

/// On a body's root object: the input its parts read instead of the device's.
class BodyInput : public sc::Component {
    SC_COMPONENT(BodyInput)
public:
    /// Null: the body reads the device's input.
    std::unique_ptr<sc::Input> own;
};

inline const sc::Input& InputOf(const sc::GameObject& o) {
    if (const BodyInput* b = o.GetComponentInParent<BodyInput>(); b && b->own) return *b->own;
    return sc::Input::Of(o.scene().runtime());
}
inline const sc::Input& InputOf(const sc::Component& c) { return InputOf(c.gameObject()); }

}  // namespace game
