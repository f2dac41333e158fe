#pragma once
// Interface shortcuts shared by the scene builders.
#include <string>

#include "platform/core/Math.h"

namespace sc {
class Button;
class GameObject;
class Scene;
class Text;
class Transform;
}  // namespace sc

namespace game::content {

/// A text element under `parent`.
sc::Text& AddText(sc::Scene& scene, std::string name, sc::Transform& parent, sc::Vec2 at, sc::Vec2 size,
                  std::string text, int fontSize);
/// A button with a picture and a label, calling `component.method` on `target` when used.
/// An empty label leaves the button without one.
sc::Button& AddButton(sc::Scene& scene, std::string name, sc::Transform& parent, sc::Vec2 at, sc::Vec2 size,
                      std::string label, int fontSize, const sc::GameObject& target, std::string component,
                      std::string method);

}  // namespace game::content
