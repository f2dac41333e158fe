// Bots play a mission to its end beside a person who only stands still: they ride in with
// the squad, hunt an elimination map's guards down, take an intel map's bags, revive the
// person when it is down, and never step off the map's navigation mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <optional>

#include "common/PlayerDamage.h"
#include "common/Tags.h"
#include "mission/MapTable.h"
#include "common/Layers.h"
#include "platform/physics/PhysicsWorld.h"
#include "weapons/GunScript.h"
#include "common/GadgetTable.h"
#include "player/GadgetBelt.h"
#include "platform/scene/Transform.h"
#include "tests/bots/BotFixture.h"

namespace game::test {
namespace {

constexpr int kIntelMap = 0;
constexpr int kEliminationMap = 3;

using BotPlay = BotMission;

std::string Goals(const std::vector<sc::GameObject*>& bots) {
    std::string out;
    for (sc::GameObject* b : bots)
        out += std::to_string(static_cast<int>(b->GetComponent<BotBrain>()->goal())) + "@" +
               sc::ToString(b->transform().position()) + " ";
    return out;
}

TEST_F(BotPlay, APersonStandingStillAndThreeBotsWinAnEliminationAndAnIntelMap) {
    for (int map : {kEliminationMap, kIntelMap}) {
        SCOPED_TRACE(map == kIntelMap ? "intel" : "elimination");
        bots.clear();
        Open(map);
        AddBots(3);
        StartAndRide();
        for (sc::GameObject* b : bots)
            EXPECT_LT((b->transform().position() - person()->body().transform().position()).magnitude(), 6.0f)
                << "rode in with the squad";
        int frames = 0;
        const bool won = StepUntil([&] { return FinishText() == "Mission Complete"; }, 600, [&] {
            if (++frames % 600 == 0)
                std::cout << frames / 60 << " s: kills " << manager()->EnemiesKilled << " bags " << manager()->BagsCollected
                          << " person " << person()->health << " | " << Goals(bots) << "\n";
        });
        EXPECT_TRUE(won) << "kills " << manager()->EnemiesKilled << ", bags " << manager()->BagsCollected << ", \""
                         << FinishText() << "\"";
        if (map == kEliminationMap) {
            // Guards come in groups there: the squad's grenades and flashbangs went at them.
            float thrown = 0;
            for (sc::GameObject* b : bots) {
                const auto& belt = *BotPlayer(*b).GetComponent<GadgetBelt>();
                for (const char* key : {"Grenade_Amount", "Flashbang_Amount"})
                    thrown += 1.0f - belt.GadgetAmount(belt.Table().IndexOf(key));
            }
            EXPECT_GE(thrown, 1.0f) << "no gadget thrown";
        }
    }
}

// The person goes down on the road beside the vehicle; the bot walks up, revives it (30
// health, as every revive gives) and spends its one revive doing so.
TEST_F(BotPlay, ABotRevivesTheDownedPerson) {
    Open(kIntelMap);
    AddBots(1);
    StartAndRide();
    Player& me = *person();
    Player& bot = BotPlayer(*bots[0]);
    // Off the bed, on the road behind the vehicle: the bot has to walk round to it.
    const sc::Transform& vehicle = manager()->Truck->transform();
    me.PlaceBody(vehicle.position() - vehicle.forward() * 8.0f + sc::Vec3(0, 1.0f, 0), me.body().transform().rotation());
    Step(60);
    static_cast<PlayerDamage&>(me).TakeDamage(500);
    ASSERT_TRUE(StepUntil([&] { return me.Downed; }, 2));
    const int revives = bot.Revives;
    ASSERT_TRUE(StepUntil([&] { return !me.Downed; }, 40))
        << "the bot " << static_cast<int>(Brain(*bots[0]).goal()) << " at " << sc::ToString(bots[0]->transform().position())
        << ", the person at " << sc::ToString(me.body().transform().position());
    EXPECT_EQ(me.health, 30);
    EXPECT_EQ(me.body().tag(), tags::Player);
    EXPECT_EQ(bot.Revives, revives - 1);
    EXPECT_FALSE(manager()->GameEnd);
}

// A guard in plain sight: the bot's first shot comes after its skill's reaction time, not
// before, and not long after.
TEST_F(BotPlay, TheFirstShotWaitsForTheReactionTime) {
    for (float reaction : {0.2f, 1.2f}) {
        SCOPED_TRACE(reaction);
        bots.clear();
        Open(kEliminationMap);
        AddBots(1);
        Player& bot = BotPlayer(*bots[0]);
        MakeBot(*bots[0], BotSkill{.reactionSeconds = reaction, .spreadDegrees = 0});
        auto& physics = scene().system<sc::PhysicsWorld>();
        const auto solid = sc::LayerMask::Layer(layers::Ground);
        std::optional<sc::Vec3> spot;
        sc::Vec3 guard;
        for (const EnemyHealth* g : scene().FindObjectsOfType<EnemyHealth>()) {
            const sc::Vec3 at = g->transform().position();
            for (int k = 0; k < 16 && !spot; ++k) {
                const float a = float(k) * 22.5f * sc::Mathf::Deg2Rad;
                const sc::Vec3 dir{std::sin(a), 0, std::cos(a)};
                const sc::Vec3 chest = at + sc::Vec3(0, 1.4f, 0);
                if (physics.Raycast(chest, dir, 6.5f, solid)) continue;
                sc::RaycastHit floor;
                if (!physics.Raycast(chest + dir * 6, sc::Vec3::down(), 2.5f, solid, &floor)) continue;
                spot = floor.point;
                guard = at;
            }
            if (spot) break;
        }
        ASSERT_TRUE(spot) << "a guard with open floor before it";
        const sc::Vec3 d = guard - *spot;
        bot.PlaceBody(*spot + sc::Vec3(0, 1.0f, 0), sc::Quat::Euler(0, std::atan2(d.x, d.z) / sc::Mathf::Deg2Rad, 0));
        auto* gun = dynamic_cast<GunScript*>(bot.currentGunScript.component());
        ASSERT_NE(gun, nullptr);
        const float full = gun->currentammo;
        const double placed = rt->time().time();
        ASSERT_TRUE(StepUntil([&] { return gun->currentammo < full; }, 5)) << "the bot never fired";
        const double first = rt->time().time() - placed;
        EXPECT_GE(first, reaction);
        EXPECT_LT(first, reaction + 1.0);
    }
}

// Over a whole mission on every map the bots keep to the navigation mesh: from when they
// step off the vehicle to the finish (or a long while), every bot stands over it (a vault
// or a fall may lift it a little off the surface, never out beside it). One test per map,
// so that the maps run side by side.
class BotsOnEveryMap : public BotMission, public ::testing::WithParamInterface<int> {};

TEST_P(BotsOnEveryMap, NeverLeaveTheNavigationMesh) {
    constexpr float kCoarse = 1.0f / 24.0f;
    Open(GetParam());
    AddBots(3);
    StartAndRide();
    const NavMesh* mesh = NavMeshes::Of(*rt).For(scene(), *NavMeshes::ActiveMap(scene()));
    ASSERT_NE(mesh, nullptr);
    std::vector<bool> off(bots.size(), false);  // stepped off the vehicle
    int frame = 0, checks = 0;
    StepUntil([&] { return manager()->GameEnd; }, 150, [&] {
        if (++frame % 12) return;
        for (size_t k = 0; k < bots.size(); ++k) {
            const sc::Vec3 at = bots[k]->transform().position();
            const bool onMesh = mesh->OnMesh(at, 0.6f, 3.0f);
            if (!off[k]) {
                off[k] = onMesh && Brain(*bots[k]).goal() != BotBrain::Goal::Ride;
                continue;
            }
            ++checks;
            EXPECT_TRUE(onMesh) << bots[k]->name << " at " << sc::ToString(at) << " after " << frame / 24
                                << " s, doing " << static_cast<int>(Brain(*bots[k]).goal());
        }
    }, kCoarse);
    EXPECT_GT(checks, 0) << "the bots came off the vehicle";
}

INSTANTIATE_TEST_SUITE_P(Maps, BotsOnEveryMap, ::testing::Range(0, kMapCount));

}  // namespace
}  // namespace game::test
