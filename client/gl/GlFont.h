#pragma once
// A font baked once into an atlas (stb_truetype): Latin-1 glyphs at one size, drawn
// scaled. The atlas's top-left texel is solid, so plain quads share the texture.
#include <cstdint>
#include <string>
#include <vector>

namespace strikecell {

class GlFont {
public:
    static constexpr int kAtlas = 1024;
    static constexpr float kBakedPx = 48;

    /// False when the file cannot be read or is not a font.
    bool Load(const std::string& path);
    unsigned texture() const { return texture_; }
    bool loaded() const { return loaded_; }
    /// Texture coordinates of the solid texel.
    float solidU() const { return 0.5f / kAtlas; }
    float solidV() const { return 0.5f / kAtlas; }

    struct Glyph {
        float x0, y0, x1, y1;  // quad relative to the pen, y down, in baked pixels
        float u0, v0, u1, v1;
        float advance;
    };
    /// The glyph for a code point ('?' for those the atlas lacks).
    const Glyph& glyph(uint32_t codepoint) const;
    /// Width of `text` in baked pixels.
    float Width(const std::vector<uint32_t>& text) const;
    static std::vector<uint32_t> Decode(const std::string& utf8);
    ~GlFont();

private:
    std::vector<Glyph> glyphs_;
    unsigned texture_ = 0;
    bool loaded_ = false;
};

}  // namespace strikecell
