#pragma once
// Build indices of the game's two scenes, named once.
namespace game::scenes {

inline constexpr int Menu = 0;     // MenuScene
inline constexpr int Mission = 1;  // MissionScene: the lobby, both vehicles, all nine maps

}  // namespace game::scenes
