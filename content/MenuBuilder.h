#pragma once
// The menu's widget builder and palette, shared by the screens of MenuScene.
#include <string>

#include "content/Widgets.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InputField.h"
#include "platform/ui/UiBuild.h"

namespace game::content {

inline constexpr sc::Color kBackground{0.07f, 0.09f, 0.12f, 1};
inline constexpr sc::Color kPanel{0.12f, 0.15f, 0.2f, 1};
inline constexpr sc::Color kPicture{0.28f, 0.33f, 0.4f, 1};
inline constexpr sc::Color kMoneyText{0.35f, 0.95f, 0.45f, 1};
inline constexpr sc::Color kGoldText{1.0f, 0.88f, 0.2f, 1};
inline constexpr sc::Color kErrorText{1.0f, 0.35f, 0.3f, 1};
inline constexpr sc::Color kAccent{0.55f, 0.85f, 1.0f, 1};

/// Builds widgets bound to the menu's controller.
struct MenuBuilder {
    sc::Scene& scene;
    const sc::GameObject& menu;

    sc::RectTransform& Panel(std::string name, sc::Transform& parent, sc::Vec2 at, sc::Vec2 size,
                             sc::Color color = kPanel) {
        auto& rt = sc::CreateElement(scene, std::move(name), parent, at, size);
        auto& image = rt.gameObject().AddComponent<sc::Image>();
        image.color = color;
        image.raycastTarget = false;
        return rt;
    }
    /// A container without a picture of its own.
    sc::RectTransform& Group(std::string name, sc::Transform& parent, sc::Vec2 at, sc::Vec2 size) {
        return sc::CreateElement(scene, std::move(name), parent, at, size);
    }
    sc::Text& Label(std::string name, sc::Transform& parent, sc::Vec2 at, sc::Vec2 size, std::string text,
                    int fontSize, sc::Color color = sc::Color::white()) {
        sc::Text& t = AddText(scene, std::move(name), parent, at, size, std::move(text), fontSize);
        t.color = color;
        t.raycastTarget = false;
        return t;
    }
    sc::Button& Button(std::string name, sc::Transform& parent, sc::Vec2 at, sc::Vec2 size, std::string label,
                       int fontSize, std::string method) {
        return AddButton(scene, std::move(name), parent, at, size, std::move(label), fontSize, menu, "ManagerMenu",
                         std::move(method));
    }
    /// A picture shown in its own colours (the sprite set later); an empty slot until then.
    sc::Image* Picture(std::string name, sc::Transform& parent, sc::Vec2 at, sc::Vec2 size) {
        auto* image = Panel(std::move(name), parent, at, size, sc::Color::white()).gameObject().GetComponent<sc::Image>();
        image->sprite = "ability_empty";
        return image;
    }
    sc::InputField& Field(std::string name, sc::Transform& parent, sc::Vec2 at, sc::Vec2 size, std::string hint,
                          int limit, std::string method) {
        auto& rt = sc::CreateElement(scene, std::move(name), parent, at, size);
        rt.gameObject().AddComponent<sc::Image>();
        auto& field = rt.gameObject().AddComponent<sc::InputField>();
        field.characterLimit = limit;
        field.onEndEdit.AddCall(menu, "ManagerMenu", std::move(method));
        // The hint is dim; typed text is drawn white in its place.
        Label("Placeholder", rt.transform(), {0, 0}, size, std::move(hint), int(size.y * 0.4f),
              {0.5f, 0.54f, 0.6f, 1});
        return field;
    }
};

/// The settings screen: graphics level, transparency, sensitivity and the layout editor,
/// driven by a `Settings` added to `owner`.
void BuildSettings(MenuBuilder& b, sc::GameObject& owner, sc::Transform& screen);

}  // namespace game::content
