// Bots play a mission to its end beside a person who only stands still: they ride in with
// the squad, hunt an elimination map's guards down, take an intel map's bags, revive the
// person when it is down, and never step off the map's navigation mesh.
#include <gtest/gtest.h>

#include <iostream>

#include "common/PlayerDamage.h"
#include "common/Tags.h"
#include "mission/MapTable.h"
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
    }
}

}  // namespace
}  // namespace game::test
