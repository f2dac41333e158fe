// What flashbangs and flash traps do to the local player: the shipped player template
// under the mission HUD, offline on one device.
#include <gtest/gtest.h>

#include <optional>

#include "common/Flashable.h"
#include "common/Tags.h"
#include "content/HudOverlay.h"
#include "content/WeaponTemplates.h"
#include "gadgets/Mine.h"
#include "platform/anim/Animator.h"
#include "platform/ui/UiBuild.h"
#include "tests/player/MovementFixture.h"
#include "weapons/DestroyIn.h"

namespace game::test {
namespace {

using sc::Vec3;

// Stands in for a guard: counts the flashes that reach it.
class FakeGuard : public sc::Component, public Flashable {
    SC_COMPONENT(FakeGuard)
public:
    int flashes = 0;
    void GetFlashed(float) override { ++flashes; }
};

class PlayerFlash : public PlayerWorld {
protected:
    sc::Animator* hud = nullptr;

    void SetUp() override {
        PlayerWorld::SetUp();
        content::RegisterWeaponTemplates(rt);
        content::RegisterGadgetTemplates(rt);
        Floor();
        sc::GameObject& canvas = sc::CreateCanvas(scene(), "HUD");
        content::BuildPlayerHud(scene(), canvas);
        hud = scene().FindWithTag(tags::CanvasAnim)->GetComponent<sc::Animator>();
        Spawn();  // at (0, 1, 0), facing +z
        Run(0.2f);
    }
    bool Flashed() const { return hud->GetBool("Flashed"); }
    int Effects(const std::string& name) {
        int n = 0;
        for (DestroyIn* e : scene().FindObjectsOfType<DestroyIn>()) n += e->gameObject().name == name;
        return n;
    }
};

TEST_F(PlayerFlash, AFlashbangBlindsThePlayerOnlyInViewInReachAndInClearLine) {
    struct Block {
        Vec3 top, size;
    };
    struct Case {
        const char* what;
        Vec3 bang;
        std::optional<Block> wall;
        bool flashed;
    };
    const Case cases[] = {
        {"in view 4 m ahead", {0, 0.06f, 4}, std::nullopt, true},
        {"behind a wall", {0, 0.06f, 4}, Block{{0, 3, 2}, {4, 3, 0.3f}}, false},
        {"over a low box: the player's line starts above the bang", {0, 0.06f, 4}, Block{{0, 0.5f, 2}, {4, 0.5f, 0.3f}},
         true},
        {"behind the player", {0, 0.06f, -4}, std::nullopt, false},
        {"beyond its radius", {0, 0.06f, 11}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh player each time: the flash sensor keeps a removed bang listed.
        scene().Destroy(*body);
        rt.Frame(kDt);
        hud->SetBool("Flashed", false);
        Spawn();
        Run(0.2f);
        sc::GameObject* wall = c.wall ? &Box("Wall", c.wall->top, c.wall->size) : nullptr;
        ASSERT_NE(scene().Instantiate("Gadgets/Flashbang", c.bang, {}), nullptr);
        Run(1.4f);
        EXPECT_FALSE(Flashed()) << "not before its fuse";
        Run(0.3f);
        EXPECT_EQ(Flashed(), c.flashed);
        EXPECT_EQ(Effects("FlashParticle"), 1);
        if (wall) scene().Destroy(*wall);
        Run(1.0f);  // the bang and its effect gone
    }
}

TEST_F(PlayerFlash, ALowBoxShieldsAGuardFromAFlashbangButNotThePlayer) {
    // The guard's line runs from the bang to 0.5 m above the guard, the player's from 0.5 m
    // above the bang to the player.
    Box("LowBox", {0, 0.5f, 2}, {8, 0.5f, 0.3f});
    Box("LowBoxSide", {-1.5f, 0.5f, 4}, {0.3f, 0.5f, 3});
    sc::GameObject& g = scene().CreateObject("Guard");
    g.transform().localPosition = {-3, 0, 4};
    g.AddComponent<sc::BoxCollider>().size = {0.4f, 0.4f, 0.4f};
    FakeGuard& guard = g.AddComponent<FakeGuard>();
    ASSERT_NE(scene().Instantiate("Gadgets/Flashbang", Vec3{0, 0.06f, 4}, {}), nullptr);
    Run(1.7f);
    EXPECT_TRUE(Flashed());
    EXPECT_EQ(guard.flashes, 0);
}

TEST_F(PlayerFlash, AFlashTrapBlindsThePlayerFacingAwayWithoutDamageOrBlast) {
    const int health = player->health;
    sc::GameObject* m = scene().Instantiate("Spawnables/FlashMine", {0, 0.5f, -3}, {});
    ASSERT_NE(m, nullptr);
    Run(0.1f);
    m->GetComponent<Mine>()->Explode();
    Run(0.1f);
    EXPECT_TRUE(Flashed());
    EXPECT_EQ(player->health, health);
    EXPECT_EQ(Effects("FlashParticle"), 1);
    EXPECT_EQ(Effects("Explosion"), 0);
    Run(2.0f);
    EXPECT_FALSE(Flashed()) << "blinded for 2 s";
}

}  // namespace
}  // namespace game::test
