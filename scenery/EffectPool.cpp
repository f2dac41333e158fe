/*
 * Keeps a fixed set of reusable scene objects per effect kind and animates those in use. Play,
 * Tracer and Blast claim slots through Take, fill in their motion and pose them at once with
 * Animate; each Update then ages a live slot and either hides it or poses it again. Kinds give the
 * same slot fields different meanings, so the code that sets up a kind and its case in Animate
 * must change together.
 */
#include "scenery/EffectPool.h"

#include <algorithm>
#include <cmath>

#include "platform/app/Runtime.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"

namespace game {
namespace {

struct Look {
    const char* name;
    sc::PrimitiveType shape;
    sc::Color color;
    bool emissive;  // unlit, and a light for the scene around it
    bool additive;
    // The default for the kind; a tracer replaces it for each shot with its flight time.
    float life;     // seconds
    int capacity;
};

// One row per EffectKind, in its order. The capacities bound what a firefight shows at once:
// a full pool reuses its oldest slot, so the draw list never grows past their sum.
const Look kLooks[kEffectKinds] = {
    {"MuzzleFlash", sc::PrimitiveType::Quad, {1.0f, 0.85f, 0.5f, 1}, true, true, 0.05f, 8},
    {"Tracer", sc::PrimitiveType::Cube, {1.0f, 0.9f, 0.55f, 0.9f}, true, true, 1, 32},
    {"Spark", sc::PrimitiveType::Quad, {1.0f, 0.8f, 0.4f, 1}, true, true, 0.08f, 24},
    {"Dust", sc::PrimitiveType::Sphere, {0.6f, 0.57f, 0.5f, 0.5f}, false, false, 0.7f, 24},
    {"Hole", sc::PrimitiveType::Quad, {0.04f, 0.04f, 0.04f, 0.9f}, false, false, 12, 64},
    {"Blood", sc::PrimitiveType::Sphere, {0.5f, 0.02f, 0.02f, 0.7f}, false, false, 0.35f, 16},
    {"BlastFlash", sc::PrimitiveType::Sphere, {1.0f, 0.95f, 0.8f, 0.8f}, true, true, 0.15f, 4},
    {"Fireball", sc::PrimitiveType::Sphere, {1.0f, 0.6f, 0.2f, 1}, true, true, 0.8f, 4},
    {"Smoke", sc::PrimitiveType::Sphere, {0.28f, 0.28f, 0.28f, 0.5f}, false, false, 6, 24},
    {"Debris", sc::PrimitiveType::Cube, {0.25f, 0.22f, 0.2f, 1}, false, false, 1.6f, 32},
    {"FlashBurst", sc::PrimitiveType::Sphere, {1.0f, 1.0f, 0.95f, 1}, true, true, 0.3f, 4},
};

constexpr float kTracerLength = 1.5f;  // metres of streak
constexpr float kSurfaceLift = 0.01f;  // metres: a hole above its surface, against flicker
// Counts per blast. Four blasts fill the 32 debris slots and use 20 of the 24 smoke slots, so a
// fifth while they last takes over the oldest pieces.
constexpr int kSmokePuffs = 5, kDebrisPieces = 8;

// Being a system of the scene, it gives each scene its own pool. It holds a handle, so when that
// no longer resolves Of makes a new pool.
struct PoolHolder : sc::SceneSystem {
    explicit PoolHolder(sc::Scene&) {}
    sc::Handle<EffectPool> pool;
};

// Replaces the alpha rather than scaling it: kinds with a translucent base colour multiply by
// look.color.a themselves.
sc::Color WithAlpha(sc::Color c, float a) { return {c.r, c.g, c.b, std::clamp(a, 0.0f, 1.0f)}; }

}  // namespace

EffectPool& EffectPool::Of(sc::Scene& scene) {
    PoolHolder& holder = scene.system<PoolHolder>();
    if (EffectPool* p = holder.pool.get()) return *p;
    EffectPool& made = scene.CreateObject("Effects").AddComponent<EffectPool>();
    holder.pool = &made;
    return made;
}

int EffectPool::Capacity(EffectKind kind) { return kLooks[Index(kind)].capacity; }

int EffectPool::Showing(EffectKind kind) const {
    const auto& slots = slots_[Index(kind)];
    return static_cast<int>(std::count_if(slots.begin(), slots.end(), [](const Slot& s) { return s.live; }));
}

// A xorshift step on 32 bits of state. The seed must not be 0, since the shifts would then yield 0
// for good. The low 24 bits, which a float holds exactly, are scaled onto the range: 0 gives lo
// and 0xffffff gives hi.
float EffectPool::Scatter(float lo, float hi) {
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    return lo + (hi - lo) * static_cast<float>(seed_ & 0xffffffu) / static_cast<float>(0xffffffu);
}

// Builds the kind's whole pool in one go, hidden, as children of the pool's object. The vector is
// sized only here, while it is empty, so the references Take returns stay valid afterwards.
void EffectPool::Make(EffectKind kind) {
    const Look& look = kLooks[Index(kind)];
    auto& slots = slots_[Index(kind)];
    slots.resize(static_cast<size_t>(look.capacity));
    for (Slot& s : slots) {
        sc::GameObject& o = scene().CreateObject(look.name, &transform());
        auto& r = o.AddComponent<sc::MeshRenderer>();
        r.primitive = look.shape;
        r.castShadows = false;
        r.additive = look.additive;
        r.material().color = look.color;
        if (look.emissive) r.material().SetColor("_EmissionColor", look.color);
        o.SetActive(false);
        s.object = &o;
        s.renderer = &r;
    }
}

// Claims a slot and resets its timing, size and motion. `at`, `to` and `rotation` still hold the
// previous look's values, so the caller must set those its kind reads.
EffectPool::Slot& EffectPool::Take(EffectKind kind) {
    auto& slots = slots_[Index(kind)];
    if (slots.empty()) Make(kind);
    auto free = std::find_if(slots.begin(), slots.end(), [](const Slot& s) { return !s.live; });
    Slot& s = free != slots.end()
                  ? *free
                  : *std::min_element(slots.begin(), slots.end(),
                                      [](const Slot& a, const Slot& b) { return a.started < b.started; });
    s.live = true;
    s.age = 0;
    s.life = kLooks[Index(kind)].life;
    s.size = 1;
    // A count rather than a time, so looks started in the same frame still have an order when the
    // oldest is sought.
    s.started = ++plays_;
    s.velocity = s.spin = sc::Vec3::zero();
    if (sc::GameObject* o = s.object.get()) o->SetActive(true);
    return s;
}

void EffectPool::Play(EffectKind kind, sc::Vec3 at, sc::Quat rotation, float size) {
    Slot& s = Take(kind);
    s.at = at;
    s.rotation = rotation;
    s.size = size;
    // For the muzzle flash and the spark, z is a fixed roll that makes repeated shots differ.
    // Debris alone reads spin as a rate, and Blast sets that itself.
    s.spin = {0, 0, Scatter(0, 360)};
    if (kind == EffectKind::Hole) s.at = at + rotation * sc::Vec3::forward() * kSurfaceLift;
    if (kind == EffectKind::Smoke) s.velocity = {Scatter(-0.15f, 0.15f), Scatter(0.25f, 0.45f), Scatter(-0.15f, 0.15f)};
    // Take has already shown the object, so it is posed now rather than left at its last look's
    // place until the next Update. The given rotation stands in for the camera's until then.
    Animate(kind, s, 0, rotation);
}

void EffectPool::Tracer(sc::Vec3 from, sc::Vec3 to, float speed) {
    const float distance = sc::Vec3::Distance(from, to);
    // Written as negated tests so that a NaN also returns here, before a slot is taken. The
    // divisions by distance and speed below rely on it.
    if (!(distance > 0.05f) || !(speed > 0)) return;
    Slot& s = Take(EffectKind::Tracer);
    s.at = from;
    s.to = to;
    // For a tracer, size carries the speed, which Animate multiplies by the age to get the
    // distance flown.
    s.size = speed;
    s.rotation = sc::Quat::LookRotation((to - from) / distance);
    // The extra length lets the tail arrive too: 30 m at 300 m/s lasts 31.5 / 300 = 0.105 s.
    s.life = (distance + kTracerLength) / speed;
    Animate(EffectKind::Tracer, s, 0, s.rotation);
}

void EffectPool::Blast(sc::Vec3 at, float radius, float floorY) {
    const float r = std::max(radius, 0.1f);
    Play(EffectKind::BlastFlash, at, sc::Quat::identity(), r);
    Play(EffectKind::Fireball, at, sc::Quat::identity(), r);
    for (int i = 0; i < kSmokePuffs; ++i) {
        const sc::Vec3 off{Scatter(-0.4f, 0.4f) * r, Scatter(0, 0.3f) * r, Scatter(-0.4f, 0.4f) * r};
        Play(EffectKind::Smoke, at + off, sc::Quat::identity(), r);
    }
    for (int i = 0; i < kDebrisPieces; ++i) {
        // Debris goes round Play because each piece needs its own throw, tumble and floor. Of
        // `to`, only y is read: the height where the piece comes to rest.
        Slot& s = Take(EffectKind::Debris);
        s.at = at;
        s.to = {0, std::min(floorY, at.y), 0};
        s.size = Scatter(0.06f, 0.16f);
        s.velocity = {Scatter(-4, 4), Scatter(2, 5), Scatter(-4, 4)};
        s.spin = {Scatter(-400, 400), Scatter(-400, 400), Scatter(-400, 400)};
        s.rotation = sc::Quat::identity();
        Animate(EffectKind::Debris, s, 0, s.rotation);
    }
}

void EffectPool::Update() {
    const float dt = runtime().time().deltaTime();
    const sc::Camera* eye = sc::Camera::main(scene());
    const sc::Quat facing = eye ? eye->transform().rotation() : sc::Quat::identity();
    for (int k = 0; k < kEffectKinds; ++k)
        for (Slot& s : slots_[static_cast<size_t>(k)]) {
            if (!s.live) continue;
            s.age += dt;
            // Tested before Animate, so a look whose life ends in this frame is hidden without
            // being posed again.
            if (s.age >= s.life) {
                s.live = false;
                if (sc::GameObject* o = s.object.get()) o->SetActive(false);
                continue;
            }
            Animate(static_cast<EffectKind>(k), s, dt, facing);
        }
}

// Poses a slot for its present age. All kinds but Debris compute the pose from the age alone and
// leave the slot unchanged; Debris adds dt to its stored motion, so it must be called once per
// frame, and with 0 at setup.
void EffectPool::Animate(EffectKind kind, Slot& s, float dt, const sc::Quat& facing) {
    sc::GameObject* o = s.object.get();
    sc::MeshRenderer* r = s.renderer.get();
    if (!o || !r) return;
    const Look& look = kLooks[Index(kind)];
    const float t = std::clamp(s.age / s.life, 0.0f, 1.0f);
    sc::Vec3 at = s.at;
    sc::Quat rot = s.rotation;
    sc::Vec3 scale = sc::Vec3::one();
    sc::Color c = look.color;
    const sc::Quat roll = sc::Quat::Euler(0, 0, s.spin.z);
    switch (kind) {
        case EffectKind::MuzzleFlash:
            rot = facing * roll;
            scale = sc::Vec3::one() * (0.35f * s.size * (1 - 0.4f * t));
            c = WithAlpha(c, 1 - 0.5f * t);
            break;
        case EffectKind::Tracer: {
            const float distance = sc::Vec3::Distance(s.at, s.to);
            // Distances along the path, both held within it. At 300 m/s over 30 m, after 0.01 s
            // the head is at 3 m and the tail at 1.5 m, so the streak is 1.5 m long, centred at
            // 2.25 m.
            const float head = std::min(s.size * s.age, distance);
            const float tail = std::clamp(s.size * s.age - kTracerLength, 0.0f, distance);
            const sc::Vec3 dir = s.rotation * sc::Vec3::forward();
            at = s.at + dir * ((head + tail) / 2);
            scale = {0.015f, 0.015f, std::max(head - tail, 0.001f)};
            break;
        }
        case EffectKind::Spark:
            rot = facing * roll;
            scale = sc::Vec3::one() * (0.18f * s.size * (1 - t));
            break;
        case EffectKind::Dust:
            at = s.at + s.rotation * sc::Vec3::forward() * (0.15f * t);
            scale = sc::Vec3::one() * (s.size * (0.08f + 0.35f * t));
            c = WithAlpha(c, look.color.a * (1 - t));
            break;
        case EffectKind::Hole:
            scale = sc::Vec3::one() * (0.06f * s.size);
            // Keeps its full alpha until t reaches 0.8, then fades over the last fifth: 2.4 of its
            // 12 seconds.
            c = WithAlpha(c, look.color.a * std::min(1.0f, (1 - t) * 5));
            break;
        case EffectKind::Blood:
            scale = sc::Vec3::one() * (s.size * (0.06f + 0.2f * t));
            c = WithAlpha(c, look.color.a * (1 - t));
            break;
        case EffectKind::BlastFlash:
            scale = sc::Vec3::one() * (1.5f * s.size * (0.6f + 0.4f * t));
            c = WithAlpha(c, look.color.a * (1 - t));
            break;
        case EffectKind::Fireball: {
            // Fast at first, then slowing: at half its life grow is 0.75, which makes the scale
            // 1.45 times the size.
            const float grow = 1 - (1 - t) * (1 - t);
            scale = sc::Vec3::one() * (s.size * (0.4f + 1.4f * grow));
            c = WithAlpha(sc::Color::Lerp({1.0f, 0.85f, 0.4f, 1}, {0.55f, 0.12f, 0.04f, 1}, t), 1 - t * t);
            break;
        }
        case EffectKind::Smoke:
            at = s.at + s.velocity * s.age;
            scale = sc::Vec3::one() * (s.size * (0.5f + 1.2f * std::sqrt(t)));
            // Fades in over the first 0.3 s so that a puff doesn't pop into view, while the (1 -
            // t) factor thins it out over its whole life.
            c = WithAlpha(c, look.color.a * (1 - t) * std::min(1.0f, s.age / 0.3f));
            break;
        case EffectKind::Debris:
            s.velocity = s.velocity + sc::Vec3(0, -9.81f, 0) * dt;
            s.at = s.at + s.velocity * dt;
            // Gravity adds speed again in the frame after a landing, and this same test puts the
            // piece back on the floor, so no landed state is needed.
            if (s.at.y <= s.to.y) {
                s.at = {s.at.x, s.to.y, s.at.z};
                s.velocity = s.spin = sc::Vec3::zero();
            }
            s.rotation = s.rotation * sc::Quat::Euler(s.spin * dt);
            at = s.at;
            rot = s.rotation;
            scale = sc::Vec3::one() * s.size;
            break;
        case EffectKind::FlashBurst:
            // The low exponent makes the burst open almost at once: a tenth of the way through its
            // life it is already at about 0.58 of its size.
            scale = sc::Vec3::one() * (s.size * (0.15f + 0.85f * std::pow(t, 0.3f)));
            c = WithAlpha(c, 1 - t);
            break;
    }
    sc::Transform& tr = o->transform();
    // World positions are written as local ones, so the pool's object must stay at the origin,
    // unrotated and unscaled.
    tr.localPosition = at;
    tr.localRotation = rot;
    tr.localScale = scale;
    sc::Material& m = r->material();
    m.color = c;
    if (look.emissive) m.SetColor("_EmissionColor", c);
}

}  // namespace game
