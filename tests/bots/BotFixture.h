#pragma once
// One device playing the shipped mission scene offline: the person's body spawned by the
// game itself, bots spawned beside it as the seats will spawn them (SpawnBot), all stepped
// at a fixed frame time. Long runs step coarser frames: the guards, the guns and the bots
// follow scaled time, and a mission of minutes stays affordable under the sanitizers.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bots/BotBrain.h"
#include "bots/Bots.h"
#include "bots/NavMesh.h"
#include "content/Content.h"
#include "enemies/EnemyHealth.h"
#include "frontend/StoredKeys.h"
#include "mission/Manager.h"
#include "platform/anim/Animator.h"
#include "platform/app/Runtime.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Graphic.h"
#include "player/Player.h"

namespace game::test {

class BotMission : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;
    std::unique_ptr<sc::Runtime> rt;
    std::vector<sc::GameObject*> bots;

    sc::Scene& scene() const { return rt->scene(); }
    Manager* manager() const { return scene().FindObjectOfType<Manager>(); }
    /// The person's player, as the mission controller holds it.
    Player* person() const {
        Manager* m = manager();
        return m ? dynamic_cast<Player*>(m->player.component()) : nullptr;
    }
    sc::ScriptedInput& input() const { return sc::ScriptedInput::Of(sc::Input::Of(*rt)); }
    static Player& BotPlayer(sc::GameObject& bot) { return *bot.GetComponentInChildren<Player>(true); }
    static BotBrain& Brain(sc::GameObject& bot) { return *bot.GetComponent<BotBrain>(); }

    /// The shipped game, offline, on `map`, the person spawned and its map set.
    void Open(int map, uint64_t seed = 5, const std::string& difficulty = "") {
        sc::RuntimeSettings s;
        s.seed = seed;
        s.name = "solo";
        rt = std::make_unique<sc::Runtime>(s);
        rt->log().SetMinLevel(sc::LogLevel::Error);
        content::InstallServices(*rt);
        content::RegisterGame(*rt);
        Set(rt->prefs(), keys::Offline, 1);
        Set(rt->prefs(), keys::CurrentLevelIndex, map);
        Set(rt->prefs(), keys::CurrentClass, 0);
        if (!difficulty.empty()) Set(rt->prefs(), keys::BotDifficulty, difficulty);
        rt->LoadScene(1);
        ASSERT_TRUE(StepUntil([&] { return person() && manager()->levelindex == map && !manager()->waitingForRoomIndex; },
                              10))
            << "the person spawned on map " << map;
        Step(30);
    }

    /// `count` bots beside the person, in seats 1, 2, 3.
    void AddBots(int count) {
        for (int seat = 1; seat <= count; ++seat) {
            sc::GameObject* b = SpawnBot(scene(), seat);
            ASSERT_NE(b, nullptr);
            bots.push_back(b);
        }
        Step(90);  // every body started, its gun drawn
    }

    void Step(int frames = 1, float dt = kFrame) {
        for (int i = 0; i < frames; ++i) rt->Frame(dt);
    }
    /// Steps until `done`, at most `seconds` of game time, calling `each` before every frame.
    bool StepUntil(const std::function<bool()>& done, float seconds, const std::function<void()>& each = {},
                   float dt = kFrame) {
        for (int i = 0; i < int(seconds / dt); ++i) {
            if (done()) return true;
            if (each) each();
            Step(1, dt);
        }
        return done();
    }

    /// The person walks into the start zone and stands still from then on; the vehicle
    /// takes the squad to the map.
    void StartAndRide() {
        input().SetAxis("Vertical", 1);
        ASSERT_TRUE(StepUntil([&] { return manager()->gameStart; }, 6)) << "the start zone reached";
        input().SetAxis("Vertical", 0);
        ASSERT_TRUE(StepUntil([&] { return manager()->Truck->IsInState(0, "Parked"); }, 25)) << "the vehicle parked";
        Step(30);
    }

    int LivingGuards() const {
        int n = 0;
        for (const EnemyHealth* g : scene().FindObjectsOfType<EnemyHealth>()) n += g->Dead ? 0 : 1;
        return n;
    }
    std::string FinishText() const {
        Manager* m = manager();
        return m && m->LevelFinishText ? m->LevelFinishText->text : "";
    }
};

}  // namespace game::test
