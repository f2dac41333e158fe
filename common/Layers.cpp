/*
 * Gives a physics world its layer names and converts layer masks to and from decimal text.
 */
#include "common/Layers.h"

#include <charconv>
#include <cstdint>

#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Scene.h"

namespace game {

void layers::Setup(sc::Scene& scene) {
    sc::PhysicsSettings& s = scene.system<sc::PhysicsWorld>().settings();
    s.SetLayerName(Ground, "Ground");
    s.SetLayerName(Player, "Player");
    s.SetLayerName(Enemy, "Enemy");
    s.SetLayerName(Sensor, "Sensor");
    s.SetLayerName(Props, "Props");
    s.IgnoreLayerCollision(Sensor, Sensor);
}

bool layers::ParseMask(const std::string& text, sc::LayerMask& out) {
    long long v = 0;
    const char* end = text.data() + text.size();
    const auto [at, err] = std::from_chars(text.data(), end, v);
    // Parsing in 64 bits admits signed and unsigned 32-bit spellings: "-1" and "4294967295" both
    // become all ones. Empty text, a leading "+" and trailing characters are refused.
    if (err != std::errc() || at != end || v < INT32_MIN || v > UINT32_MAX) return false;
    out = sc::LayerMask(static_cast<uint32_t>(v));
    return true;
}

std::string layers::FormatMask(sc::LayerMask mask) { return std::to_string(mask.value); }

}  // namespace game
