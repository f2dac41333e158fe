// Barbed wire on a real player body: stepping into its volume slows the player, stepping
// out or the wire's removal lets go.
#include <gtest/gtest.h>

#include "../player/MovementFixture.h"
#include "content/WeaponTemplates.h"
#include "weapons/BarbedWire.h"

namespace game::test {
namespace {

class BarbedWireTest : public PlayerWorld {
protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        content::RegisterWeaponTemplates(rt);
        Floor();
        Spawn({0, 1, 0});
        wire = scene().Instantiate("Spawnables/BarbedWire", {6, 0, 0});
        ASSERT_NE(wire, nullptr);
        Run(0.2f);
    }
    void MoveTo(sc::Vec3 at) {
        Body().Teleport(at, Body().rotation());
        Run(0.1f);
    }
    sc::GameObject* wire = nullptr;
};

TEST_F(BarbedWireTest, APlayerInsideIsSlowedUntilItLeavesOrTheWireGoes) {
    EXPECT_FALSE(player->Slowed);
    MoveTo({6, 1, 0});
    EXPECT_TRUE(player->Slowed);
    MoveTo({0, 1, 0});
    EXPECT_FALSE(player->Slowed);

    MoveTo({6, 1, 0});
    ASSERT_TRUE(player->Slowed);
    wire->GetComponent<BarbedWire>()->Disable();  // a grenade blast
    Run(0.1f);
    EXPECT_EQ(scene().Find("BarbedWire"), nullptr);
    EXPECT_FALSE(player->Slowed) << "a removed wire sends no exit, but lets go";
}

}  // namespace
}  // namespace game::test
