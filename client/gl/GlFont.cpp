/*
 * Bakes a font file into one texture and answers where each character lies in it. Load fills the
 * glyph table and the texture; drawing code then turns a string into code points with Decode,
 * measures it with Width and takes each quad from glyph. Sizes are in baked pixels, which callers
 * scale.
 */
#include "client/gl/GlFont.h"

#include <GL/glew.h>
#include <stb_truetype.h>

#include <fstream>
#include <iterator>

namespace strikecell {

namespace {
constexpr int kFirst = 32, kCount = 224;  // Latin-1 from the space
}

bool GlFont::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (ttf.size() < 12) return false;
    std::vector<unsigned char> bitmap(size_t(kAtlas) * kAtlas, 0);
    std::vector<stbtt_bakedchar> baked(kCount);
    // Leave the first rows for the solid texel.
    int r = stbtt_BakeFontBitmap(ttf.data(), 0, kBakedPx, bitmap.data() + kAtlas * 4, kAtlas, kAtlas - 4, kFirst,
                                 kCount, baked.data());
    if (r == 0) return false;
    // A block of 2 x 2 white texels in the rows the glyphs skip. The centre of the first one gives
    // full coverage even with linear filtering.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) bitmap[size_t(y * kAtlas + x)] = 255;
    glyphs_.clear();
    for (const stbtt_bakedchar& b : baked) {
        Glyph g;
        g.x0 = b.xoff;
        g.y0 = b.yoff;
        g.x1 = b.xoff + float(b.x1 - b.x0);
        g.y1 = b.yoff + float(b.y1 - b.y0);
        g.u0 = float(b.x0) / kAtlas;
        // Baking began four rows down, so its row numbers are four short of the atlas's own.
        g.v0 = float(b.y0 + 4) / kAtlas;
        g.u1 = float(b.x1) / kAtlas;
        g.v1 = float(b.y1 + 4) / kAtlas;
        g.advance = b.xadvance;
        glyphs_.push_back(g);
    }
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kAtlas, kAtlas, 0, GL_RED, GL_UNSIGNED_BYTE, bitmap.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    loaded_ = true;
    return true;
}

// Needs the GL context the texture was made in to be current still.
GlFont::~GlFont() {
    if (texture_) glDeleteTextures(1, &texture_);
}

// Valid only after a successful Load, since the table is empty before. The replacement '?' is code
// 63 and so sits at index 31.
const GlFont::Glyph& GlFont::glyph(uint32_t cp) const {
    if (cp < uint32_t(kFirst) || cp >= uint32_t(kFirst + kCount)) cp = '?';
    return glyphs_[cp - kFirst];
}

float GlFont::Width(const std::vector<uint32_t>& text) const {
    float w = 0;
    for (uint32_t c : text) w += glyph(c).advance;
    return w;
}

// Reads UTF-8: the lead byte tells how many bytes follow, and each of those adds six bits. For C3
// A9, the lead gives 3 and the result is 3 * 64 + 41 = 233. A bad or cut-off sequence yields '?'.
std::vector<uint32_t> GlFont::Decode(const std::string& s) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + size_t(extra) >= s.size() + (extra == 0 ? 1 : 0)) {
            out.push_back('?');
            ++i;
            continue;
        }
        uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + size_t(k)]);
            if ((d & 0xC0) != 0x80) { ok = false; break; }
            cp = (cp << 6) | (d & 0x3F);
        }
        out.push_back(ok ? cp : '?');
        // After a bad sequence only its lead byte is skipped, so a valid character right behind it
        // is still read.
        i += ok ? size_t(extra) + 1 : 1;
    }
    return out;
}

}  // namespace strikecell
