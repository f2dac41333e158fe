#pragma once
// The short-lived looks of shots and blasts (flashes, tracers, sparks, dust, holes, fire,
// smoke, debris), drawn from a fixed pool per kind that one component keeps on a hidden
// object of the scene. Nothing is instantiated or destroyed per shot: a play takes a free
// slot of its kind, or the oldest one when all are showing, and the slot hides itself at
// the end of its life. Looks only: they carry no collider, no sound and nothing networked,
// so every peer shows its own.
//
//   game::EffectPool::Of(scene()).Play(game::EffectKind::Spark, hit.point, facing);
//
// The pool draws its scatter from a generator of its own: playing a look never moves the
// runtime's seeded sequence that the game's logic depends on.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

namespace sc {
class MeshRenderer;
}

namespace game {

enum class EffectKind : uint8_t {
    MuzzleFlash,  // a bright quad and a brief light at a muzzle
    Tracer,       // a bright streak flying along a shot
    Spark,        // a bright pop where a shot meets a hard surface
    Dust,         // a puff off a wall or floor
    Hole,         // a dark decal on a static surface
    Blood,        // a red puff on a body
    BlastFlash,   // the white flash of an explosion (and its light)
    Fireball,     // fire expanding from a blast
    Smoke,        // smoke that lingers and rises after a blast
    Debris,       // a piece thrown by a blast, falling to the floor
    FlashBurst,   // the visible source of a flash bang or a flash trap
};
constexpr int kEffectKinds = 11;

class EffectPool : public sc::Component {
    SC_COMPONENT(EffectPool)
public:
    /// The scene's pool, made (on an object "Effects") the first time it is asked for.
    static EffectPool& Of(sc::Scene& scene);

    /// Shows one look of `kind` at `at`; `rotation` faces its forward axis out of the
    /// surface (holes, dust) or along the shot; `size` scales it (metres for blasts).
    void Play(EffectKind kind, sc::Vec3 at, sc::Quat rotation = sc::Quat::identity(), float size = 1);
    /// A streak from `from` to `to` at `speed` m/s (at least one frame's worth of flight).
    void Tracer(sc::Vec3 from, sc::Vec3 to, float speed);
    /// A blast of radius `radius` at `at`: the flash, the fireball, smoke and debris. The
    /// debris falls to `floorY`.
    void Blast(sc::Vec3 at, float radius, float floorY);

    /// Slots of `kind`, all made on its first play; and how many of them show now.
    static int Capacity(EffectKind kind);
    int Showing(EffectKind kind) const;
    /// Objects made for `kind` so far (0 before its first play, then Capacity).
    int Made(EffectKind kind) const { return static_cast<int>(slots_[Index(kind)].size()); }

    void Update() override;

private:
    struct Slot {
        sc::Handle<sc::GameObject> object;
        sc::Handle<sc::MeshRenderer> renderer;
        bool live = false;
        float age = 0, life = 1, size = 1;
        uint64_t started = 0;  // play count when taken: the oldest is reused first
        sc::Vec3 at, to, velocity, spin;
        sc::Quat rotation;
    };
    static size_t Index(EffectKind k) { return static_cast<size_t>(k); }
    Slot& Take(EffectKind kind);
    void Make(EffectKind kind);
    void Animate(EffectKind kind, Slot& s, float dt, const sc::Quat& facing);
    float Scatter(float lo, float hi);

    std::array<std::vector<Slot>, kEffectKinds> slots_;
    uint64_t plays_ = 0;
    uint32_t seed_ = 0x9e3779b9u;
};

}  // namespace game
