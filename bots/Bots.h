#pragma once
// Bots: team-mates without a person. A bot plays an ordinary player body spawned from the
// shipped player template; its brain sees the world through that body's senses and feeds
// the body's own input (common/BodyInput.h), so every rule of movement, combat, health and
// gadgets applies to it unchanged. Bots run on the host: their bodies are the host's
// objects, and after a hand-over the new host takes them over.
#include "platform/core/Math.h"

namespace sc {
class GameObject;
class Runtime;
class Scene;
}

namespace game {

/// How well a bot plays (the settings screen's difficulty).
struct BotSkill {
    /// From a target coming into sight to the first shot at it.
    float reactionSeconds = 0.45f;
    /// Aim error, degrees (one standard deviation).
    float spreadDegrees = 2.5f;
};

/// Makes a spawned player body a bot's: gives it an input of its own and the brain that
/// feeds it. Host only; calling it again on a bot's body changes its skill.
void MakeBot(sc::GameObject& playerBody, const BotSkill& skill);
/// The body goes back to the device's input and its brain stops (a person takes the seat).
void ReleaseBot(sc::GameObject& playerBody);
bool IsBot(const sc::GameObject& playerBody);

/// The skill of the stored difficulty ("BotDifficulty": easy, normal, hard), from bots.json.
BotSkill StoredBotSkill(sc::Runtime& runtime);
/// Spawns the shipped player template as the host's networked object (a local copy outside
/// a room) for seat `seat` (1 to 3: the name tag "BOT <seat>"), beside the person here, or
/// at `at`, and makes it a bot of the stored difficulty. Null (logged) when this peer is
/// in a room but not its host, or the template is missing.
sc::GameObject* SpawnBot(sc::Scene& scene, int seat);
sc::GameObject* SpawnBot(sc::Scene& scene, int seat, sc::Vec3 at);

}  // namespace game
