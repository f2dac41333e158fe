/*
 * Works out how opaque a graphic is from its own colour and the canvas groups above it, and keeps
 * enabled world labels registered.
 */
#include "platform/ui/Graphic.h"

#include "platform/scene/Registry.h"
#include "platform/ui/Canvas.h"

namespace sc {

float Graphic::EffectiveAlpha() const { return Mathf::Clamp01(color.a) * CanvasGroup::AlphaOf(gameObject()); }

bool Graphic::visible() const { return isActiveAndEnabled() && EffectiveAlpha() > 0; }

void TextMesh::OnEnable() { Registry<TextMesh>::Of(scene()).Add(*this); }
void TextMesh::OnDisable() { Registry<TextMesh>::Of(scene()).Remove(*this); }

}  // namespace sc
