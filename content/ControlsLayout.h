#pragma once
// The nine on-screen controls as the mission ships them, shared by the mission's touch
// controls and the menu's layout editor. The editor is a miniature of the screen: an
// element's place in it, scaled by kEditorToScreen, is where its control rests.
#include <array>

#include "platform/core/Math.h"

namespace game::content {

struct ShippedControl {
    const char* role;   // the control's name; its marker is role + "Marker"
    const char* label;  // the editor's caption
    const char* selector;  // the editor's selection method on Settings
    sc::Vec2 at;        // centre-origin reference pixels of the 1920 x 1080 screen
    float size;
};

/// In the order of the stored layout (Settings::UI).
inline constexpr std::array<ShippedControl, 9> kShippedControls{{
    {"JoystickMove", "Joystick", "PressedJoystick", {-700, -280}, 300},
    // The role keeps its stored name; the control fires the grappling hook.
    {"Jump", "Hook", "PressedJump", {640, -120}, 120},
    {"Attack", "Fire", "PressedAttack", {500, -330}, 190},
    {"Reload", "Reload", "PressedReload", {820, -120}, 120},
    {"LeanL", "Lean L", "PressedLeanL", {-820, 120}, 120},
    {"LeanR", "Lean R", "PressedLeanR", {-660, 120}, 120},
    {"Aim", "Aim", "PressedAim", {300, -400}, 140},
    // Under the mission HUD's two ability icons.
    {"Ability1", "Ability 1", "PressedAbility1", {700, -300}, 110},
    {"Ability2", "Ability 2", "PressedAbility2", {820, -300}, 110},
}};

inline constexpr sc::Vec2 kEditorSize{960, 780};
inline constexpr sc::Vec2 kEditorToScreen{1920.0f / 960.0f, 1080.0f / 780.0f};
inline constexpr sc::Vec2 EditorPlace(sc::Vec2 screen) {
    return {screen.x / kEditorToScreen.x, screen.y / kEditorToScreen.y};
}

}  // namespace game::content
