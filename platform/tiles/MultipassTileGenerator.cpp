/*
 * Runs a list of tile generators as one generation, each pass starting after the one before it has
 * completed. StartGenerate fixes the pose and marks the passes as driven, BeginPass hands a pass
 * the tile names of its predecessor, and Advance steps the current pass until the budget is spent.
 * They share current_, where -1 means idle and makes Update return at once.
 */
#include "platform/tiles/MultipassTileGenerator.h"

#include <algorithm>
#include <climits>

#include "platform/app/Runtime.h"
#include "platform/scene/GameObject.h"

namespace sc {

void MultipassTileGenerator::Release() {
    for (TileGenerator* p : passes)
        if (p) p->driven_ = false;
}

void MultipassTileGenerator::StartGenerate() {
    if (passes.empty()) passes = gameObject().GetComponents<TileGenerator>();
    std::erase(passes, nullptr);
    complete_ = false;
    current_ = -1;
    if (passes.empty()) {
        runtime().log().Warning("MultipassTileGenerator on '" + gameObject().path() + "': no passes; nothing generated");
        complete_ = true;
        if (onComplete) onComplete(*this);
        return;
    }
    origin_ = passes[0]->transform().position();
    rotation_ = passes[0]->transform().rotation();
    // A driven pass skips its own Update; without this it would also step itself and exceed the
    // shared budget.
    for (TileGenerator* p : passes) p->driven_ = true;
    BeginPass(0);
}

void MultipassTileGenerator::BeginPass(int index) {
    current_ = index;
    TileGenerator& pass = *passes[size_t(index)];
    std::vector<std::string> below;
    if (index > 0) {
        TileGenerator& first = *passes[0];
        pass.size = first.runSize_;
        pass.tileSize = first.runTileSize_;
        const TileGenerator& prev = *passes[size_t(index - 1)];
        const GridSize& g = first.runSize_;
        below.reserve(size_t(g.cells()));
        // The loops run y, z, x because the solver reads this list by its own cell index, in which
        // x varies fastest.
        for (int y = 0; y < g.y; ++y)
            for (int z = 0; z < g.z; ++z)
                for (int x = 0; x < g.x; ++x) {
                    const TileDef* t = prev.TileAt({x, y, z});
                    below.push_back(t ? t->name : std::string());
                }
    }
    pass.Begin(origin_, rotation_, std::move(below));
}

bool MultipassTileGenerator::Advance(int budget) {
    while (current_ >= 0) {
        TileGenerator& pass = *passes[size_t(current_)];
        int before = pass.solver_ ? pass.solver_->settled() : 0;
        bool done = pass.Advance(budget);
        // What a pass leaves over goes to the next one: with a budget of 16 and 6 cells settled
        // here, 10 remain. A restart can lower settled(), hence the clamp at 0. INT_MAX stays
        // untouched so that Generate never runs out.
        if (budget != INT_MAX) budget -= std::max(0, (pass.solver_ ? pass.solver_->settled() : 0) - before);
        if (!done) return false;
        if (size_t(current_) + 1 >= passes.size()) {
            current_ = -1;
            complete_ = true;
            // State is final and the passes are released before the callback, so the callback may
            // start another generation.
            Release();
            if (onComplete) onComplete(*this);
            return true;
        }
        BeginPass(current_ + 1);
        if (budget <= 0) return false;
    }
    return false;
}

void MultipassTileGenerator::Generate() {
    StartGenerate();
    Advance(INT_MAX);
}

void MultipassTileGenerator::Clear() {
    if (passes.empty()) passes = gameObject().GetComponents<TileGenerator>();
    for (TileGenerator* p : passes)
        if (p) p->Clear();
    Release();
    current_ = -1;
    complete_ = false;
}

void MultipassTileGenerator::Update() {
    if (current_ < 0) return;
    Advance(std::max(1, passes[0]->tilesPerFrame));
}

}  // namespace sc
