#pragma once
#include <cstdint>

namespace sc {

/// Stable, generation-checked name of an object within its scene; never reused.
struct ObjectId {
    uint32_t index = 0;       // 0 is null
    uint32_t generation = 0;
    bool valid() const { return index != 0; }
    bool operator==(const ObjectId&) const = default;
    uint64_t packed() const { return (uint64_t(generation) << 32) | index; }
};

/// A component's slot in its scene; the slot's generation changes when it is freed, so a
/// stale id resolves to nothing.
struct ComponentId {
    uint32_t index = 0;  // 0 is null
    uint32_t generation = 0;
    bool valid() const { return index != 0; }
    bool operator==(const ComponentId&) const = default;
};

}  // namespace sc
