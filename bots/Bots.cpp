/*
 * Turns a player body into a bot's and back by changing what feeds its input. A bot's body owns an
 * Input with one scripted source, and the brain holds a plain pointer to that source, so the two
 * must be set and cleared together. SpawnBot creates the body, over the network in a room or
 * locally outside one, and hands it to MakeBot with the stored skill. ReleaseBot takes the input
 * away again but leaves the brain component on the body, switched off.
 */
#include "bots/Bots.h"

#include <memory>
#include <string>

#include "bots/BotBrain.h"
#include "bots/BotData.h"
#include "common/BodyInput.h"
#include "common/BotBody.h"
#include "common/MissionAccess.h"
#include "frontend/StoredKeys.h"
#include "platform/app/Runtime.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/net/NetClient.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"
#include "player/Player.h"
#include "player/PlayerGFX.h"

namespace game {
namespace {

constexpr const char* kPlayerTemplate = "Player";  // the shipped body, as the seats spawn it

// The body's parts follow whoever now plays it.
void Reseat(sc::GameObject& body) {
    if (auto* gfx = body.GetComponent<PlayerGFX>()) gfx->ShowFaces();
    // The search includes inactive children, but a Player that is inactive in the hierarchy is not
    // told of the change.
    if (auto* p = body.GetComponentInChildren<Player>(true); p && p->gameObject().activeInHierarchy())
        p->SeatChanged();
}

}  // namespace

void MakeBot(sc::GameObject& body, const BotSkill& skill) {
    sc::Runtime& rt = body.scene().runtime();
    auto* input = body.GetComponent<BodyInput>();
    if (!input) input = &body.AddComponent<BodyInput>();
    auto* brain = body.GetComponent<BotBrain>();
    if (!brain) brain = &body.AddComponent<BotBrain>();
    // On a second call the input and its source are kept, so the brain's pointer stays valid and
    // only the skill changes.
    if (!input->own) {
        input->own = std::make_unique<sc::Input>(rt);
        brain->source = &static_cast<sc::ScriptedInput&>(input->own->AddSource(std::make_unique<sc::ScriptedInput>()));
    }
    brain->skill = skill;
    brain->SetEnabled(true);
    // Comes last, so the body's parts find the input and the brain already in place.
    Reseat(body);
}

void ReleaseBot(sc::GameObject& body) {
    if (auto* brain = body.GetComponent<BotBrain>()) {
        // Cleared before the input is reset below, which destroys the source this points to.
        brain->source = nullptr;
        brain->SetEnabled(false);
    }
    if (auto* input = body.GetComponent<BodyInput>()) input->own.reset();
    Reseat(body);
    // The person who takes the seat gets the class's loadout, as at a spawn.
    Player* p = body.GetComponentInChildren<Player>();
    if (!p || !PersonHere(body)) return;
    if (auto* mission = body.scene().FindObjectOfType<MissionAccess>()) mission->PlayerStarted(*p);
}

bool IsBot(const sc::GameObject& body) {
    const auto* brain = body.GetComponent<BotBrain>();
    // A released body still has its brain component, so finding one is not enough: it must be
    // enabled too.
    return brain && brain->enabled() && BotDriven(body);
}

BotSkill StoredBotSkill(sc::Runtime& runtime) {
    const std::string level = Get(runtime.prefs(), keys::BotDifficulty);
    const BotSettings& s = *BotSettingsOf(runtime);
    for (int i = 0; i < 3; ++i)
        if (level == kDifficultyNames[i]) return s.Skill(static_cast<BotDifficulty>(i));
    // An empty value means no level is stored and gives normal without a warning; an unknown word
    // gives normal with one.
    if (!level.empty())
        runtime.log().Warning("Bots: stored \"BotDifficulty\" \"" + level +
                              "\" is not easy, normal or hard; bots play normal");
    return s.Skill(BotDifficulty::Normal);
}

sc::GameObject* SpawnBot(sc::Scene& scene, int seat) {
    sc::Vec3 at;
    for (LocalPlayer* person : sc::Registry<LocalPlayer>::Of(scene).items()) {
        if (auto* p = dynamic_cast<Player*>(person)) {
            // Seats 1, 2 and 3 stand 1.2, 2.4 and 3.6 m from the person along world x, so the
            // bodies do not start inside each other.
            at = p->body().transform().position() + sc::Vec3(1.2f * static_cast<float>(seat), 0, 0);
            break;
        }
    }
    return SpawnBot(scene, seat, at);
}

sc::GameObject* SpawnBot(sc::Scene& scene, int seat, sc::Vec3 at) {
    sc::Runtime& rt = scene.runtime();
    auto* net = rt.GetService<sc::NetClient>();
    sc::GameObject* body = nullptr;
    if (net && net->InRoom()) {
        if (!net->IsHost()) {
            rt.log().Warning("Bots: only the host spawns bots; seat " + std::to_string(seat) + " stays empty");
            return nullptr;
        }
        // The room's object, not the host's: it stays when the host leaves, and the next host drives it.
        body = net->NetSpawnRoomObject(kPlayerTemplate, at, sc::Quat::identity());
    } else if (rt.templates().Has(kPlayerTemplate)) {
        body = scene.Instantiate(kPlayerTemplate, at, sc::Quat::identity());
    }
    // A network spawn that returned nothing and a missing template both end here.
    if (!body) {
        rt.log().Error("Bots: no \"Player\" template to spawn seat " + std::to_string(seat) + " from");
        return nullptr;
    }
    if (auto* gfx = body->GetComponent<PlayerGFX>()) gfx->botName = "BOT " + std::to_string(seat);
    MakeBot(*body, StoredBotSkill(rt));
    return body;
}

}  // namespace game
