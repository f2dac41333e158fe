// What a peer may do to the guards with the calls anyone may send: a raw peer on the hub
// (a modified client) against a host and a client with the shipped guard and player
// templates. Damage and flashes count only from a sender whose player body is up, and only
// within what a gun or a device could deal; guard copies come from the host alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "content/Builders.h"
#include "content/Content.h"
#include "content/WeaponTemplates.h"
#include "enemies/EnemyAI.h"
#include "enemies/EnemyHealth.h"
#include "enemies/RawPeer.h"
#include "gadgets/BreachCharge.h"
#include "gadgets/Flashbang.h"
#include "mission/MissionFixture.h"
#include "weapons/GunScript.h"

namespace game::test {
namespace {

constexpr float kHeadshot = 5;  // GunScript's factor for a hit on "EnemyHeadCollider"
constexpr float kHuge = 3e38f;

class RemoteCalls : public Peers {
protected:
    Device* host = nullptr;
    Device* client = nullptr;
    EnemyHealth* guard = nullptr;  // the host's copy
    uint32_t guardId = 0;

    Device& Ready(uint64_t seed) {
        Device& d = AddDevice(seed);
        content::RegisterEnemyTemplates(*d.rt);
        content::RegisterWeaponTemplates(*d.rt);
        content::RegisterGadgetTemplates(*d.rt);
        content::RegisterPlayerTemplate(*d.rt);
        auto batch = d.scene().BeginBatch();
        content::SolidBox(d.scene(), nullptr, "Floor", {0, -0.5f, 200}, {80, 1, 80}, {}, layers::Ground, "Floor",
                          sc::Color::white());
        return d;
    }
    /// Host and client in one room, each with its own body far from the guard.
    void SetUp() override {
        host = &Ready(1);
        client = &Ready(2);
        Join(*host);
        Join(*client);
        for (Device* d : {host, client}) {
            d->rt->log().StartCapture();
            d->net->NetSpawn(content::kPlayerTemplate, {d == host ? -30.0f : 30.0f, 0.5f, 230}, sc::Quat::identity());
        }
        sc::GameObject* g = host->net->NetSpawnRoomObject("Spawnables/Enemy", {0, 0, 200}, sc::Quat::identity(), 0);
        ASSERT_NE(g, nullptr);
        guard = g->GetComponent<EnemyHealth>();
        guardId = guard->pv->viewId();
        Step(5);
    }
    EnemyHealth* On(Device& d) const {
        sc::NetView* v = d.net->FindView(guardId);
        return v ? v->GetComponent<EnemyHealth>() : nullptr;
    }
    /// A raw peer in the room; with `body`, it has spawned the shipped player template.
    RawPeer& Raw(bool body) {
        raw_ = std::make_unique<RawPeer>(hub);
        raw_->Join([this] { Step(); });
        if (body) {
            const int views = static_cast<int>(
                host->scene().FindWithTag("Player")->GetComponentsInChildren<sc::NetView>(true).size());
            rawBody_ = (static_cast<uint32_t>(raw_->actor) << sc::netlimits::kActorViewShift) + 1;
            raw_->Spawn(content::kPlayerTemplate, {0, 0.5f, 170}, views);
        }
        Step(3);
        return *raw_;
    }
    uint32_t rawBody_ = 0;
    static int LinesWith(Device& d, const std::string& text) {
        return static_cast<int>(std::count_if(d.rt->log().captured().begin(), d.rt->log().captured().end(),
                                              [&](const sc::LogEntry& e) { return e.text.find(text) != std::string::npos; }));
    }

private:
    std::unique_ptr<RawPeer> raw_;
};

TEST_F(RemoteCalls, APeerWithNoBodyNeitherHurtsNorBlindsAGuardAndEachRefusalIsCountedButLoggedOnce) {
    RawPeer& raw = Raw(false);
    const float health = guard->Health;
    for (int i = 0; i < 2; ++i) raw.Call(guardId, "GetDamageRPC", {-kHuge}, true);  // +inf health before
    for (int i = 0; i < 22; ++i) raw.Call(guardId, "GetDamageRPC", {kHuge}, true);   // every guard dead before
    raw.Call(guardId, "FlashedRPC", {kHuge});                                      // blind for good before
    Step(5);
    for (Device* d : {host, client}) {
        SCOPED_TRACE(d == host ? "host" : "client");
        ASSERT_NE(On(*d), nullptr);
        EXPECT_EQ(On(*d)->Health, health);
        EXPECT_FALSE(On(*d)->Dead);
        EXPECT_FALSE(On(*d)->GetComponent<EnemyAI>()->Flashed);
        EXPECT_EQ(d->manager->EnemiesKilled, 0);
        EXPECT_EQ(d->net->stats().refusedValues, 25u);
        EXPECT_EQ(LinesWith(*d, "'GetDamageRPC' from actor"), 1) << "logged once, not per call";
        EXPECT_EQ(LinesWith(*d, "'FlashedRPC' from actor"), 1);
    }
}

TEST_F(RemoteCalls, DamageAndFlashesFromAPlayerWithABodyCountOnlyWithinWhatAGunOrADeviceDeals) {
    RawPeer& raw = Raw(true);
    struct Case {
        const char* method;
        float value;
        bool accepted;
    };
    const Case cases[] = {
        {"GetDamageRPC", -kHuge, false},
        {"GetDamageRPC", -1, false},
        {"GetDamageRPC", 0, false},
        {"GetDamageRPC", kHuge, false},
        {"GetDamageRPC", 751, false},  // over the heaviest headshot and the guard's whole health
        {"GetDamageRPC", 25, true},
        {"FlashedRPC", kHuge, false},
        {"FlashedRPC", -1, false},
        {"FlashedRPC", 0, false},
        {"FlashedRPC", EnemyAI::kLongestFlash + 0.01f, false},
        {"FlashedRPC", Flashbang::kFlashTime, true},
        {"FlashedRPC", BreachCharge::kStunTime, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.value));
        std::vector<float> before;
        for (Device* d : {host, client}) {
            On(*d)->GetComponent<EnemyAI>()->Flashed = false;
            before.push_back(On(*d)->Health);
        }
        raw.Call(guardId, c.method, {c.value}, c.method[0] == 'G');
        Step(3);
        for (Device* d : {host, client}) {
            const bool damage = c.method[0] == 'G';
            const float health = before[d == host ? 0 : 1];
            const bool changed = damage ? On(*d)->Health != health : On(*d)->GetComponent<EnemyAI>()->Flashed;
            EXPECT_EQ(changed, c.accepted) << (d == host ? "on the host" : "on the client");
            if (damage && c.accepted) {
                EXPECT_EQ(On(*d)->Health, health - c.value);
            }
        }
    }

