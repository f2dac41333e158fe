#pragma once
// Tags of objects and colliders, named once; no other file spells them.
namespace game::tags {

inline constexpr const char* Player = "Player";                 // an up player's body
inline constexpr const char* DownedPlayer = "DownedPlayer";     // a downed player's body
inline constexpr const char* Enemy = "enemy";                   // guard bodies
inline constexpr const char* EnemyCollider = "EnemyCollider";   // a guard's body hit collider
inline constexpr const char* EnemyHeadCollider = "EnemyHeadCollider";
inline constexpr const char* EnemyDeathCollider = "EnemyDeathCollider";  // a dead guard's ragdoll parts
inline constexpr const char* EnemyCam = "EnemyCam";
inline constexpr const char* Mine = "Mine";
inline constexpr const char* Minicam = "Minicam";
inline constexpr const char* Wall = "Wall";
inline constexpr const char* Glass = "Glass";
inline constexpr const char* Fragments = "Fragments";
inline constexpr const char* LampTrap = "LampTrap";
inline constexpr const char* RiotShield = "RiotShield";
inline constexpr const char* Flashbang = "Flashbang";  // a thrown flashbang: the player's flash sensor lists it
inline constexpr const char* MainCamera = "MainCamera";
// HUD objects found by tag.
inline constexpr const char* CanvasHp = "canvas_hp";
inline constexpr const char* CanvasAnim = "canvas_anim";
inline constexpr const char* CanvasMag = "canvas_mag";
inline constexpr const char* CanvasCrosshair = "canvas_crosshair";
inline constexpr const char* CanvasScope = "canvas_scope";

}  // namespace game::tags
