#pragma once
// Tiles and the rules that place them. A tile is a template (by resource path) with a
// weight and a label on each of its six faces; two tiles may sit side by side when the
// faces that touch carry the same label, or either carries "*". A tile may also be used
// turned about +y in quarter turns.
#include <array>
#include <string>
#include <vector>

namespace sc {

/// Face order of TileDef::faces.
enum class TileFace { PosX, NegX, PosY, NegY, PosZ, NegZ };

struct TileDef {
    std::string name{};
    /// The template built for the tile; empty: the tile is empty space (nothing built).
    std::string path{};
    /// Relative frequency; <= 0 never chosen.
    float weight = 1;
    /// Labels of the faces +x, -x, +y, -y, +z, -z.
    std::array<std::string, 6> faces{"*", "*", "*", "*", "*", "*"};
    /// Also used turned by 90, 180 and 270 degrees about +y (sharing the weight).
    bool rotatable = false;
    /// In a later pass of a multi-pass generation: the names of the previous pass's
    /// tiles this tile may share a cell with; empty: any. Ignored in a first pass.
    std::vector<std::string> onlyOn{};

    /// Every face with the same label.
    static std::array<std::string, 6> AllFaces(const std::string& label) {
        return {label, label, label, label, label, label};
    }
};

struct GridSize {
    int x = 10, y = 1, z = 10;
    int cells() const { return x * y * z; }
    bool operator==(const GridSize&) const = default;
};

struct CellIndex {
    int x = 0, y = 0, z = 0;
    bool operator==(const CellIndex&) const = default;
};

}  // namespace sc
