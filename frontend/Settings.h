#pragma once
// The settings screen of the menu: graphics levels (the rendering resolution), the
// transparency of the on-screen controls, the look sensitivity, and the editor in which
// the player moves and resizes the on-screen controls and saves their layout.
#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

namespace sc {
class InputField;
class RectTransform;
class Slider;
}  // namespace sc

namespace game {

class Settings : public sc::Component {
    SC_COMPONENT(Settings)
public:
    // ---- configured ----
    sc::Handle<sc::GameObject> LowMark, MidMark, HighMark;
    sc::Handle<sc::Slider> t_slider;
    /// Editor movement per frame at full stick deflection, in canvas units.
    float MoveSpeed = 10;
    sc::Handle<sc::InputField> xSens, ySens;
    sc::Handle<sc::RectTransform> SelectionUI;
    /// The editable controls, in the order of the stored layout.
    std::vector<sc::Handle<sc::RectTransform>> UI;
    sc::Handle<sc::RectTransform> JoystickMove, Grapple, Attack, Reload, LeanL, LeanR, Aim, Ability1, Ability2;
    bool Menu = true;

    // ---- state ----
    int GFXindex = 1;
    int nativewidth = 0, nativeheight = 0;
    sc::Handle<sc::RectTransform> currentObject;
    std::string HUDLayoutString;

    void Start() override;
    void Update() override;

    void LowGraphics();
    void MidGraphics();
    void HighGraphics();
    void ChangeTransparecy();
    void ChangeSens();
    void SaveHUD();
    void LoadHUD();
    void ResetHud();
    void UpdateHUD();
    void LoadSens();
    void PressedJoystick() { currentObject = JoystickMove; }
    void PressedJump() { currentObject = Grapple; }
    void PressedAttack() { currentObject = Attack; }
    void PressedReload() { currentObject = Reload; }
    void PressedLeanL() { currentObject = LeanL; }
    void PressedLeanR() { currentObject = LeanR; }
    void PressedAim() { currentObject = Aim; }
    void PressedAbility1() { currentObject = Ability1; }
    void PressedAbility2() { currentObject = Ability2; }

    static void Reflect(sc::TypeBuilder<Settings>& t);

private:
    void UpdateGraphics();
    void UpdateGFX();
    void UpdateSens();
    std::string CurrentLayout() const;
    void ApplyLayout(const std::string& text);
};

}  // namespace game
