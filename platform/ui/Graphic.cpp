#include "platform/ui/Graphic.h"

#include "platform/ui/Canvas.h"

namespace sc {

float Graphic::EffectiveAlpha() const { return Mathf::Clamp01(color.a) * CanvasGroup::AlphaOf(gameObject()); }

bool Graphic::visible() const { return isActiveAndEnabled() && EffectiveAlpha() > 0; }

}  // namespace sc
