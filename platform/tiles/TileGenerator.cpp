/*
 * Turns the solver's cell-by-cell decisions into objects in the scene. Begin copies the settings
 * and creates the solver, Advance steps it and passes each settled cell to Build, and a failed
 * attempt goes through DiscardAttempt before the solver restarts. The lookups read cells_, whose
 * variant numbers mean something only together with the solver that produced them, so the solver
 * is kept after completion until Clear or the next Begin.
 */
#include "platform/tiles/TileGenerator.h"

#include <algorithm>
#include <climits>

#include "platform/app/Runtime.h"
#include "platform/scene/Scene.h"

namespace sc {

float TileGenerator::progress() const {
    if (!solver_) return complete_ ? 1.0f : 0.0f;
    int cells = solver_->size().cells();
    // A grid without cells counts as finished, which also avoids dividing by zero. The value can
    // fall during a run, because a restart drops the settled count back to the accepted holes.
    return cells == 0 ? 1.0f : float(solver_->settled()) / float(cells);
}

Vec3 TileGenerator::CellCentre(CellIndex c) const {
    // Once a run exists its copied size is used, so editing size or tileSize afterwards does not
    // shift the results. With 10 cells of 2 m along x, cell 0 lies at (0.5 - 5) * 2 = -9 and cell
    // 9 at +9.
    GridSize g = generating_ || solver_ ? runSize_ : size;
    Vec3 t = generating_ || solver_ ? runTileSize_ : tileSize;
    return {(float(c.x) + 0.5f - float(g.x) * 0.5f) * t.x, (float(c.y) + 0.5f - float(g.y) * 0.5f) * t.y,
            (float(c.z) + 0.5f - float(g.z) * 0.5f) * t.z};
}

int TileGenerator::CellIndexOf(CellIndex c) const {
    const GridSize& g = runSize_;
    // Each axis is checked by itself, since an overflow on one would land on another cell: in a
    // grid 10 wide, (10, 0, 0) would give index 10, which is (0, 0, 1).
    if (c.x < 0 || c.y < 0 || c.z < 0 || c.x >= g.x || c.y >= g.y || c.z >= g.z) return -1;
    return (c.y * g.z + c.z) * g.x + c.x;
}

const TileDef* TileGenerator::TileAt(CellIndex c) const {
    int i = CellIndexOf(c);
    if (i < 0 || size_t(i) >= cells_.size() || !solver_) return nullptr;
    int v = cells_[size_t(i)].variant;
    if (v < 0) return nullptr;
    return &runTiles_[size_t(solver_->variants()[size_t(v)].tile)];
}

int TileGenerator::QuarterTurnsAt(CellIndex c) const {
    int i = CellIndexOf(c);
    if (i < 0 || size_t(i) >= cells_.size() || !solver_) return 0;
    int v = cells_[size_t(i)].variant;
    return v < 0 ? 0 : solver_->variants()[size_t(v)].quarterTurns;
}

GameObject* TileGenerator::ObjectAt(CellIndex c) const {
    int i = CellIndexOf(c);
    if (i < 0 || size_t(i) >= cells_.size()) return nullptr;
    ObjectId id = cells_[size_t(i)].object;
    return id.valid() ? scene().Get(id) : nullptr;
}

std::vector<GameObject*> TileGenerator::createdObjects() const {
    std::vector<GameObject*> out;
    for (ObjectId id : created_)
        if (GameObject* o = scene().Get(id); o && !o->destroyed()) out.push_back(o);
    return out;
}

void TileGenerator::Begin(Vec3 origin, Quat rotation, std::vector<std::string> below) {
    origin_ = origin;
    rotation_ = rotation;
    // Clamped per axis because two negative sizes would multiply to a positive cell count.
    runSize_ = {std::max(0, size.x), std::max(0, size.y), std::max(0, size.z)};
    runTileSize_ = tileSize;
    // Build and TileAt index this copy with the solver's tile numbers, so changes to tiles during
    // a run cannot mismatch them.
    runTiles_ = tiles;
    uint64_t s = seed ? seed : runtime().random().NextU32();
    bool usable = std::any_of(tiles.begin(), tiles.end(), [](const TileDef& t) { return t.weight > 0; });
    if (!usable && runSize_.cells() > 0)
        runtime().log().Warning("TileGenerator on '" + gameObject().path() +
                                "': no tile with a positive weight; the grid stays empty");
    // Without a usable tile the solver gets an empty grid and is done at once, so the generation
    // still completes; cells_ keeps the full size and every lookup finds nothing.
    solver_.emplace(usable ? tiles : std::vector<TileDef>{}, usable ? runSize_ : GridSize{0, 0, 0}, skyBox,
                    below, s);
    cells_.assign(size_t(runSize_.cells()), Cell{});
    // Only forgotten, not destroyed: objects of an abandoned run stay in created_, where Clear
    // finds them.
    attempt_.clear();
    attempts_ = 0;
    holes_ = 0;
    warnedHoles_ = false;
    generating_ = true;
    complete_ = false;
}

void TileGenerator::StartGenerate() {
    Begin(transform().position(), transform().rotation(), {});
}

void TileGenerator::Generate() {
    StartGenerate();
    Advance(INT_MAX);
}

void TileGenerator::Clear() {
    // created_ also holds the objects of the running attempt, so one pass over it is enough.
    for (ObjectId id : created_)
        if (GameObject* o = scene().Get(id)) scene().Destroy(*o);
    created_.clear();
    attempt_.clear();
    cells_.clear();
    solver_.reset();
    generating_ = false;
    complete_ = false;
    holes_ = 0;
}

void TileGenerator::DiscardAttempt() {
    for (ObjectId id : attempt_) {
        if (GameObject* o = scene().Get(id)) scene().Destroy(*o);
        // Objects of earlier generations remain in created_; only this attempt's ids are taken
        // out.
        std::erase(created_, id);
    }
    attempt_.clear();
    std::fill(cells_.begin(), cells_.end(), Cell{});
}

void TileGenerator::Build(const PlacedTile& p) {
    int i = CellIndexOf(p.cell);
    if (i < 0) return;
    Cell& cell = cells_[size_t(i)];
    // Recorded before the path checks, so a tile that builds nothing is still reported by TileAt
    // and can carry a tile of the next pass.
    cell.variant = p.variant;
    const TileVariant& v = solver_->variants()[size_t(p.variant)];
    const TileDef& def = runTiles_[size_t(v.tile)];
    if (def.path.empty()) return;
    if (!runtime().templates().Has(def.path)) {
        if (std::find(warnedPaths_.begin(), warnedPaths_.end(), def.path) == warnedPaths_.end()) {
            warnedPaths_.push_back(def.path);
            runtime().log().Warning("TileGenerator on '" + gameObject().path() + "': tile \"" + def.name +
                                    "\" names no template at '" + def.path + "'; its cells stay empty");
        }
        return;
    }
    Vec3 pos = origin_ + rotation_ * CellCentre(p.cell);
    Quat rot = rotation_ * Quat::Euler(0, 90.0f * float(v.quarterTurns), 0);
    if (GameObject* o = scene().Instantiate(def.path, pos, rot)) {
        cell.object = o->id();
        attempt_.push_back(o->id());
        created_.push_back(o->id());
    }
}

bool TileGenerator::Advance(int budget) {
    if (!generating_ || !solver_) return false;
    TileSolver& s = *solver_;
    while (budget > 0 && !s.done()) {
        // Step can settle a cell and fail in the same call, so the tile is built first and then
        // removed with the rest of the attempt. Cells of a discarded attempt are not credited back
        // to the budget.
        if (std::optional<PlacedTile> p = s.Step()) {
            Build(*p);
            --budget;
        }
        if (!s.failed()) continue;
        ++attempts_;
        // With maxAttempts 5, failures 1 to 4 only restart; the fifth and each later one also give
        // up a cell. As holes survive restarts, the loop cannot fail forever.
        if (attempts_ >= std::max(1, maxAttempts)) {
            if (!warnedHoles_) {
                CellIndex c = s.failedCell();
                runtime().log().Warning("TileGenerator on '" + gameObject().path() + "': no layout found in " +
                                        std::to_string(attempts_) + " attempts; leaving cell (" +
                                        std::to_string(c.x) + ", " + std::to_string(c.y) + ", " +
                                        std::to_string(c.z) + ") and any other that fits nothing empty");
                warnedHoles_ = true;
            }
            s.AcceptHole();
            ++holes_;
        }
        DiscardAttempt();
        s.Restart();
    }
    if (!s.done()) return false;
    // The flags change before the callback runs, so it sees a completed generator and may start
    // the next generation.
    generating_ = false;
    complete_ = true;
    if (onComplete) onComplete(*this);
    return true;
}

void TileGenerator::Update() {
    if (generating_ && !driven_) Advance(std::max(1, tilesPerFrame));
}

}  // namespace sc
