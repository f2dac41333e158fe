/*
 * Turns a sprite name into coloured triangles, or an unknown name into at most two letters.
 * DrawIcon builds a Pen that maps the unit square onto the target rectangle, then tries Gadget,
 * Touch and the gun, scope and map prefixes in turn until one claims the name. The drawing
 * functions give unit coordinates to the Pen, which scales the points, multiplies in the tint and
 * passes the triangles straight to the callback. Nothing is kept between calls, so emission order
 * is the only layering: later shapes cover earlier ones, and the receiver has to keep that order.
 */
#include "client/gl/Icons.h"

#include <cctype>
#include <cmath>

namespace strikecell {

using sc::Color;
using sc::Vec2;

namespace {

// Shapes in the icon's unit square (0,0 bottom left .. 1,1 top right).
class Pen {
public:
    /// `aspect`: width over height of the drawing, fitted whole and centred; 0 fills the
    /// rectangle.
    Pen(Vec2 lo, Vec2 hi, Color tint, const IconTriangle& emit, float aspect) : tint_(tint), emit_(emit) {
        // A positive aspect takes the largest height that fits both ways: in a 220 by 200
        // rectangle with aspect 2.2, h is min(200, 100) = 100, so the drawing is 220 by 100 and
        // starts 50 above the lower edge. With 0 the axes scale independently, and a Ring would
        // come out as an ellipse.
        if (aspect <= 0) {
            origin_ = lo;
            size_ = hi - lo;
        } else {
            const float h = std::min(hi.y - lo.y, (hi.x - lo.x) / aspect);
            size_ = {h * aspect, h};
            origin_ = {(lo.x + hi.x - size_.x) / 2, (lo.y + hi.y - size_.y) / 2};
        }
    }
    void Tri(Vec2 a, Vec2 b, Vec2 c, Color col) const { emit_(P(a), P(b), P(c), Tint(col)); }
    // These triangles run clockwise with y up while those of Ring run counter-clockwise, so the
    // receiver can't cull by winding.
    void Box(float x0, float y0, float x1, float y1, Color col) const {
        Tri({x0, y0}, {x0, y1}, {x1, y1}, col);
        Tri({x0, y0}, {x1, y1}, {x1, y0}, col);
    }
    void Disc(float cx, float cy, float r, Color col) const { Ring(cx, cy, r, r, col); }
    /// A band `width` wide inside radius `r`, from angle a0 to a1 (degrees, 0 = right,
    /// counter-clockwise).
    void Ring(float cx, float cy, float r, float width, Color col, float a0 = 0, float a1 = 360) const {
        // One segment per started 12 degrees, at least 4: a full circle gets 30, an arc of 100
        // degrees gets 9.
        const int n = std::max(4, int(std::ceil((a1 - a0) / 12)));
        const float ri = std::max(0.0f, r - width);
        for (int i = 0; i < n; ++i) {
            const float t0 = (a0 + (a1 - a0) * float(i) / float(n)) * sc::Mathf::Deg2Rad;
            const float t1 = (a0 + (a1 - a0) * float(i + 1) / float(n)) * sc::Mathf::Deg2Rad;
            const Vec2 o0(std::cos(t0), std::sin(t0)), o1(std::cos(t1), std::sin(t1));
            const Vec2 c(cx, cy);
            // When the width reaches the radius, as from Disc, ri is 0 and this triangle ends at
            // the centre; the second one would have no area and is left out.
            Tri(c + o0 * r, c + o1 * r, c + o1 * ri, col);
            if (ri > 0) Tri(c + o0 * r, c + o1 * ri, c + o0 * ri, col);
        }
    }
    // The ends are cut flat at a and b. The normal n is scaled to half the width, which divides by
    // the length, so a line of no length has to return first.
    void Line(Vec2 a, Vec2 b, float width, Color col) const {
        Vec2 d = b - a;
        const float len = d.magnitude();
        if (len <= 0) return;
        const Vec2 n = Vec2(-d.y, d.x) * (width / 2 / len);
        Tri(a - n, a + n, b + n, col);
        Tri(a - n, b + n, b - n, col);
    }

private:
    Vec2 P(Vec2 u) const { return {origin_.x + u.x * size_.x, origin_.y + u.y * size_.y}; }
    // Alpha multiplies too: a tint of alpha 0.5 fades a shape of alpha 0.65 to 0.325.
    Color Tint(Color c) const { return {c.r * tint_.r, c.g * tint_.g, c.b * tint_.b, c.a * tint_.a}; }
    Vec2 origin_, size_;
    Color tint_;
    // Held by reference, so the callback must outlive the Pen; DrawIcon's Pen is a local that ends
    // before its argument does.
    const IconTriangle& emit_;
};

constexpr Color kSteel{0.72f, 0.74f, 0.78f, 1};
constexpr Color kDark{0.16f, 0.17f, 0.2f, 1};
constexpr Color kYellow{1.0f, 0.85f, 0.25f, 1};
// Guns and sights are pictures under their names on the menu: muted, so the names read.
constexpr Color kGunmetal{0.42f, 0.45f, 0.52f, 1};

// Matches whole names, case included. The flag is set first and taken back only in the last else,
// so a new picture needs just its own branch before that else.
void Gadget(std::string_view s, const Pen& p, bool& known) {
    known = true;
    if (s == "Grenade") {
        p.Disc(0.5f, 0.42f, 0.3f, {0.3f, 0.5f, 0.2f, 1});
        p.Box(0.42f, 0.68f, 0.58f, 0.82f, kSteel);
        p.Line({0.58f, 0.8f}, {0.76f, 0.52f}, 0.07f, kSteel);
        p.Ring(0.35f, 0.82f, 0.08f, 0.035f, kYellow);
    } else if (s == "Flashbang") {
        for (int k = 0; k < 8; ++k) {
            const float a = float(k) * 45 * sc::Mathf::Deg2Rad;
            p.Line({0.5f, 0.5f}, {0.5f + 0.45f * std::cos(a), 0.5f + 0.45f * std::sin(a)}, 0.06f, kYellow);
        }
        // Drawn after the rays, so the body hides the point where they meet.
        p.Box(0.36f, 0.18f, 0.64f, 0.72f, kSteel);
        p.Box(0.41f, 0.72f, 0.59f, 0.82f, kDark);
    } else if (s == "EMP") {
        p.Disc(0.5f, 0.5f, 0.4f, {0.15f, 0.32f, 0.75f, 1});
        // The two triangles overlap near the centre and so join into one zigzag bolt.
        p.Tri({0.58f, 0.88f}, {0.34f, 0.44f}, {0.54f, 0.5f}, kYellow);
        p.Tri({0.46f, 0.52f}, {0.66f, 0.56f}, {0.42f, 0.12f}, kYellow);
    } else if (s == "Drone") {
        p.Line({0.22f, 0.22f}, {0.78f, 0.78f}, 0.06f, kSteel);
        p.Line({0.22f, 0.78f}, {0.78f, 0.22f}, 0.06f, kSteel);
        for (float x : {0.2f, 0.8f})
            for (float y : {0.2f, 0.8f}) p.Ring(x, y, 0.15f, 0.05f, {0.4f, 0.85f, 1.0f, 1});
        p.Box(0.38f, 0.4f, 0.62f, 0.6f, kDark);
    } else if (s == "Minicam") {
        p.Box(0.18f, 0.3f, 0.82f, 0.7f, kSteel);
        p.Disc(0.5f, 0.5f, 0.17f, {0.08f, 0.12f, 0.3f, 1});
        p.Ring(0.5f, 0.5f, 0.19f, 0.04f, kDark);
        p.Disc(0.73f, 0.62f, 0.045f, {1, 0.2f, 0.15f, 1});
    } else if (s == "BreachCharge") {
        p.Box(0.2f, 0.3f, 0.8f, 0.7f, {0.82f, 0.22f, 0.15f, 1});
        p.Box(0.38f, 0.42f, 0.62f, 0.58f, kDark);
        p.Line({0.3f, 0.7f}, {0.42f, 0.88f}, 0.05f, kYellow);
        p.Line({0.7f, 0.7f}, {0.58f, 0.88f}, 0.05f, kYellow);
    } else if (s == "WallBreachCharge") {
        p.Box(0.14f, 0.18f, 0.86f, 0.82f, {0.95f, 0.55f, 0.12f, 1});
        for (float x : {0.3f, 0.47f, 0.64f}) p.Box(x, 0.18f, x + 0.07f, 0.82f, kDark);
    } else if (s == "Noisemaker") {
        p.Box(0.14f, 0.38f, 0.3f, 0.62f, kSteel);
        // Two triangles make the flared horn, which Box can't draw because its sides are upright.
        p.Tri({0.3f, 0.38f}, {0.48f, 0.2f}, {0.48f, 0.8f}, kSteel);
        p.Tri({0.3f, 0.38f}, {0.48f, 0.8f}, {0.3f, 0.62f}, kSteel);
        // Both arcs are centred on the horn's mouth and span 50 degrees below to 50 above the
        // rightward direction.
        p.Ring(0.48f, 0.5f, 0.2f, 0.06f, kYellow, -50, 50);
        p.Ring(0.48f, 0.5f, 0.36f, 0.06f, kYellow, -50, 50);
    } else if (s == "AdrenalineHealth") {
        p.Disc(0.5f, 0.5f, 0.42f, {0.95f, 0.95f, 0.95f, 1});
        p.Box(0.41f, 0.2f, 0.59f, 0.8f, {0.85f, 0.12f, 0.12f, 1});
        p.Box(0.2f, 0.41f, 0.8f, 0.59f, {0.85f, 0.12f, 0.12f, 1});
    } else if (s == "RiotShield") {
        const Color blue{0.35f, 0.47f, 0.65f, 1};
        p.Box(0.24f, 0.4f, 0.76f, 0.88f, blue);
        p.Tri({0.24f, 0.4f}, {0.5f, 0.1f}, {0.76f, 0.4f}, blue);
        p.Box(0.34f, 0.68f, 0.66f, 0.78f, {0.75f, 0.88f, 1, 1});
    } else if (s == "ThermalVision") {
        p.Box(0.08f, 0.46f, 0.92f, 0.54f, kDark);
        for (float x : {0.32f, 0.68f}) {
            p.Disc(x, 0.5f, 0.18f, {1, 0.45f, 0.1f, 1});
            p.Disc(x, 0.5f, 0.08f, {1, 0.92f, 0.35f, 1});
        }
    } else if (s == "AmmoBag") {
        for (float x : {0.27f, 0.45f, 0.63f}) {
            p.Box(x, 0.55f, x + 0.1f, 0.78f, {0.88f, 0.72f, 0.3f, 1});
            p.Tri({x, 0.78f}, {x + 0.05f, 0.88f}, {x + 0.1f, 0.78f}, {0.8f, 0.45f, 0.25f, 1});
        }
        // Drawn after the rounds, covering them from 0.55 to 0.6 so that they seem to stick out of
        // the bag.
        p.Box(0.14f, 0.14f, 0.86f, 0.6f, {0.42f, 0.45f, 0.26f, 1});
        p.Box(0.14f, 0.5f, 0.86f, 0.6f, {0.32f, 0.35f, 0.2f, 1});
    } else {
        known = false;
    }
}

// Reports through the flag as Gadget does. Several colours here have alpha below 1, so where parts
// overlap the result depends on both layers and on their order.
void Touch(std::string_view s, const Pen& p, bool& known) {
    known = true;
    const Color red{1, 0.32f, 0.25f, 1}, blue{0.5f, 0.85f, 1, 1}, green{0.4f, 0.95f, 0.5f, 1};
    if (s == "touch_button") {
        p.Disc(0.5f, 0.5f, 0.5f, {0.08f, 0.1f, 0.14f, 0.5f});
        p.Ring(0.5f, 0.5f, 0.5f, 0.045f, {1, 1, 1, 0.65f});
    } else if (s == "touch_stick_base") {
        p.Disc(0.5f, 0.5f, 0.5f, {0.08f, 0.1f, 0.14f, 0.35f});
        p.Ring(0.5f, 0.5f, 0.5f, 0.03f, {1, 1, 1, 0.55f});
    } else if (s == "touch_knob") {
        p.Disc(0.5f, 0.5f, 0.5f, {0.82f, 0.86f, 0.95f, 0.85f});
        p.Ring(0.5f, 0.5f, 0.5f, 0.08f, {1, 1, 1, 1});
    } else if (s == "touch_fire") {
        p.Ring(0.5f, 0.5f, 0.3f, 0.08f, red);
        p.Line({0.5f, 0.05f}, {0.5f, 0.3f}, 0.08f, red);
        p.Line({0.5f, 0.7f}, {0.5f, 0.95f}, 0.08f, red);
        p.Line({0.05f, 0.5f}, {0.3f, 0.5f}, 0.08f, red);
        p.Line({0.7f, 0.5f}, {0.95f, 0.5f}, 0.08f, red);
        p.Disc(0.5f, 0.5f, 0.07f, red);
    } else if (s == "touch_aim") {
        p.Ring(0.5f, 0.5f, 0.38f, 0.08f, blue);
        p.Line({0.5f, 0.16f}, {0.5f, 0.84f}, 0.04f, blue);
        p.Line({0.16f, 0.5f}, {0.84f, 0.5f}, 0.04f, blue);
    } else if (s == "touch_reload") {
        // The arc runs counter-clockwise from 60 to 340 degrees and leaves an 80 degree gap at the
        // right; the triangle puts an arrowhead on its upper end.
        p.Ring(0.5f, 0.5f, 0.34f, 0.1f, green, 60, 340);
        p.Tri({0.5f, 0.96f}, {0.5f, 0.64f}, {0.72f, 0.8f}, green);
    } else if (s == "touch_lean_left" || s == "touch_lean_right") {
        const bool left = s == "touch_lean_left";
        // One drawing serves both directions: x is mirrored for the right. The shaft from 0.42 to
        // 0.85 becomes 0.58 to 0.15, so min and max put the smaller x first again.
        auto x = [&](float u) { return left ? u : 1 - u; };
        p.Box(std::min(x(0.42f), x(0.85f)), 0.41f, std::max(x(0.42f), x(0.85f)), 0.59f, kYellow);
        p.Tri({x(0.12f), 0.5f}, {x(0.46f), 0.82f}, {x(0.46f), 0.18f}, kYellow);
    } else if (s == "touch_hook") {
        const Color c{0.92f, 0.92f, 0.97f, 1};
        p.Line({0.62f, 0.92f}, {0.62f, 0.38f}, 0.09f, c);
        // The lower half circle carries on from the foot of the shaft, whose x of 0.62 lies within
        // the band from 0.57 to 0.66.
        p.Ring(0.42f, 0.38f, 0.24f, 0.09f, c, 180, 360);
        p.Tri({0.14f, 0.36f}, {0.27f, 0.62f}, {0.32f, 0.36f}, c);
    } else if (s == "ability_empty") {
        // An ability slot without a gadget.
        p.Ring(0.5f, 0.5f, 0.45f, 0.04f, {1, 1, 1, 0.35f});
    } else if (s == "touch_look_outline") {
        const Color c{1, 1, 1, 0.22f};
        // Thickness is a share of the filled rectangle, 0.006 of its height and 0.004 of its
        // width, so the edges look equally thick at 3:2: 6 pixels each at 1500 by 1000.
        p.Box(0, 0, 1, 0.006f, c);
        p.Box(0, 0.994f, 1, 1, c);
        p.Box(0, 0, 0.004f, 1, c);
        p.Box(0.996f, 0, 1, 1, c);
    } else {
        known = false;
    }
}

// Laid out for the 2.2 aspect DrawIcon gives to guns: a unit of x is 2.2 times as long as a unit
// of y, so the boxes are longer on screen than their numbers suggest.
void Gun(const Pen& p) {
    p.Box(0.06f, 0.45f, 0.22f, 0.6f, kGunmetal);
    p.Box(0.22f, 0.45f, 0.64f, 0.66f, kGunmetal);
    p.Box(0.64f, 0.55f, 0.94f, 0.62f, kGunmetal);
    p.Box(0.42f, 0.22f, 0.52f, 0.45f, kGunmetal);
    p.Box(0.56f, 0.26f, 0.64f, 0.45f, {0.5f, 0.52f, 0.56f, 1});
}

// The cross ends at 0.15 and 0.85, inside the ring's band, so no gap shows between them.
void Scope(const Pen& p) {
    p.Ring(0.5f, 0.5f, 0.38f, 0.07f, kGunmetal);
    p.Line({0.5f, 0.15f}, {0.5f, 0.85f}, 0.025f, kGunmetal);
    p.Line({0.15f, 0.5f}, {0.85f, 0.5f}, 0.025f, kGunmetal);
    p.Disc(0.5f, 0.5f, 0.045f, {1, 0.2f, 0.15f, 1});
}

// The index must not be negative. The shade k goes from 0 at index 0 to 1 at index 8 and starts
// over at 9; index 4 gives 0.5 and a sky of 0.45, 0.4, 0.6.
void Map(int index, const Pen& p) {
    // One landscape, its ground and sky shaded by the map so that neighbours differ.
    const float k = float(index % 9) / 8.0f;
    p.Box(0, 0.4f, 1, 1, {0.3f + 0.3f * k, 0.5f - 0.2f * k, 0.8f - 0.4f * k, 1});
    p.Box(0, 0, 1, 0.4f, {0.35f + 0.2f * k, 0.5f - 0.1f * k, 0.3f, 1});
    p.Tri({0.05f, 0.4f}, {0.35f, 0.82f}, {0.65f, 0.4f}, {0.55f, 0.57f, 0.62f, 1});
    p.Box(0.6f, 0.4f, 0.86f, 0.68f, {0.5f, 0.44f, 0.38f, 1});
}

}  // namespace

bool DrawIcon(std::string_view sprite, Vec2 lo, Vec2 hi, Color tint, const IconTriangle& emit) {
    // Written as negated comparisons so that NaN corners are caught along with empty or reversed
    // rectangles. True means handled, so the caller writes no initials for something without an
    // area.
    if (!(hi.x > lo.x) || !(hi.y > lo.y)) return true;
    // A bare prefix test: a name such as "mapx" also gets a filling Pen, but the stricter check
    // below rejects it before anything is drawn.
    const bool fill = sprite == "touch_look_outline" || sprite.substr(0, 3) == "map";
    const Pen pen(lo, hi, tint, emit, fill ? 0.0f : sprite.substr(0, 4) == "gun_" ? 2.2f : 1.0f);
    bool known = false;
    Gadget(sprite, pen, known);
    if (known) return true;
    Touch(sprite, pen, known);
    if (known) return true;
    if (sprite.substr(0, 4) == "gun_") return Gun(pen), true;
    if (sprite.substr(0, 6) == "scope_") return Scope(pen), true;
    // One to three digits must follow, which keeps the index at 999 or less and the sum below free
    // of overflow. "map12" gives 1, then 12; "map" and "map1234" are unknown.
    if (sprite.size() > 3 && sprite.size() <= 6 && sprite.substr(0, 3) == "map" &&
        sprite.find_first_not_of("0123456789", 3) == std::string_view::npos) {
        int index = 0;
        for (char c : sprite.substr(3)) index = index * 10 + (c - '0');
        return Map(index, pen), true;
    }
    return false;
}

// Stops once two letters are found. Digits count as part of a word, so "map1234" gives "M", and a
// name without letters or digits gives an empty string.
std::string IconInitials(std::string_view sprite) {
    std::string out;
    bool wordStart = true;
    for (size_t i = 0; i < sprite.size() && out.size() < 2; ++i) {
        // The character functions are undefined for negative values, which a plain char may hold,
        // hence the cast.
        const unsigned char c = static_cast<unsigned char>(sprite[i]);
        if (!std::isalnum(c)) {
            wordStart = true;
            continue;
        }
        // A capital starts a word only after a lowercase letter, so a run of capitals stays one
        // word: "EMP" gives "E". The test on i guards the look back at the first character.
        const bool capital = std::isupper(c) && i > 0 && std::islower(static_cast<unsigned char>(sprite[i - 1]));
        if (wordStart || capital) out += char(std::toupper(c));
        wordStart = false;
    }
    return out;
}

}  // namespace strikecell
