#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace sc {

class Scene;

/// A set of physics layers: bit n stands for layer n (0..31). Converts from a plain
/// integer so that masks can live in int fields of data-configured components.
struct LayerMask {
    uint32_t value = 0;

    constexpr LayerMask() = default;
    constexpr LayerMask(uint32_t bits) : value(bits) {}

    static constexpr LayerMask Everything() { return LayerMask(0xFFFFFFFFu); }
    static constexpr LayerMask Nothing() { return LayerMask(); }
    /// The mask of one layer; empty for a layer outside 0..31.
    static constexpr LayerMask Layer(int layer) {
        return layer >= 0 && layer < 32 ? LayerMask(1u << layer) : LayerMask();
    }

    constexpr bool Contains(int layer) const { return (value & Layer(layer).value) != 0; }
    constexpr bool empty() const { return value == 0; }
    constexpr LayerMask operator|(LayerMask o) const { return LayerMask(value | o.value); }
    constexpr LayerMask operator&(LayerMask o) const { return LayerMask(value & o.value); }
    constexpr LayerMask operator~() const { return LayerMask(~value); }
    constexpr bool operator==(const LayerMask&) const = default;

    /// The mask of the named layers of `scene`'s physics world. Unknown names are logged
    /// and left out.
    static LayerMask GetMask(Scene& scene, std::initializer_list<std::string_view> names);
    /// The layer named `name` in `scene`'s physics world, or -1.
    static int NameToLayer(Scene& scene, std::string_view name);
    /// The name of `layer` in `scene`'s physics world, "" when unnamed.
    static std::string LayerToName(Scene& scene, int layer);
};

}  // namespace sc