    // Its body goes down (by its own call, as a player's would): its damage no longer counts.
    raw.Call(rawBody_, "DownedRPC", {});
    const float health = guard->Health;
    raw.Call(guardId, "GetDamageRPC", {25.0f}, true);
    Step(3);
    for (Device* d : {host, client}) EXPECT_EQ(On(*d)->Health, health);
}

TEST_F(RemoteCalls, OnlyTheHostBringsGuardsIntoTheRoom) {
    auto guards = [](Device& d) { return d.scene().FindObjectsOfType<EnemyHealth>().size(); };
    ASSERT_EQ(guards(*host), 1u);
    const int views = static_cast<int>(guard->gameObject().GetComponentsInChildren<sc::NetView>(true).size());
    RawPeer& raw = Raw(false);
    for (int i = 0; i < 20; ++i) raw.Spawn("Spawnables/Enemy", {0, 0, 210}, views);
    raw.Spawn("Spawnables/EnemyShotgun", {0, 0, 210}, views);
    raw.Spawn(content::kPlayerTemplate, {0, 0.5f, 170}, 2);  // its own body is its to bring
    Step(3);
    for (Device* d : {host, client}) {
        SCOPED_TRACE(d == host ? "host" : "client");
        EXPECT_EQ(guards(*d), 1u) << "no copies of the raw peer's guards";
        EXPECT_EQ(d->net->stats().refusedSpawns, 21u);
        EXPECT_EQ(d->scene().FindObjectsOfType<PlayerGFX>().size(), 3u);
    }
    EXPECT_EQ(client->net->NetSpawn("Spawnables/Enemy", {0, 0, 210}, sc::Quat::identity()), nullptr)
        << "a guest's own client refuses it too";
    Step(3);
    EXPECT_EQ(guards(*host), 1u);
}

// Every level object the host places is the host's alone to bring: a guest's own client
// refuses to spawn any of them.
TEST_F(RemoteCalls, AGuestsClientRefusesToSpawnAnyLevelObject) {
    for (const char* path : {"Spawnables/Enemy", "Spawnables/EnemyShotgun", "Spawnables/Crate", "Spawnables/Lamp",
                             "Spawnables/BreakableWall", "Spawnables/Window", "Spawnables/BarbedWire",
                             "Spawnables/Mine", "Spawnables/TripMine", "Spawnables/FlashMine"}) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(client->rt->templates().Has(path));
        EXPECT_EQ(client->net->NetSpawn(path, {0, 0, 215}, sc::Quat::identity()), nullptr);
    }
    EXPECT_NE(client->net->NetSpawn("Gadgets/Grenade", {0, 1, 215}, sc::Quat::identity()), nullptr)
        << "a player's own gadget is its to bring";
}

// The bounds follow the shipped data: every gun's headshot and every device's flash fits.
TEST_F(RemoteCalls, EveryShippedGunsHeadshotAndEveryDevicesFlashFitTheGuardsBounds) {
    std::vector<GunScript*> guns =
        host->scene().FindWithTag("Player")->GetComponentsInChildren<GunScript>(true);
    ASSERT_GE(guns.size(), 10u) << "the body carries the whole gun set";
    for (const GunScript* gun : guns) {
        SCOPED_TRACE(gun->gameObject().name);
        EXPECT_LE(gun->GunDamage * kHeadshot, guard->MaxHitDamage);
    }
    for (float flash : {Flashbang::kFlashTime, BreachCharge::kStunTime}) EXPECT_LE(flash, EnemyAI::kLongestFlash);
}

}  // namespace
}  // namespace game::test
