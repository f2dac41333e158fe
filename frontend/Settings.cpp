/*
 * Works in two modes chosen by Menu. In the menu, Start stores defaults on first use, shows the
 * stored choices in the widgets and lets Update move whichever control a Pressed method put in
 * currentObject. In a mission, the same component fades the touch controls and moves their markers
 * onto the saved layout. The stored keys link the two: button handlers write a key and then
 * refresh the marks by reading it back, and the mission reads what the menu stored.
 */
#include "frontend/Settings.h"

#include <algorithm>

#include "frontend/HudLayout.h"
#include "frontend/StoredKeys.h"
#include "platform/app/Runtime.h"
#include "platform/input/Input.h"
#include "platform/input/TouchControls.h"
#include "platform/render/Screen.h"
#include "platform/scene/Transform.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"

namespace game {

namespace {
// Floor for the opacity of the mission's controls. The stored value itself may be lower, since the
// limit is applied only where Start uses it.
constexpr float kLeastAlpha = 0.15f;
}  // namespace

void Settings::Start() {
    UpdateHUD();
    if (Menu) UpdateGraphics();
    if (Menu) UpdateBots();
    // The stored transparency fades the mission's on-screen controls; never so far that a
    // player could not find them again.
    if (!Menu)
        if (sc::TouchControlsRoot* root = touchRoot.get()) {
            // HasKey separates a key that was never stored, which gives full opacity, from a low
            // stored value: 0.05 becomes 0.15, 0.5 stays 0.5, and no key gives 1.
            const float stored = Get(runtime().prefs(), keys::transparency);
            root->SetAlpha(runtime().prefs().HasKey(std::string(keys::transparency.name)) ? std::max(kLeastAlpha, stored) : 1.0f);
        }
}

// Records x, y and one scale per control. The x scale stands for both axes, matching ApplyLayout,
// which sets x and y to the same number.
std::string Settings::CurrentLayout() const {
    std::vector<HudPlacement> placements;
    for (const auto& h : UI)
        if (sc::RectTransform* rt = h.get()) placements.push_back({rt->anchoredPosition().x, rt->anchoredPosition().y, rt->scale().x});
    return FormatHudLayout(placements);
}

// Applies a layout value by value: a number the parser did not deliver leaves that x, y or scale
// as the control has it now, so a partly damaged text still places the rest. Entries pair with UI
// by index, which is why reordering UI would give stored layouts to the wrong controls. Surplus
// entries or controls are left alone.
void Settings::ApplyLayout(const std::string& text) {
    std::vector<std::string> refused;
    std::vector<HudReading> readings = ParseHudLayout(text, &refused);
    for (const std::string& why : refused)
        runtime().log().Warning("Settings: the stored control layout's " + why + "; that value is kept as it was");
    for (size_t i = 0; i < readings.size() && i < UI.size(); ++i)
        if (sc::RectTransform* rt = UI[i].get()) {
            const sc::Vec2 at = rt->anchoredPosition();
            const float scale = readings[i].scale.value_or(rt->scale().x);
            rt->SetAnchoredPosition({readings[i].x.value_or(at.x), readings[i].y.value_or(at.y)});
            rt->SetScale({scale, scale, 0});
        }
}

void Settings::UpdateHUD() {
    sc::Prefs& p = runtime().prefs();
    if (Menu) {
        // An empty default means no layout was captured yet. The capture has to come before
        // LoadHUD, while the controls still stand where the scene put them; afterwards it would
        // record the player's layout as the default that ResetHud restores.
        if (Get(p, keys::DefaultHUD1).empty()) {
            HUDLayoutString = CurrentLayout();
            Set(p, keys::DefaultHUD1, HUDLayoutString);
            Set(p, keys::HUDLayout1, HUDLayoutString);
        }
        UpdateSens();
    }
    LoadHUD();
    InvokeNextFrame("CallHUDINI");
}

void Settings::InvokeNextFrame(std::string_view function) {
    // The name is looked up in the table that Reflect builds, so a method missing there is never
    // called. An inactive object is refused with the same warning.
    if (!gameObject().activeInHierarchy() || !type().FindMethod(function)) {
        runtime().log().Warning("Trying to invoke " + std::string(function) + " but it doesnt seem to exist");
        return;
    }
    StartRoutine(NextFrameCall(std::string(function)));
}

// Takes the name by value because the routine outlives the call that started it; a view could
// dangle by the time the next frame resumes it.
sc::Routine Settings::NextFrameCall(std::string function) {
    co_await sc::NextFrame{};
    CallMethod(function);
}

void Settings::CallHUDINI() {
    if (Menu) return;
    sc::TouchControlsRoot* root = touchRoot.get();
    if (!root) return;
    // Cleared first, so a repeated call lists each marker once instead of appending a second set.
    r.clear();
    // Every key the marker's name contains moves it, in this order: a name holding two
    // keys ends at the later one's element.
    const std::pair<const char*, sc::Handle<sc::RectTransform>*> keys[] = {
        {"Jump", &Grapple}, {"Attack", &Attack},   {"LeanL", &LeanL},
        {"LeanR", &LeanR},  {"Aim", &Aim},         {"Reload", &Reload},
        {"Ability1", &Ability1}, {"JoystickMove", &JoystickMove}, {"Ability2", &Ability2},
    };
    // LoadHUD has already placed the elements a frame earlier, so their positions here are those
    // of the stored layout. "Jump" belongs to the Grapple element, the same pairing PressedJump
    // uses.
    for (sc::InitialPositionMarker* marker : root->markers()) {
        r.emplace_back(marker);
        sc::Transform& t = marker->transform();
        for (const auto& [key, element] : keys)
            if (t.gameObject().name.find(key) != std::string::npos)
                if (sc::RectTransform* e = element->get()) t.SetPosition(e->transform().position());
    }
}

void Settings::LoadHUD() {
    HUDLayoutString = Get(runtime().prefs(), keys::HUDLayout1);
    ApplyLayout(HUDLayoutString);
}

// Moves the controls back to the default but leaves HUDLayout1 untouched: the reset lasts only if
// SaveHUD follows, and LoadHUD would bring the saved layout back.
void Settings::ResetHud() {
    HUDLayoutString = Get(runtime().prefs(), keys::DefaultHUD1);
    ApplyLayout(HUDLayoutString);
}

void Settings::SaveHUD() {
    HUDLayoutString = CurrentLayout();
    Set(runtime().prefs(), keys::HUDLayout1, HUDLayoutString);
}

void Settings::Update() {
    sc::RectTransform* c = currentObject.get();
    // Nothing is edited until a Pressed method has selected a control.
    if (!c) return;
    sc::Input& in = sc::Input::Of(runtime());
    const float h = in.GetAxisRaw("Horizontal"), v = in.GetAxisRaw("Vertical");
    c->SetAnchoredPosition(c->anchoredPosition() + sc::Vec2(h * MoveSpeed, v * MoveSpeed));
    if (sc::RectTransform* sel = SelectionUI.get()) sel->transform().SetPosition(c->transform().position());
    // One step of 0.1 per key press, not per frame held. Changes stay on screen only until SaveHUD
    // stores them.
    if (in.GetKeyDown(sc::KeyCode::R)) c->SetScale(c->scale() + sc::Vec3(0.1f, 0.1f, 0.1f));
    if (in.GetKeyDown(sc::KeyCode::E)) c->SetScale(c->scale() - sc::Vec3(0.1f, 0.1f, 0.1f));
}

void Settings::UpdateGraphics() {
    sc::Prefs& p = runtime().prefs();
    sc::Screen& screen = sc::Screen::Of(runtime());
    // A height of 0 marks the first run, when the screen size and the other defaults are stored
    // together. UpdateGFX divides this stored size, not the current resolution, so choosing a
    // level repeatedly does not shrink the picture further.
    if (Get(p, keys::Height) == 0) {
        Set(p, keys::Height, screen.nativeHeight());
        Set(p, keys::Width, screen.nativeWidth());
        Set(p, keys::GFXSetting, 1);
        Set(p, keys::transparency, 1.0f);
        Set(p, keys::AdAvailable, 1);
    }
    nativeheight = Get(p, keys::Height);
    nativewidth = Get(p, keys::Width);
    // Set without notifying, so that showing the stored value does not count as a change by the
    // player.
    if (sc::Slider* s = t_slider.get()) s->SetValueWithoutNotify(Get(p, keys::transparency));
    UpdateGFX();
}

void Settings::LowGraphics() {
    Set(runtime().prefs(), keys::GFXSetting, 0);
    UpdateGFX();
}
void Settings::MidGraphics() {
    Set(runtime().prefs(), keys::GFXSetting, 1);
    UpdateGFX();
}
void Settings::HighGraphics() {
    Set(runtime().prefs(), keys::GFXSetting, 2);
    UpdateGFX();
}

void Settings::BotsEasy() { StoreBots("easy"); }
void Settings::BotsNormal() { StoreBots("normal"); }
void Settings::BotsHard() { StoreBots("hard"); }

// Stores before marking, because UpdateBots takes the level from the key and not from the
// argument.
void Settings::StoreBots(const char* level) {
    Set(runtime().prefs(), keys::BotDifficulty, std::string(level));
    UpdateBots();
}

void Settings::UpdateBots() {
    // Absent or unknown reads as normal, as the bots themselves read it.
    const std::string stored = Get(runtime().prefs(), keys::BotDifficulty);
    const std::string level = stored == "easy" || stored == "hard" ? stored : "normal";
    const std::pair<const char*, sc::Handle<sc::GameObject>*> marks[] = {
        {"easy", &BotsEasyMark}, {"normal", &BotsNormalMark}, {"hard", &BotsHardMark}};
    // The level is one of the three names by now, so exactly one comparison holds and the other
    // marks go off.
    for (const auto& [name, mark] : marks)
        if (sc::GameObject* o = mark->get()) o->SetActive(level == name);
}

// Marks the stored level and sets the resolution by whole division. With a stored size of 1920 by
// 1080, level 0 gives 640 by 360, level 1 gives 960 by 540 and level 2 the full size. An unknown
// level leaves all marks off and the resolution unchanged.
void Settings::UpdateGFX() {
    GFXindex = Get(runtime().prefs(), keys::GFXSetting);
    for (auto* m : {&LowMark, &MidMark, &HighMark})
        if (sc::GameObject* o = m->get()) o->SetActive(false);
    const sc::Handle<sc::GameObject>* mark = nullptr;
    int divisor = 0;
    switch (GFXindex) {
        case 0: mark = &LowMark, divisor = 3; break;
        case 1: mark = &MidMark, divisor = 2; break;
        case 2: mark = &HighMark, divisor = 1; break;
        default: return;
    }
    if (sc::GameObject* o = mark->get()) o->SetActive(true);
    // Keeps a zero size from being requested, as when the native size has not been loaded yet: 0 /
    // 3 is 0. The divisor cannot be 0 here, since the default case has returned.
    if (nativewidth / divisor >= 1 && nativeheight / divisor >= 1)
        sc::Screen::Of(runtime()).SetResolution(nativewidth / divisor, nativeheight / divisor, true);
}

// Only stores the value; the fading happens when a mission's Start reads it.
void Settings::ChangeTransparecy() {
    if (sc::Slider* s = t_slider.get()) Set(runtime().prefs(), keys::transparency, s->value());
}

void Settings::UpdateSens() {
    sc::Prefs& p = runtime().prefs();
    // A sensitivity of 0 counts as not set and becomes 3, before LoadSens fills the fields.
    if (Get(p, keys::SensX) == 0) Set(p, keys::SensX, 3.0f);
    if (Get(p, keys::SensY) == 0) Set(p, keys::SensY, 3.0f);
    LoadSens();
}

void Settings::LoadSens() {
    sc::Prefs& p = runtime().prefs();
    if (sc::InputField* f = xSens.get()) f->SetTextWithoutNotify(FormatLayoutNumber(Get(p, keys::SensX)));
    if (sc::InputField* f = ySens.get()) f->SetTextWithoutNotify(FormatLayoutNumber(Get(p, keys::SensY)));
}

void Settings::ChangeSens() {
    sc::Prefs& p = runtime().prefs();
    // Generic in the key so one body serves both axes. A missing field is skipped and leaves its
    // axis as stored.
    auto read = [&](sc::InputField* f, const auto& key, const char* axis) {
        if (!f) return;
        if (std::optional<float> v = ParseLayoutNumber(f->text())) {
            Set(p, key, *v);
            return;
        }
        // Refused: the stored value stays, and the field shows it again.
        const float kept = Get(p, key);
        runtime().log().Warning(std::string("Settings: look sensitivity ") + axis + " '" + f->text() +
                                "' is not a number; keeping " + FormatLayoutNumber(kept));
        f->SetTextWithoutNotify(FormatLayoutNumber(kept));
    };
    read(xSens.get(), keys::SensX, "X");
    read(ySens.get(), keys::SensY, "Y");
}

// InvokeNextFrame finds methods by these names, so the CallHUDINI entry must match the string
// UpdateHUD passes.
void Settings::Reflect(sc::TypeBuilder<Settings>& t) {
    t.field("MoveSpeed", &Settings::MoveSpeed, sc::Range{0, 10000})
        .field("Menu", &Settings::Menu)
        .field("GFXindex", &Settings::GFXindex, sc::Range{0, 2})
        .field("HUDLayoutString", &Settings::HUDLayoutString)
        .method("CallHUDINI", &Settings::CallHUDINI)
        .method("LowGraphics", &Settings::LowGraphics)
        .method("MidGraphics", &Settings::MidGraphics)
        .method("HighGraphics", &Settings::HighGraphics)
        .method("BotsEasy", &Settings::BotsEasy)
        .method("BotsNormal", &Settings::BotsNormal)
        .method("BotsHard", &Settings::BotsHard)
        .method("ChangeTransparecy", &Settings::ChangeTransparecy)
        .method("ChangeSens", &Settings::ChangeSens)
        .method("SaveHUD", &Settings::SaveHUD)
        .method("LoadHUD", &Settings::LoadHUD)
        .method("ResetHud", &Settings::ResetHud)
        .method("PressedJoystick", &Settings::PressedJoystick)
        .method("PressedJump", &Settings::PressedJump)
        .method("PressedAttack", &Settings::PressedAttack)
        .method("PressedReload", &Settings::PressedReload)
        .method("PressedLeanL", &Settings::PressedLeanL)
        .method("PressedLeanR", &Settings::PressedLeanR)
        .method("PressedAim", &Settings::PressedAim)
        .method("PressedAbility1", &Settings::PressedAbility1)
        .method("PressedAbility2", &Settings::PressedAbility2);
}

}  // namespace game
