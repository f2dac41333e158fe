#pragma once
// What an interface element shows: texts, pictures and 3D text labels. State only; the
// desktop client draws it.
#include <string>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"

namespace sc {

/// Base of the drawn elements of a canvas.
class Graphic : public Component {
public:
    Color color = Color::white();
    /// Takes touches and clicks (the touch layer's hit test).
    bool raycastTarget = true;

    /// The colour's alpha times the alpha of the canvas groups above.
    float EffectiveAlpha() const;
    /// Active, enabled and not faded out completely.
    bool visible() const;

protected:
    template <class T> static void ReflectGraphic(TypeBuilder<T>& t) {
        t.field("color", &Graphic::color).field("raycastTarget", &Graphic::raycastTarget);
    }
};

class Text : public Graphic {
    SC_COMPONENT(Text)
public:
    std::string text;
    int fontSize = 14;

    static void Reflect(TypeBuilder<Text>& t) {
        ReflectGraphic(t);
        t.field("text", &Text::text).field("fontSize", &Text::fontSize, Range{0, 1000});
    }
};

/// A picture: a sprite by resource name, tinted by the colour.
class Image : public Graphic {
    SC_COMPONENT(Image)
public:
    std::string sprite;
    /// Part shown of a filled picture (health bars), 0..1.
    float fillAmount = 1.0f;

    static void Reflect(TypeBuilder<Image>& t) {
        ReflectGraphic(t);
        t.field("sprite", &Image::sprite).field("fillAmount", &Image::fillAmount, Range{0, 1});
    }
};

/// A text label placed in the 3D world (lobby boards), not on a canvas.
class TextMesh : public Component {
    SC_COMPONENT(TextMesh)
public:
    std::string text;
    Color color = Color::white();
    /// World units per character cell at font size 1.
    float characterSize = 1.0f;
    int fontSize = 0;

    /// Shown labels are kept in Registry<TextMesh>.
    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(TypeBuilder<TextMesh>& t) {
        t.field("text", &TextMesh::text)
            .field("color", &TextMesh::color)
            .field("characterSize", &TextMesh::characterSize, Range{0, 1000})
            .field("fontSize", &TextMesh::fontSize, Range{0, 1000});
    }
};

}  // namespace sc
