#pragma once
// Layer names, the layer collision matrix and world constants of one physics world.
// Each scene's world has its own; content sets them once while building the scene.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/physics/LayerMask.h"

namespace sc {

class DataReader;
class Log;

class PhysicsSettings {
public:
    static constexpr int kLayerCount = 32;

    /// Layer 0 is named "Default"; every pair of layers collides.
    explicit PhysicsSettings(Log& log);

    /// Acceleration of bodies with useGravity, in m/s².
    Vec3 gravity{0, -9.81f, 0};
    /// When set, every query first brings moved transforms into the world (costs a look at
    /// each collider written since the last sync). When clear, queries see the poses of the last physics step or
    /// the last PhysicsWorld::SyncTransforms(), plus colliders added or removed since.
    bool autoSyncTransforms = false;

    /// Names a layer. Refused (logged, false) for a layer outside 0..31 or a name another
    /// layer already has. An empty name clears the layer's name.
    bool SetLayerName(int layer, std::string name);
    /// "" for an unnamed layer or one outside 0..31.
    const std::string& LayerToName(int layer) const;
    /// -1 when no layer has that name.
    int NameToLayer(std::string_view name) const;
    /// The mask of the named layers; unknown names are logged and left out.
    LayerMask GetMask(std::initializer_list<std::string_view> names) const;
    LayerMask GetMask(const std::vector<std::string>& names) const;

    /// Sets whether colliders of layers a and b stop colliding (and stop noticing each
    /// other in triggers). The matrix is symmetric. Layers outside 0..31 are logged and
    /// ignored.
    void IgnoreLayerCollision(int a, int b, bool ignore = true);
    bool GetIgnoreLayerCollision(int a, int b) const;
    /// The layers that `layer` collides with (its row of the matrix); empty out of range.
    LayerMask CollisionMask(int layer) const;
    bool LayersCollide(int a, int b) const { return CollisionMask(a).Contains(b); }
    /// Changes whenever the matrix changes; the world re-filters its pairs on a change.
    uint32_t matrixRevision() const { return revision_; }

    /// Reads names and ignored pairs from JSON, e.g.
    ///   {"layers": {"8": "Wall", "9": "Floor"}, "ignore": [["Wall", "Floor"]],
    ///    "gravity": [0, -9.81, 0]}
    /// Pairs name layers by name or number 0..31; gravity's components lie in -1000..1000.
    /// Text that is not a JSON object changes nothing (false). A bad value is one error
    /// line naming `source` and its path, and keeps what it had (its entry is skipped).
    bool LoadJson(std::string_view text, std::string source = "physics.json");
    /// The same from a reader already open on a settings document.
    bool Load(DataReader doc);

private:
    int ResolveLayer(const std::string& nameOrNumber) const;

    Log& log_;
    std::array<std::string, kLayerCount> names_;
    std::array<uint32_t, kLayerCount> rows_;
    uint32_t revision_ = 0;
};

}  // namespace sc
