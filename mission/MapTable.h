/*
 * Fixes nine missions at compile time, one constant row per map index. An index has to pass
 * ValidMapIndex before it is used on kMapTable, since the array does no bounds check of its own.
 */
#pragma once
// What the map index alone fixes: objective, target, vehicle and sky.

namespace game {

enum class Objective { Intel, Elimination };
enum class Vehicle { Truck, Helicopter };
enum class Sky { SceneDefault, Sunset, Night };

struct MapInfo {
    Objective objective;
    int target;  // bags or kills
    Vehicle vehicle;
    Sky sky;
};

inline constexpr int kMapCount = 9;

// Row order is the map index: index 6 gives 25 kills at night, index 7 gives 30 with the
// helicopter. A row left out would still compile, as Intel with target 0.
inline constexpr MapInfo kMapTable[kMapCount] = {
    {Objective::Intel, 5, Vehicle::Truck, Sky::SceneDefault},
    {Objective::Elimination, 20, Vehicle::Truck, Sky::Sunset},
    {Objective::Intel, 5, Vehicle::Truck, Sky::SceneDefault},
    {Objective::Elimination, 20, Vehicle::Truck, Sky::SceneDefault},
    {Objective::Elimination, 20, Vehicle::Truck, Sky::SceneDefault},
    {Objective::Intel, 5, Vehicle::Truck, Sky::SceneDefault},
    {Objective::Elimination, 25, Vehicle::Truck, Sky::Night},
    {Objective::Elimination, 30, Vehicle::Helicopter, Sky::SceneDefault},
    {Objective::Intel, 5, Vehicle::Truck, Sky::SceneDefault},
};

inline bool ValidMapIndex(int i) { return i >= 0 && i < kMapCount; }

}  // namespace game
