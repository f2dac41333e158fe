/*
 * Gives each press to a touch control or to one interface control and remembers the owner, so that
 * later moves and the release go to the same place wherever the finger is. Touch controls can hold
 * several fingers, one bit each, while the interface follows a single press. A pressed text field
 * also gains the focus, and its text is edited in a copy that is written back after each change.
 * Methods that change this state call Refresh first, so nothing from an earlier scene is used.
 */
#include "client/ui/Pointer.h"

#include <algorithm>
#include <vector>

#include "platform/app/Runtime.h"
#include "platform/input/Input.h"
#include "platform/input/TouchControls.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"

namespace strikecell {

namespace {

// Lists a parent before its children, in tree order, which ControlAt relies on to find the
// topmost. An inactive object hides its whole subtree.
void Collect(const sc::GameObject& o, std::vector<sc::Selectable*>& out) {
    if (!o.activeInHierarchy()) return;
    for (sc::Selectable* s : o.GetComponents<sc::Selectable>()) out.push_back(s);
    for (const sc::Transform* c : o.transform().children()) Collect(c->gameObject(), out);
}

// Maps the pointer's place across the rectangle to the slider's range: with a rectangle from x =
// 100 to 300 and values 0 to 10, x = 150 gives t = 0.25 and the value 2.5. Past either end the
// value stays at that end.
void DragSlider(sc::Slider& s, sc::Vec2 pixel) {
    auto* rt = s.gameObject().GetComponent<sc::RectTransform>();
    auto r = rt ? rt->ScreenRect() : std::nullopt;
    if (!r || r->size().x <= 0) return;
    float t = sc::Mathf::Clamp01((pixel.x - r->min.x) / r->size().x);
    s.Drag(s.minValue() + (s.maxValue() - s.minValue()) * t);
}

}  // namespace

// The count starts at -1, so the first call normally resets too. A field focused in the old scene
// is dropped without its text being submitted.
void Pointer::Refresh() {
    // Handles belong to their scene: a new scene starts with nothing pressed or focused.
    if (rt_.sceneLoads() != sceneLoads_) {
        sceneLoads_ = rt_.sceneLoads();
        pressed_.reset();
        focused_.reset();
        edit_.clear();
        pressFinger_ = -1;
        touchFingers_ = 0;
    }
}

sc::Selectable* Pointer::ControlAt(sc::Vec2 pixel) const {
    sc::Scene& scene = const_cast<sc::Runtime&>(rt_).scene();
    // A copy, so sorting leaves the registry's own order alone. The stable sort keeps that order
    // for canvases with equal sortingOrder.
    std::vector<sc::Canvas*> canvases = sc::Registry<sc::Canvas>::Of(scene).items();
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](sc::Canvas* a, sc::Canvas* b) { return a->sortingOrder > b->sortingOrder; });
    for (sc::Canvas* c : canvases) {
        if (c->mode != sc::CanvasMode::ScreenSpaceOverlay) continue;
        std::vector<sc::Selectable*> controls;
        Collect(c->gameObject(), controls);
        // Later in the tree draws on top.
        for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
            sc::Selectable* s = *it;
            auto* rt = s->gameObject().GetComponent<sc::RectTransform>();
            // A control that cannot be used does not block the press, which goes on to whatever
            // lies beneath it.
            if (!rt || !s->IsInteractable() || !sc::CanvasGroup::BlocksRaycastsOf(s->gameObject())) continue;
            if (rt->ContainsScreenPoint(pixel)) return s;
        }
    }
    return nullptr;
}

