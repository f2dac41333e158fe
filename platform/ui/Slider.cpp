#include "platform/ui/Slider.h"

#include <cmath>

#include "platform/app/Runtime.h"

namespace sc {

float Slider::Constrain(float v) const {
    // Infinities and NaN leave the value as it is. A NaN would otherwise compare unequal to
    // everything and count as a change each time.
    if (!std::isfinite(v)) return value_;
    v = Mathf::Clamp(v, min_, max_);
    return wholeNumbers ? std::round(v) : v;
}

void Slider::SetRange(float min, float max) {
    if (min > max) std::swap(min, max);
    min_ = min;
    max_ = max;
    // Applies the new bounds to the current value: 8 in a range narrowed to 0..5 becomes 5, and
    // listeners hear of it.
    SetValue(value_);
}

void Slider::SetValueWithoutNotify(float v) { value_ = Constrain(v); }

void Slider::SetValue(float v) {
    float next = Constrain(v);
    // The value is stored before listeners run, so a handler that sets the same value again ends
    // here and does not loop.
    if (next == value_) return;
    value_ = next;
    onValueChanged.Invoke(scene(), {value_}, "slider '" + gameObject().path() + "'");
}

// A range of zero width gives 0, avoiding a division by zero; 15 in 10..20 gives 0.5.
float Slider::normalizedValue() const { return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.0f; }

bool Slider::Drag(float v) {
    if (!IsInteractable()) return false;
    SetValue(v);
    return true;
}

void Slider::Reflect(TypeBuilder<Slider>& t) {
    ReflectSelectable(t);
    t.field("value", "float",
            [](const Slider& s) { return detail::FormatField(s.value()); },
            [](Slider& s, const std::string& text) {
                float v;
                if (!detail::ParseField(text, v)) return false;
                s.SetValue(v);
                return true;
            })
        .unranged("kept within the slider's own minValue and maxValue")
        .field("minValue", "float", [](const Slider& s) { return detail::FormatField(s.minValue()); },
               [](Slider& s, const std::string& text) {
                   float v;
                   if (!detail::ParseField(text, v)) return false;
                   s.SetRange(v, std::max(v, s.maxValue()));
                   return true;
               })
        .range({-1e6, 1e6})
        .field("maxValue", "float", [](const Slider& s) { return detail::FormatField(s.maxValue()); },
               [](Slider& s, const std::string& text) {
                   float v;
                   if (!detail::ParseField(text, v)) return false;
                   s.SetRange(std::min(v, s.minValue()), v);
                   return true;
               })
        .range({-1e6, 1e6})
        .field("wholeNumbers", &Slider::wholeNumbers)
        .method("SetValue", &Slider::SetValue);
}

}  // namespace sc
