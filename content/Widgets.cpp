/*
 * Creates text and button elements under a given parent, with AddButton relying on AddText for its
 * label.
 */
#include "content/Widgets.h"

#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiBuild.h"

namespace game::content {

sc::Text& AddText(sc::Scene& scene, std::string name, sc::Transform& parent, sc::Vec2 at, sc::Vec2 size,
                  std::string text, int fontSize) {
    auto& rt = sc::CreateElement(scene, std::move(name), parent, at, size);
    auto& t = rt.gameObject().AddComponent<sc::Text>();
    t.text = std::move(text);
    t.fontSize = fontSize;
    return t;
}

// The target, component and method name are bound at creation, so the target object must exist
// before its button.
sc::Button& AddButton(sc::Scene& scene, std::string name, sc::Transform& parent, sc::Vec2 at, sc::Vec2 size,
                      std::string label, int fontSize, const sc::GameObject& target, std::string component,
                      std::string method) {
    auto& rt = sc::CreateElement(scene, std::move(name), parent, at, size);
    rt.gameObject().AddComponent<sc::Image>();
    auto& button = rt.gameObject().AddComponent<sc::Button>();
    button.Bind(target, std::move(component), std::move(method));
    // The label is a child centred on the button at the button's full size, so it needs no layout
    // of its own.
    if (!label.empty()) AddText(scene, "Label", rt.transform(), {0, 0}, size, std::move(label), fontSize);
    return button;
}

}  // namespace game::content
