// The settings screen of the menu: graphics level, control transparency, look
// sensitivity, the bots' difficulty and the on-screen controls' layout editor.
#include <algorithm>
#include <string_view>

#include "content/ControlsLayout.h"
#include "content/MenuBuilder.h"
#include "frontend/Settings.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"

namespace game::content {

namespace {

// Labels keep this part of their control's width free at the sides.
constexpr float kLabelWidth = 0.85f;

// The largest size, up to `largest`, at which the label's longest word fits across a
// label `width` units wide (a word is never broken; the text wraps between words).
int LabelFontSize(std::string_view label, float width, int largest) {
    size_t longest = 0, run = 0;
    for (char c : label) {
        run = c == ' ' ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    // Letters of the interface font are on average a little under 0.58 of the size wide.
    const float fits = width / (0.58f * float(std::max<size_t>(longest, 1)));
    return std::clamp(int(fits), 10, largest);
}

}  // namespace

void BuildSettings(MenuBuilder& b, sc::GameObject& owner, sc::Transform& screen) {
    Settings& st = owner.AddComponent<Settings>();
    st.Menu = true;
    auto bind = [&](sc::Button& button, const char* method) { button.onClick.RemoveAllListeners(), button.Bind(owner, "Settings", method); };

    sc::Transform& panel = b.Panel("Settings Panel", screen, {-520, -10}, {820, 780}).transform();
    b.Label("Graphics Label", panel, {0, 335}, {700, 70}, "Graphics", 44, kAccent);
    const struct { const char* name; const char* label; const char* method; sc::Handle<sc::GameObject>* mark; } levels[] = {
        {"Low Graphics", "Low", "LowGraphics", &st.LowMark},
        {"Mid Graphics", "Medium", "MidGraphics", &st.MidMark},
        {"High Graphics", "High", "HighGraphics", &st.HighMark},
    };
    for (int i = 0; i < 3; ++i) {
        sc::Button& btn = b.Button(levels[i].name, panel, {-260.0f + 260.0f * float(i), 255}, {230, 80}, levels[i].label, 36, "Back");
        bind(btn, levels[i].method);
        *levels[i].mark = &b.Panel(std::string(levels[i].name) + " Mark", panel, {-260.0f + 260.0f * float(i), 203}, {200, 12}, kMoneyText).gameObject();
    }
    b.Label("Transparency Label", panel, {0, 150}, {700, 60}, "Control transparency", 34);
    auto& sliderRt = b.Panel("Transparency", panel, {0, 90}, {600, 50}, kPicture);
    auto& slider = sliderRt.gameObject().AddComponent<sc::Slider>();
    slider.onValueChanged.AddCall(owner, "Settings", "ChangeTransparecy");
    st.t_slider = &slider;
    b.Label("Sensitivity Label", panel, {0, 30}, {700, 60}, "Look sensitivity (X, Y)", 34);
    auto sens = [&](const char* name, float x) {
        sc::InputField& f = b.Field(name, panel, {x, -40}, {260, 70}, "3", 8, "NameUpdate");
        f.onEndEdit.RemoveAllListeners();
        f.onEndEdit.AddCall(owner, "Settings", "ChangeSens");
        return &f;
    };
    st.xSens = sens("Sens X", -150);
    st.ySens = sens("Sens Y", 150);
    b.Label("Bots Label", panel, {0, -110}, {700, 60}, "Bots", 34);
    const struct { const char* name; const char* label; const char* method; sc::Handle<sc::GameObject>* mark; } bots[] = {
        {"Bots Easy", "Easy", "BotsEasy", &st.BotsEasyMark},
        {"Bots Normal", "Normal", "BotsNormal", &st.BotsNormalMark},
        {"Bots Hard", "Hard", "BotsHard", &st.BotsHardMark},
    };
    for (int i = 0; i < 3; ++i) {
        sc::Button& btn = b.Button(bots[i].name, panel, {-260.0f + 260.0f * float(i), -180}, {230, 70}, bots[i].label, 34, "Back");
        bind(btn, bots[i].method);
        *bots[i].mark = &b.Panel(std::string(bots[i].name) + " Mark", panel, {-260.0f + 260.0f * float(i), -227}, {200, 12}, kMoneyText).gameObject();
    }
    b.Button("Settings Back", panel, {0, -320}, {300, 80}, "Back", 40, "Back");

    // The layout editor: the nine on-screen controls as the mission places them.
    sc::Transform& hud = b.Panel("Layout Editor", screen, {440, -10}, kEditorSize, {0.1f, 0.12f, 0.16f, 1}).transform();
    b.Label("Layout Label", hud, {0, 330}, {900, 70}, "Controls layout: pick a control, move it with the stick, R/E to resize", 26);
    sc::Handle<sc::RectTransform>* roles[] = {&st.JoystickMove, &st.Grapple, &st.Attack, &st.Reload, &st.LeanL,
                                              &st.LeanR, &st.Aim, &st.Ability1, &st.Ability2};
    for (size_t i = 0; i < kShippedControls.size(); ++i) {
        const ShippedControl& c = kShippedControls[i];
        const float size = c.size / kEditorToScreen.x;
        sc::Button& btn = b.Button(std::string("HUD ") + c.label, hud, EditorPlace(c.at), {size, size}, c.label,
                                   LabelFontSize(c.label, size * kLabelWidth, 20), "Back");
        // Narrower than the control, so that a long caption wraps instead of touching its rim.
        if (sc::Transform* label = btn.transform().Find("Label"))
            if (auto* lr = label->gameObject().GetComponent<sc::RectTransform>()) lr->sizeDelta = {size * kLabelWidth, size};
        bind(btn, c.selector);
        auto* rt = btn.gameObject().GetComponent<sc::RectTransform>();
        *roles[i] = rt;
        st.UI.push_back(rt);
    }
    auto& sel = b.Panel("Selection", hud, {0, 0}, {30, 30}, kGoldText);
    st.SelectionUI = &sel;
    // Under the miniature, not in it: nothing the player places can hide beneath them.
    const float under = -kEditorSize.y / 2 - 55;
    sc::Button& save = b.Button("Save Layout", hud, {-150, under}, {260, 70}, "Save", 36, "Back");
    bind(save, "SaveHUD");
    sc::Button& reset = b.Button("Reset Layout", hud, {150, under}, {260, 70}, "Reset", 36, "Back");
    bind(reset, "ResetHud");
}

}  // namespace game::content
