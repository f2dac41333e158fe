// The settings screen of the menu: graphics level, control transparency, look
// sensitivity and the on-screen controls' layout editor.
#include "content/ControlsLayout.h"
#include "content/MenuBuilder.h"
#include "frontend/Settings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"

namespace game::content {

void BuildSettings(MenuBuilder& b, sc::GameObject& owner, sc::Transform& screen) {
    Settings& st = owner.AddComponent<Settings>();
    st.Menu = true;
    auto bind = [&](sc::Button& button, const char* method) { button.onClick.RemoveAllListeners(), button.Bind(owner, "Settings", method); };

    sc::Transform& panel = b.Panel("Settings Panel", screen, {-520, -10}, {820, 780}).transform();
    b.Label("Graphics Label", panel, {0, 310}, {700, 80}, "Graphics", 48, kAccent);
    const struct { const char* name; const char* label; const char* method; sc::Handle<sc::GameObject>* mark; } levels[] = {
        {"Low Graphics", "Low", "LowGraphics", &st.LowMark},
        {"Mid Graphics", "Medium", "MidGraphics", &st.MidMark},
        {"High Graphics", "High", "HighGraphics", &st.HighMark},
    };
    for (int i = 0; i < 3; ++i) {
        sc::Button& btn = b.Button(levels[i].name, panel, {-260.0f + 260.0f * float(i), 210}, {230, 90}, levels[i].label, 36, "Back");
        bind(btn, levels[i].method);
        *levels[i].mark = &b.Panel(std::string(levels[i].name) + " Mark", panel, {-260.0f + 260.0f * float(i), 150}, {200, 12}, kMoneyText).gameObject();
    }
    b.Label("Transparency Label", panel, {0, 70}, {700, 70}, "Control transparency", 36);
    auto& sliderRt = b.Panel("Transparency", panel, {0, 0}, {600, 50}, kPicture);
    auto& slider = sliderRt.gameObject().AddComponent<sc::Slider>();
    slider.onValueChanged.AddCall(owner, "Settings", "ChangeTransparecy");
    st.t_slider = &slider;
    b.Label("Sensitivity Label", panel, {0, -90}, {700, 70}, "Look sensitivity (X, Y)", 36);
    auto sens = [&](const char* name, float x) {
        sc::InputField& f = b.Field(name, panel, {x, -180}, {260, 80}, "3", 8, "NameUpdate");
        f.onEndEdit.RemoveAllListeners();
        f.onEndEdit.AddCall(owner, "Settings", "ChangeSens");
        return &f;
    };
    st.xSens = sens("Sens X", -150);
    st.ySens = sens("Sens Y", 150);
    b.Button("Settings Back", panel, {0, -310}, {300, 90}, "Back", 40, "Back");

    // The layout editor: the nine on-screen controls as the mission places them.
    sc::Transform& hud = b.Panel("Layout Editor", screen, {440, -10}, kEditorSize, {0.1f, 0.12f, 0.16f, 1}).transform();
    b.Label("Layout Label", hud, {0, 330}, {900, 70}, "Controls layout: pick a control, move it with the stick, R/E to resize", 26);
    sc::Handle<sc::RectTransform>* roles[] = {&st.JoystickMove, &st.Grapple, &st.Attack, &st.Reload, &st.LeanL,
                                              &st.LeanR, &st.Aim, &st.Ability1, &st.Ability2};
    for (size_t i = 0; i < kShippedControls.size(); ++i) {
        const ShippedControl& c = kShippedControls[i];
        const float size = c.size / kEditorToScreen.x;
        sc::Button& btn = b.Button(std::string("HUD ") + c.label, hud, EditorPlace(c.at), {size, size}, c.label, 20, "Back");
        bind(btn, c.selector);
        auto* rt = btn.gameObject().GetComponent<sc::RectTransform>();
        *roles[i] = rt;
        st.UI.push_back(rt);
    }
    auto& sel = b.Panel("Selection", hud, {0, 0}, {30, 30}, kGoldText);
    st.SelectionUI = &sel;
    sc::Button& save = b.Button("Save Layout", hud, {-150, -330}, {260, 80}, "Save", 36, "Back");
    bind(save, "SaveHUD");
    sc::Button& reset = b.Button("Reset Layout", hud, {150, -330}, {260, 80}, "Reset", 36, "Back");
    bind(reset, "ResetHud");
}

}  // namespace game::content
