/*
 * Tests how a grid of tiles is laid out so that touching faces agree, and how that layout becomes
 * scene objects. TileSolver works without a scene: Step is called until it gives nothing more,
 * after which done tells whether a layout was found. TileGenerator spreads the work over frames,
 * or does it in one go with Generate, and builds objects from templates registered by path.
 * MultipassTileGenerator runs the generators of one object one after another, a later pass looking
 * at the tiles of the one before. Seeds are fixed, so a layout repeats from run to run.
 */
#include "platform/tiles/TileGenerator.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "platform/app/Runtime.h"
#include "platform/scene/Scene.h"
#include "platform/tiles/MultipassTileGenerator.h"
#include "platform/tiles/TileSolver.h"

namespace sc {
namespace {

constexpr float kDt = 1.0f / 60.0f;

// Puts one label on all the faces. An empty path makes a tile that takes part in the layout but
// builds no object.
TileDef Tile(std::string name, std::string label, float weight = 1, std::string path = "") {
    TileDef t;
    t.name = std::move(name);
    t.path = std::move(path);
    t.weight = weight;
    t.faces = TileDef::AllFaces(label);
    return t;
}

// Grass and water never touch; sand goes between them.
std::vector<TileDef> Coast() {
    // "*" matches any label, which is what lets sand lie between two tiles that may not touch each
    // other.
    TileDef sand = Tile("sand", "*", 1, "Tiles/Sand");
    return {Tile("grass", "grass", 1, "Tiles/Grass"), Tile("water", "water", 1, "Tiles/Water"), sand};
}

// Checks a finished layout. Looking only towards +x and +z visits each pair of side neighbours
// once. Faces above and below are not compared.
void ExpectFacesAgree(const TileSolver& s) {
    const GridSize g = s.size();
    auto match = [](const std::string& a, const std::string& b) { return a == "*" || b == "*" || a == b; };
    for (int y = 0; y < g.y; ++y)
        for (int z = 0; z < g.z; ++z)
            for (int x = 0; x < g.x; ++x) {
                int a = s.VariantAt({x, y, z});
                // A negative variant marks a cell without a tile. It has to be ruled out before
                // the value is used as an index.
                ASSERT_GE(a, 0);
                const auto& fa = s.variants()[size_t(a)].faces;
                if (x + 1 < g.x) {
                    // Face 0 looks towards +x and face 1 towards -x, so a cell's 0 meets its
                    // neighbour's 1. Faces 4 and 5 do the same along z.
                    const auto& fb = s.variants()[size_t(s.VariantAt({x + 1, y, z}))].faces;
                    EXPECT_TRUE(match(fa[0], fb[1])) << x << "," << z << " +x";
                }
                if (z + 1 < g.z) {
                    const auto& fb = s.variants()[size_t(s.VariantAt({x, y, z + 1}))].faces;
                    EXPECT_TRUE(match(fa[4], fb[5])) << x << "," << z << " +z";
                }
            }
}

TEST(TileSolverRules, NeighboursAlwaysAgreeOnTheirFaces) {
    for (uint64_t seed : {1u, 2u, 3u, 99u}) {
        TileSolver s(Coast(), {12, 1, 9}, std::nullopt, {}, seed);
        // Step must be repeated until it returns nothing; only then does done say whether the grid
        // was solved.
        while (s.Step()) {}
        ASSERT_TRUE(s.done()) << "seed " << seed;
        ExpectFacesAgree(s);
    }
}

TEST(TileSolverRules, TheSkyBoxConstrainsTheBorder) {
    // Without sand, grass and water cannot meet: with water all around, all is water.
    std::vector<TileDef> tiles = {Tile("grass", "grass", 100), Tile("water", "water", 1)};
    // The border cells must show water to the ocean. As water meets only water, that forces the
    // cells further in too, although grass weighs 100 times as much.
    TileSolver sea(tiles, {6, 1, 6}, Tile("ocean", "water"), {}, 5);
    while (sea.Step()) {}
    ASSERT_TRUE(sea.done());
    for (int z = 0; z < 6; ++z)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(sea.variants()[size_t(sea.VariantAt({x, 0, z}))].tile, 1);

    TileSolver free(tiles, {6, 1, 6}, std::nullopt, {}, 5);
    while (free.Step()) {}
    // Without a border the first cell settled decides the whole grid, since both labels meet only
    // themselves. The weights make that grass, tile 0, about 100 times in 101, and the fixed seed
    // keeps the outcome the same.
    EXPECT_EQ(free.variants()[size_t(free.VariantAt({0, 0, 0}))].tile, 0) << "the weights win without a border";
}

TEST(TileSolverRules, RotatableTilesTurnToFit) {
    // A room with one door on +z: two rooms in a row must face their doors to each other.
    TileDef room = Tile("room", "wall");
    room.faces[size_t(TileFace::PosZ)] = "door";
    room.rotatable = true;
    TileDef noDoor = Tile("blank", "wall");
    noDoor.weight = 0;
    // The rock outside shows "wall" on its faces, so a door can't open outwards. With two cells in
    // a row, the only faces left for the doors are the two that touch.
    TileSolver s({room, noDoor}, {2, 1, 1}, Tile("rock", "wall"), {}, 3);
    ASSERT_EQ(s.variants().size(), 4u) << "four turns; the weightless tile is never a choice";
    while (s.Step()) {}
    ASSERT_TRUE(s.done());
    // One quarter turn brings +z to +x; three bring it to -x.
    EXPECT_EQ(s.variants()[size_t(s.VariantAt({0, 0, 0}))].quarterTurns, 1);
    EXPECT_EQ(s.variants()[size_t(s.VariantAt({1, 0, 0}))].quarterTurns, 3);
}

TEST(TileSolverRules, TheSameSeedGivesTheSameLayout) {
    auto layout = [](uint64_t seed) {
        TileSolver s(Coast(), {8, 2, 8}, std::nullopt, {}, seed);
        // Collects the variants in the order the steps settle them, so two runs are equal only if
        // they also made their choices in the same order.
        std::vector<int> out;
        while (auto p = s.Step()) out.push_back(p->variant);
        return out;
    };
    EXPECT_EQ(layout(42), layout(42));
    EXPECT_NE(layout(42), layout(43));
}

struct GeneratorFixture : ::testing::Test {
    Runtime rt;
    GameObject* holder = nullptr;
    TileGenerator* gen = nullptr;
    void SetUp() override {
        // Swallows the expected warnings. Capturing is a separate switch, so the tests can still
        // search the log.
        rt.log().SetSink([](LogLevel, std::string_view) {});
        rt.log().StartCapture();
        // The object built is named after its template path, which lets a test tell from the name
        // which tile it came from.
        for (const char* path : {"Tiles/Grass", "Tiles/Water", "Tiles/Sand", "Tiles/Crate"})
            rt.templates().Register(path, [path](Scene& s) -> GameObject& { return s.CreateObject(path); });
        holder = &rt.scene().CreateObject("Generator");
        gen = &holder->AddComponent<TileGenerator>();
        gen->tiles = Coast();
        gen->size = {10, 1, 10};
        gen->tileSize = {2, 1, 3};
        gen->seed = 7;
    }
    int Built() const { return static_cast<int>(gen->createdObjects().size()); }
};

TEST_F(GeneratorFixture, AGenerationCompletesOverSeveralFramesBuildingTilesAsItGoes) {
    gen->tilesPerFrame = 16;
    int completions = 0;
    gen->onComplete = [&](TileGenerator&) { ++completions; };
    gen->StartGenerate();
    EXPECT_TRUE(gen->isGenerating());
    // StartGenerate only sets the work up; the first tiles appear with the next frame.
    EXPECT_EQ(Built(), 0);
    rt.Frame(kDt);
    EXPECT_EQ(Built(), 16);
    EXPECT_NEAR(gen->progress(), 0.16f, 1e-6f);
    int frames = 1;
    while (gen->isGenerating() && frames < 100) {
        rt.Frame(kDt);
        ++frames;
    }
    // Six frames build 96 tiles and the seventh the last 4. The count starts at 1 for the frame
    // run before the loop.
    EXPECT_EQ(frames, 7) << "100 cells at 16 per frame";
    EXPECT_TRUE(gen->isComplete());
    EXPECT_EQ(Built(), 100);
    EXPECT_EQ(completions, 1);
    rt.Run(3, kDt);
    EXPECT_EQ(completions, 1);
}

TEST_F(GeneratorFixture, TilesStandAtTheirCellsAroundTheGeneratorsPoseWhenItStarted) {
    holder->transform().localPosition = {100, 0, 50};
    holder->transform().localRotation = Quat::Euler(0, 90, 0);
    // Ten tiles per frame keep the generation going for several frames, so the move below happens
    // while most of the grid is still to come.
    gen->tilesPerFrame = 10;
    gen->StartGenerate();
    // Moving the generator mid-way (to place the next stretch) leaves this one alone.
    rt.Frame(kDt);
    holder->transform().localPosition = {0, 0, 0};
    while (gen->isGenerating()) rt.Frame(kDt);

    GameObject* corner = gen->ObjectAt({0, 0, 0});
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->name, gen->TileAt({0, 0, 0})->path) << "the cell's own tile";
    // Cell (0, 0, 0) centre: (-9, 0, -13.5) locally; the quarter turn takes (x, z) to (z, -x).
    Vec3 p = corner->transform().position();
    // The centre is half a cell in from the edge of a centred grid: (0.5 - 5) * 2 = -9 on x and
    // (0.5 - 5) * 3 = -13.5 on z. Turned, this is (-13.5, 9), and adding the starting position
    // (100, 50) gives (86.5, 59).
    EXPECT_NEAR(p.x, 100 - 13.5f, 1e-3f);
    EXPECT_NEAR(p.y, 0, 1e-3f);
    EXPECT_NEAR(p.z, 50 + 9, 1e-3f);
    // Tiles are built as roots, so moving the generator later does not carry them along.
    EXPECT_EQ(corner->transform().parent(), nullptr);
    // 10 cells of 3 along z. Depth and bounds are in the generator's own axes, so the quarter turn
    // does not swap 20 and 30.
    EXPECT_FLOAT_EQ(gen->depth(), 30.0f);
    EXPECT_EQ(gen->bounds(), Vec3(20, 1, 30));
}

TEST_F(GeneratorFixture, ClearDestroysEverythingBuiltAndGenerationsAccumulateUntilThen) {
    gen->size = {3, 1, 3};
    gen->Generate();
    EXPECT_TRUE(gen->isComplete());
    gen->Generate();
    // 3 x 3 cells built twice. Only Clear empties the list.
    EXPECT_EQ(Built(), 18) << "a new generation keeps the old tiles";
    gen->Clear();
    EXPECT_FALSE(gen->isComplete());
    EXPECT_EQ(gen->TileAt({0, 0, 0}), nullptr);
    // The objects are counted after a frame has passed, which gives the destruction time to take
    // effect.
    rt.Frame(kDt);
    EXPECT_EQ(Built(), 0);
    EXPECT_EQ(rt.scene().FindGameObjectsWithTag("Untagged").size(), 1u) << "only the generator is left";
}

TEST_F(GeneratorFixture, EmptyTilesAndMissingTemplatesBuildNothing) {
    gen->size = {4, 1, 4};
    gen->tiles = {Tile("air", "*", 1, ""), Tile("ghost", "*", 1, "Tiles/Nowhere"), Tile("never", "*", 0, "Tiles/Crate")};
    gen->Generate();
    EXPECT_TRUE(gen->isComplete());
    EXPECT_EQ(Built(), 0);
    int ghosts = 0, lines = 0;
    for (int z = 0; z < 4; ++z)
        for (int x = 0; x < 4; ++x) ghosts += gen->TileAt({x, 0, z})->name == "ghost";
    for (auto& e : rt.log().captured()) lines += e.text.find("'Tiles/Nowhere'") != std::string::npos;
    // There must be several ghost cells, or finding a single log line for them would prove
    // nothing.
    EXPECT_GT(ghosts, 1);
    EXPECT_EQ(lines, 1) << "one line for the missing template, not one per cell";

    gen->tiles = {Tile("never", "*", 0, "Tiles/Crate")};
    // With no tile left to choose from, the generation still ends as complete and warns, so code
    // waiting for it does not hang.
    gen->Generate();
    EXPECT_TRUE(gen->isComplete());
    EXPECT_TRUE(rt.log().Contains("no tile with a positive weight", LogLevel::Warning));
}

TEST_F(GeneratorFixture, RulesThatCannotBeMetEndInHolesNotAHang) {
    // Red and blue match nothing but themselves and the sky is green: no layout exists.
    gen->size = {3, 1, 3};
    gen->tiles = {Tile("red", "red", 1, "Tiles/Crate"), Tile("blue", "blue", 1, "Tiles/Crate")};
    // The grid is one cell high, so even the middle cell has sky above and below it, and neither
    // red nor blue can meet green.
    gen->skyBox = Tile("sky", "green");
    gen->maxAttempts = 2;
    gen->Generate();
    EXPECT_TRUE(gen->isComplete());
    EXPECT_EQ(gen->holes(), 9) << "every cell touches the sky";
    EXPECT_TRUE(rt.log().Contains("no layout found in 2 attempts", LogLevel::Warning));
    rt.Frame(kDt);
    EXPECT_EQ(Built(), 0);

    // A set that fits builds every cell: holes do not outlive their generation.
    gen->tiles = {Tile("green", "green", 1, "Tiles/Grass")};
    gen->tiles[0].faces = {"green", "green", "*", "*", "green", "green"};
    // Clears before generating, so that the 9 objects counted below can only come from this set of
    // tiles.
    gen->Clear();
    gen->Generate();
    EXPECT_EQ(gen->holes(), 0);
    EXPECT_EQ(Built(), 9);
}

TEST_F(GeneratorFixture, MultiplePassesShareTheGridAndLaterOnesSitOnEarlierTiles) {
    holder->transform().localPosition = {0, 0, 0};
    auto& decor = holder->AddComponent<TileGenerator>();
    TileDef crate = Tile("crate", "*", 1, "Tiles/Crate");
    // Lets the crate stand only in cells where the pass below put a tile named "sand". In the
    // other cells the weightless choice would leave a hole, so "nothing" is there to fill them
    // without building an object.
    crate.onlyOn = {"sand"};
    decor.tiles = {crate, Tile("nothing", "*", 1, "")};
    decor.size = {1, 1, 1};  // taken from the first pass
    auto& multi = holder->AddComponent<MultipassTileGenerator>();
    gen->tilesPerFrame = 30;
    multi.StartGenerate();
    int frames = 0;
    while (multi.isGenerating() && frames < 100) {
        rt.Frame(kDt);
        ++frames;
    }
    // Seven frames fit one budget running across both passes: the fourth frame places the last 10
    // tiles of the first pass and 20 of the second, leaving 80 for three more.
    EXPECT_EQ(frames, 7) << "200 cells at 30 per frame";
    ASSERT_TRUE(multi.isComplete());
    // The size of 1 x 1 x 1 given to decor was replaced by that of the first pass, so a cell means
    // the same place in both.
    EXPECT_EQ(decor.size, gen->size);
    int crates = 0;
    for (int z = 0; z < 10; ++z)
        for (int x = 0; x < 10; ++x) {
            const TileDef* top = decor.TileAt({x, 0, z});
            ASSERT_NE(top, nullptr);
            if (top->name != "crate") continue;
            ++crates;
            EXPECT_EQ(gen->TileAt({x, 0, z})->name, "sand") << x << "," << z;
            EXPECT_EQ(decor.ObjectAt({x, 0, z})->transform().position(), gen->ObjectAt({x, 0, z})->transform().position());
        }
    // The checks in the loop apply to crates alone and would pass unnoticed if the layout held
    // none.
    EXPECT_GT(crates, 0);

    multi.Clear();
    rt.Frame(kDt);
    EXPECT_TRUE(gen->createdObjects().empty());
    EXPECT_TRUE(decor.createdObjects().empty());
}

}  // namespace
}  // namespace sc
