// The yard beside the vehicle bay: decoration laid out by the tiled-layout generator at
// start, the same on every peer (a fixed seed), local to each (nothing networked).
#include "content/Builders.h"
#include "content/Content.h"
#include "platform/app/Runtime.h"
#include "platform/scene/Scene.h"
#include "platform/tiles/TileGenerator.h"
#include "scenery/Scenery.h"

namespace game::content {

namespace {

// Used for both the slab size and the generator's cell size, so that neighbouring slabs meet
// without gaps.
constexpr sc::Vec3 kTile{4, 1, 4};

// The slab is a child so that its scale does not stretch what else is put on the tile. It spans y
// from -0.5 to -0.4, the bottom of a tile one unit high around its origin.
sc::GameObject& Slab(sc::Scene& scene, const char* name, sc::Color color) {
    sc::GameObject& tile = scene.CreateObject(name);
    sc::GameObject& slab = scene.CreateObject("Slab", &tile.transform());
    slab.transform().localPosition = {0, -0.45f, 0};
    slab.transform().localScale = {kTile.x, 0.1f, kTile.z};
    Shape(slab, sc::PrimitiveType::Cube, color);
    return tile;
}

}  // namespace

// The names must match the paths in BuildYard.
void RegisterYardTemplates(sc::Runtime& runtime) {
    sc::Templates& t = runtime.templates();
    t.Register("Scenery/Gravel", [](sc::Scene& s) -> sc::GameObject& { return Slab(s, "Gravel", {0.42f, 0.41f, 0.38f}); });
    t.Register("Scenery/Grass", [](sc::Scene& s) -> sc::GameObject& { return Slab(s, "Grass", {0.25f, 0.42f, 0.2f}); });
    t.Register("Scenery/Crates", [](sc::Scene& s) -> sc::GameObject& {
        sc::GameObject& tile = Slab(s, "Crates", {0.42f, 0.41f, 0.38f});
        // The third crate is stacked: the first spans y -0.3 to 0.7 and the third 0.7 to 1.7.
        const sc::Vec3 crates[] = {{-0.8f, 0.2f, -0.6f}, {0.7f, 0.2f, 0.5f}, {-0.6f, 1.2f, -0.5f}};
        for (const sc::Vec3& at : crates) {
            sc::GameObject& c = s.CreateObject("Crate", &tile.transform());
            c.transform().localPosition = at;
            c.transform().localScale = {1.2f, 1.0f, 1.2f};
            Shape(c, sc::PrimitiveType::Cube, {0.5f, 0.36f, 0.2f});
        }
        return tile;
    });
}

// Only configures the generator; the tiles are laid later, through GenerateOnStart.
void BuildYard(sc::Scene& scene, sc::Vec3 origin) {
    sc::GameObject& yard = scene.CreateObject("Yard");
    yard.transform().localPosition = origin;
    auto& gen = yard.AddComponent<sc::TileGenerator>();
    // Six by six cells of 4 units make a yard 24 units on a side, one layer high.
    gen.size = {6, 1, 6};
    gen.tileSize = kTile;
    gen.seed = 12;  // every peer lays the same yard
    // Grass keeps to grass and gravel; crates stand on gravel only.
    sc::TileDef gravel{.name = "Gravel", .path = "Scenery/Gravel", .weight = 3,
                       .faces = {"g", "g", "*", "*", "g", "g"}};
    sc::TileDef grass{.name = "Grass", .path = "Scenery/Grass", .weight = 2, .faces = sc::TileDef::AllFaces("*")};
    sc::TileDef crates{.name = "Crates", .path = "Scenery/Crates", .weight = 1,
                       .faces = {"g", "g", "*", "*", "g", "g"}, .rotatable = true};
    grass.faces = {"*", "*", "*", "*", "*", "*"};
    // The definitions are copied here, so any change to them has to come before this line.
    gen.tiles = {gravel, grass, crates};
    yard.AddComponent<GenerateOnStart>();
}

}  // namespace game::content
