#pragma once
// The settings screen of the menu: graphics levels (the rendering resolution), the
// transparency of the on-screen controls, the look sensitivity, how well bots play, and
// the editor in which
// the player moves and resizes the on-screen controls and saves their layout.
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

namespace sc {
class InitialPositionMarker;
class InputField;
class TouchControlsRoot;
class RectTransform;
class Slider;
}  // namespace sc

namespace game {

class Settings : public sc::Component {
    SC_COMPONENT(Settings)
public:
    // ---- configured ----
    sc::Handle<sc::GameObject> LowMark, MidMark, HighMark;
    /// Under the bots' difficulty buttons: the stored one is marked.
    sc::Handle<sc::GameObject> BotsEasyMark, BotsNormalMark, BotsHardMark;
    sc::Handle<sc::Slider> t_slider;
    /// Editor movement per frame at full stick deflection, in canvas units.
    float MoveSpeed = 10;
    sc::Handle<sc::InputField> xSens, ySens;
    sc::Handle<sc::RectTransform> SelectionUI;
    /// The editable controls, in the order of the stored layout.
    std::vector<sc::Handle<sc::RectTransform>> UI;
    sc::Handle<sc::RectTransform> JoystickMove, Grapple, Attack, Reload, LeanL, LeanR, Aim, Ability1, Ability2;
    bool Menu = true;
    /// Configured in missions: the root of the on-screen touch controls.
    sc::Handle<sc::TouchControlsRoot> touchRoot;

    // ---- state ----
    int GFXindex = 1;
    int nativewidth = 0, nativeheight = 0;
    sc::Handle<sc::RectTransform> currentObject;
    std::string HUDLayoutString;
    /// The touch controls' initial-position markers, as CallHUDINI last found them.
    std::vector<sc::Handle<sc::InitialPositionMarker>> r;

    void Start() override;
    void Update() override;

    void LowGraphics();
    void MidGraphics();
    void HighGraphics();
    /// Store the bots' difficulty ("BotDifficulty") and mark it.
    void BotsEasy();
    void BotsNormal();
    void BotsHard();
    void ChangeTransparecy();
    void ChangeSens();
    void SaveHUD();
    void LoadHUD();
    void ResetHud();
    void UpdateHUD();
    void LoadSens();
    /// Missions: moves each touch control's place of rest to the layout element of its role.
    void CallHUDINI();
    /// Calls a parameterless method of this component's table one frame later.
    void InvokeNextFrame(std::string_view function);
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
    void StoreBots(const char* level);
    void UpdateBots();
    void UpdateSens();
    std::string CurrentLayout() const;
    void ApplyLayout(const std::string& text);
    sc::Routine NextFrameCall(std::string function);
};

}  // namespace game