bool Pointer::Down(int finger, sc::Vec2 pixel) {
    Refresh();
    // The range check keeps the shift within the 32 bits of the mask. The desktop mouse passes -1
    // outside touch mode and so skips the touch controls.
    if (finger >= 0 && finger < 32) {
        if (auto* input = rt_.GetService<sc::Input>()) {
            if (auto* touch = input->FindSource<sc::TouchControlsSource>()) {
                if (touch->TouchDown(finger, pixel)) {
                    touchFingers_ |= 1u << finger;
                    return true;
                }
            }
        }
    }
    if (pressFinger_ >= 0) return false;  // one finger uses the interface at a time
    sc::Selectable* s = ControlAt(pixel);
    // Pressing anything else, even empty space, finishes the edit before the new control takes the
    // press.
    if (focused_.get() && s != focused_.get()) Submit();
    if (!s) return false;
    pressed_ = s;
    pressFinger_ = finger;
    if (auto* slider = dynamic_cast<sc::Slider*>(s)) DragSlider(*slider, pixel);
    if (auto* field = dynamic_cast<sc::InputField*>(s)) {
        focused_ = field;
        // Editing starts from the text already in the field, so typing adds to its end.
        edit_ = field->text();
    }
    return true;
}

void Pointer::Move(int finger, sc::Vec2 pixel) {
    Refresh();
    if (finger >= 0 && finger < 32 && (touchFingers_ >> finger & 1u)) {
        if (auto* input = rt_.GetService<sc::Input>())
            if (auto* touch = input->FindSource<sc::TouchControlsSource>()) touch->TouchMove(finger, pixel);
        return;
    }
    // The mouse's -1 equals the idle value and passes this test even with no button down. The
    // empty pressed_ handle then makes the move do nothing.
    if (finger != pressFinger_) return;
    if (auto* slider = dynamic_cast<sc::Slider*>(pressed_.get())) DragSlider(*slider, pixel);
}

void Pointer::Up(int finger, sc::Vec2 pixel) {
    Refresh();
    if (finger >= 0 && finger < 32 && (touchFingers_ >> finger & 1u)) {
        touchFingers_ &= ~(1u << finger);
        if (auto* input = rt_.GetService<sc::Input>())
            if (auto* touch = input->FindSource<sc::TouchControlsSource>()) touch->TouchUp(finger);
        return;
    }
    if (finger != pressFinger_) return;
    // The press is forgotten before Click, so code run by the button finds the pointer idle. The
    // click needs the same button to be topmost and usable at release, so sliding off it cancels.
    pressFinger_ = -1;
    sc::Selectable* s = pressed_.get();
    pressed_.reset();
    if (auto* button = dynamic_cast<sc::Button*>(s))
        if (ControlAt(pixel) == button) button->Click();
}

// Being const it cannot call Refresh, so it compares the scene count itself to ignore a focus left
// from an earlier scene.
bool Pointer::typing() const { return sceneLoads_ == rt_.sceneLoads() && focused_.get() != nullptr; }

std::string Pointer::editText() const { return typing() ? edit_ : std::string(); }

void Pointer::Type(const std::string& utf8) {
    Refresh();
    sc::InputField* f = focused_.get();
    if (!f) return;
    edit_ += utf8;
    f->SetText(edit_);
    // If the field cuts "abcd" to "abc", the copy becomes "abc" as well. Otherwise Backspace would
    // first delete a character the player never saw.
    edit_ = f->text();  // the field's limit applies
}

void Pointer::Backspace() {
    Refresh();
    sc::InputField* f = focused_.get();
    if (!f || edit_.empty()) return;
    // Steps back over UTF-8 continuation bytes to the start of the character: "é" is C3 A9, so it
    // moves from A9 to C3 and erases both.
    size_t n = edit_.size() - 1;
    while (n > 0 && (static_cast<unsigned char>(edit_[n]) & 0xC0) == 0x80) --n;  // whole characters
    edit_.erase(n);
    f->SetText(edit_);
}

void Pointer::Submit() {
    Refresh();
    sc::InputField* f = focused_.get();
    // The focus is dropped before the field's end-of-edit calls run, so they already see typing as
    // over. The text is cleared only after it has been handed over.
    focused_.reset();
    if (f) f->Type(edit_);
    edit_.clear();
}

}  // namespace strikecell
