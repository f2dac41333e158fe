#pragma once
// The layout search behind the tile generators, free of scenes: a grid of cells, each
// holding the tile variants still possible there. Each step settles one cell (the one
// with the fewest choices, first in x, then z, then y order on ties) by a weighted draw,
// then removes from its neighbours every variant that no longer fits. A cell left with
// no choice makes the attempt fail; the caller retries or accepts holes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Random.h"
#include "platform/tiles/TileSet.h"

namespace sc {

struct TileVariant {
    int tile = 0;      // index into the tile list
    int quarterTurns = 0;  // about +y, 0..3
    std::array<std::string, 6> faces;  // after turning
    float weight = 0;
};

struct PlacedTile {
    CellIndex cell;
    int variant = -1;  // -1: a hole (no layout fitted there)
};

class TileSolver {
public:
    /// `skyBox`: the tile assumed all around the grid (border cells must fit it); none:
    /// the border is free. `below` (same size as the grid, may be empty): names of the
    /// previous pass's tiles per cell ("" for none), for TileDef::onlyOn.
    TileSolver(const std::vector<TileDef>& tiles, GridSize size, const std::optional<TileDef>& skyBox,
               const std::vector<std::string>& below, uint64_t seed);

    const std::vector<TileVariant>& variants() const { return variants_; }
    GridSize size() const { return size_; }

    /// Settles one cell. Returns the cell settled, or nothing when every cell is settled
    /// or the attempt failed (failed()).
    std::optional<PlacedTile> Step();
    bool done() const { return settled_ == size_.cells() && !failed_; }
    bool failed() const { return failed_; }
    int settled() const { return settled_; }
    /// The cell whose choices ran out, when failed().
    CellIndex failedCell() const { return failedCell_; }
    /// Starts again from nothing, the random sequence going on. Holes stay holes.
    void Restart();
    /// Makes the failed cell a hole: no tile, no constraint on its neighbours. Restart
    /// afterwards (the attempt's pruned choices still reflect the cell).
    void AcceptHole();

    /// The variant settled at a cell, -1 for holes and unsettled cells.
    int VariantAt(CellIndex c) const;

private:
    int Index(CellIndex c) const { return (c.y * size_.z + c.z) * size_.x + c.x; }
    CellIndex Cell(int i) const;
    bool Neighbour(int cell, int dir, int& out) const;
    void Reset();
    bool Restrict(int cell, const std::vector<uint8_t>& allowed);
    bool Propagate(std::vector<int> stack);

    std::vector<TileDef> tiles_;
    GridSize size_;
    std::optional<TileDef> sky_;
    std::vector<std::string> below_;
    Random random_;
    std::vector<TileVariant> variants_;
    // compat_[dir][a * V + b]: b may sit next to a in direction dir.
    std::array<std::vector<uint8_t>, 6> compat_;
    std::vector<uint8_t> domain_;   // cells × variants
    std::vector<int> count_;        // choices left per cell
    std::vector<int> chosen_;       // settled variant, -1 unsettled, -2 hole
    std::vector<uint8_t> holes_;    // cells accepted as holes, kept across restarts
    int settled_ = 0;
    bool failed_ = false;
    CellIndex failedCell_;
};

}  // namespace sc
