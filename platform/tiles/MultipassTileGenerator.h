#pragma once
// Several generators run one after another over one grid: every pass takes the first
// pass's size, tile size and pose, and a pass's tiles may require the tile the pass
// before it put in the same cell (TileDef::onlyOn) — floors first, then what stands on
// them. Over frames, the passes share the first pass's tilesPerFrame budget.
#include <functional>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/tiles/TileGenerator.h"

namespace sc {

class MultipassTileGenerator final : public Component {
    SC_COMPONENT(MultipassTileGenerator)
public:
    /// The passes in order; empty: every TileGenerator on this object, in component
    /// order, taken when a generation starts.
    std::vector<TileGenerator*> passes;
    std::function<void(MultipassTileGenerator&)> onComplete;

    void Generate();
    void StartGenerate();
    /// Clears every pass.
    void Clear();
    bool isGenerating() const { return current_ >= 0; }
    bool isComplete() const { return complete_; }
    /// The pass now running, -1 when none.
    int currentPass() const { return current_; }

    void Update() override;

    static void Reflect(TypeBuilder<MultipassTileGenerator>& t) {
        t.method("Generate", &MultipassTileGenerator::Generate)
            .method("StartGenerate", &MultipassTileGenerator::StartGenerate)
            .method("Clear", &MultipassTileGenerator::Clear);
    }

private:
    void BeginPass(int index);
    /// Runs passes with `budget` cells; true when the last pass completed.
    bool Advance(int budget);
    void Release();

    int current_ = -1;
    bool complete_ = false;
    Vec3 origin_{};
    Quat rotation_{};
};

}  // namespace sc
