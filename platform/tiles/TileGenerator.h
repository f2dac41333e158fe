#pragma once
// A tiled-layout generator: fills a grid of `size` cells, each `tileSize` metres, with
// tiles whose touching faces agree (TileSet.h), and builds each tile's template as soon
// as its cell is settled. The grid is centred on the generator's object, axis-aligned
// with it; the pose is taken when a generation starts, so moving the object afterwards
// (to place the next stretch) leaves the tiles where they are. Tiles are root objects.
//
//   auto& gen = object.AddComponent<sc::TileGenerator>();
//   gen.tiles = {{.name = "floor", .path = "Tiles/Floor"}, ...};
//   gen.StartGenerate();          // tilesPerFrame cells per frame, in Update
//   ... gen.isComplete() ...
//
// When the rules leave a cell without a fitting tile the generation starts over (its
// tiles so far are destroyed), up to `maxAttempts` times; after that each such cell is
// left empty (logged once per generation) so that a generation always completes.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/tiles/TileSet.h"
#include "platform/tiles/TileSolver.h"

namespace sc {

class TileGenerator final : public Component {
    SC_COMPONENT(TileGenerator)
public:
    std::vector<TileDef> tiles;
    GridSize size;
    Vec3 tileSize{1, 1, 1};
    /// The tile assumed all around the grid: border cells must fit against it. Read when
    /// a generation starts.
    std::optional<TileDef> skyBox;
    /// Cells settled per frame while generating over frames.
    int tilesPerFrame = 16;
    int maxAttempts = 5;
    /// Seed of a generation's draws; 0: one draw from the device's Random per generation.
    uint64_t seed = 0;
    /// Called once when a generation completes.
    std::function<void(TileGenerator&)> onComplete;

    /// Runs a whole generation now.
    void Generate();
    /// Starts a generation that runs over the coming frames; a generation already running
    /// is abandoned (its tiles stay).
    void StartGenerate();
    /// Destroys every tile this generator has built (at the end of the frame) and forgets
    /// its results; a running generation stops.
    void Clear();

    bool isGenerating() const { return generating_; }
    /// The last generation ran to its end.
    bool isComplete() const { return complete_; }
    /// Cells settled in the running or last generation, over all cells.
    float progress() const;
    /// Cells left empty because nothing fitted, in the last generation.
    int holes() const { return holes_; }

    /// The grid's extent in metres (tileSize × size) and its depth along z.
    Vec3 bounds() const { return Vec3::Scale(tileSize, Vec3(float(size.x), float(size.y), float(size.z))); }
    float depth() const { return tileSize.z * float(size.z); }
    /// Centre of a cell relative to the generator's object.
    Vec3 CellCentre(CellIndex c) const;

    /// The tile settled at a cell in the last generation (nullptr: none or a hole), and the
    /// object built for it (nullptr for empty tiles).
    const TileDef* TileAt(CellIndex c) const;
    GameObject* ObjectAt(CellIndex c) const;
    /// The tiles' quarter turns about +y at a cell (0 when unsettled).
    int QuarterTurnsAt(CellIndex c) const;
    /// Every object built since the last Clear that still exists.
    std::vector<GameObject*> createdObjects() const;

    void Update() override;

    static void Reflect(TypeBuilder<TileGenerator>& t) {
        t.field("tilesPerFrame", &TileGenerator::tilesPerFrame, Range{1, 100000})
            .field("maxAttempts", &TileGenerator::maxAttempts, Range{0, 1000})
            .field("tileSize", &TileGenerator::tileSize, Range{0, 1000, true})
            .method("Generate", &TileGenerator::Generate)
            .method("StartGenerate", &TileGenerator::StartGenerate)
            .method("Clear", &TileGenerator::Clear);
    }

private:
    friend class MultipassTileGenerator;
    struct Cell { int variant = -1; ObjectId object; };

    void Begin(Vec3 origin, Quat rotation, std::vector<std::string> below);
    /// Settles up to `budget` cells; true when the generation completed.
    bool Advance(int budget);
    void Build(const PlacedTile& p);
    void DiscardAttempt();
    int CellIndexOf(CellIndex c) const;

    std::optional<TileSolver> solver_;
    std::vector<TileDef> runTiles_;
    std::vector<Cell> cells_;
    std::vector<ObjectId> attempt_;  // objects of the running attempt
    std::vector<ObjectId> created_;  // every object since Clear
    Vec3 origin_{};
    Quat rotation_{};
    GridSize runSize_;
    Vec3 runTileSize_{1, 1, 1};
    int attempts_ = 0;
    int holes_ = 0;
    bool generating_ = false;
    bool complete_ = false;
    bool warnedHoles_ = false;
    bool driven_ = false;  // a multi-pass generator steps it
    std::vector<std::string> warnedPaths_;
};

}  // namespace sc
