#pragma once
#include "platform/ui/Selectable.h"
#include "platform/ui/UiEvent.h"

namespace sc {

/// A value between minValue and maxValue. onValueChanged gets the new value (a float)
/// whenever it changes.
class Slider : public Selectable {
    SC_COMPONENT(Slider)
public:
    UiEvent onValueChanged;
    bool wholeNumbers = false;

    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    /// Sets both bounds (swapped if given the wrong way round) and clamps the value into
    /// them, with notice if it changes.
    void SetRange(float min, float max);
    float value() const { return value_; }
    /// Clamps (and rounds, with wholeNumbers); notifies when the value changes.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    /// Value as a fraction of the range, 0..1.
    float normalizedValue() const;
    void SetNormalizedValue(float t) { SetValue(min_ + (max_ - min_) * Mathf::Clamp01(t)); }
    /// The player moving the handle: as SetValue, but only when the slider is usable.
    bool Drag(float v);

    static void Reflect(TypeBuilder<Slider>& t);

private:
    float Constrain(float v) const;
    float min_ = 0;
    float max_ = 1;
    float value_ = 0;
};

}  // namespace sc
