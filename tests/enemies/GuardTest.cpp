// Guards and bags on the shipped templates: sight and engagement on one device, damage,
// death and bags across a host and its clients on the in-process hub, at a fixed seed.
#include <gtest/gtest.h>

#include "content/Builders.h"
#include "content/Content.h"
#include "enemies/BagIntel.h"
#include "enemies/EnemyAI.h"
#include "enemies/EnemyHealth.h"
#include "frontend/ThermalVisionTargets.h"
#include "platform/scene/Registry.h"
#include "mission/MissionFixture.h"
#include "enemies/OwnBody.h"

namespace game::test {
namespace {

using content::SolidBox;

/// A host (and clients) with the mini mission, the guard templates, a floor under the
/// first map and the mission begun.
class Guards : public Peers {
protected:
    Device& Start(uint64_t seed = 1) {
        Device& d = AddDevice(seed);
        content::RegisterEnemyTemplates(*d.rt);
        content::RegisterPlayerTemplate(*d.rt);  // for the bodies of players whose hits count
        {
            auto batch = d.scene().BeginBatch();
            SolidBox(d.scene(), nullptr, "Floor", {0, -0.5f, 200}, {80, 1, 80}, {}, layers::Ground, "Floor",
                     sc::Color::white());
        }
        d.manager->WallFloorSpawnableLayer = sc::LayerMask::Layer(layers::Ground);
        return d;
    }

    EnemyAI& Spawn(Device& host, const char* kind, sc::Vec3 at, float yaw = 0) {
        sc::GameObject* g = host.net->NetSpawnRoomObject(std::string("Spawnables/") + kind, at,
                                                         sc::Quat::Euler(0, yaw, 0), 0);
        EXPECT_NE(g, nullptr);
        return *g->GetComponent<EnemyAI>();
    }

    static EnemyAI* Copy(Device& d, const EnemyAI& host) {
        sc::NetView* v = d.net->FindView(host.pv->viewId());
        return v ? v->GetComponent<EnemyAI>() : nullptr;
    }
};

TEST_F(Guards, AGuardEngagesOnlyAfterHeldSightAndFiresOnlyInRange) {
    struct Case {
        const char* what;
        float seenFor;         // seconds the target stands in view
        float shootDistance;
        bool engaged, fired;
    };
    const Case cases[] = {
        {"seen less than 0.1 s: never engaged", 0.05f, 30, false, false},
        {"out of range: turns but never fires", 3, 2, true, false},
        {"in range: fires", 3, 30, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        devices.clear();
        Device& host = Start();
        GoOffline(host);
        host.manager->gameStart = true;
        EnemyAI& g = Spawn(host, "Enemy", {0, 0, 200});
        g.detectUpdateRate = 0.04f;
        g.ShootDistance = c.shootDistance;
        g.Can_Patrol = false;
        const float ammo = g.currentAmmo;
        sc::GameObject& body = Body(host.scene(), {0, 0, 206});
        Step(static_cast<int>(c.seenFor * 60));
        body.transform().SetPosition({60, 0, 260});  // out of every vision volume
        bool engaged = g.ShootingPlayer;
        Step(static_cast<int>(std::max(0.0f, 3 - c.seenFor) * 60));
        engaged = engaged || g.ShootingPlayer;
        EXPECT_EQ(engaged || g.Investigating, c.engaged);
        EXPECT_EQ(g.currentAmmo < ammo, c.fired);
        if (c.engaged && !c.fired) {
            EXPECT_FLOAT_EQ(g.AccuracyError, g.default_AccuracyError);
        }
    }
}

TEST_F(Guards, AGuardsHeatOutlineShowsOnlyWhileThermalVisionIsOn) {
    Device& host = Start();
    GoOffline(host);
    Spawn(host, "Enemy", {0, 0, 200});
    host.rt->Run(2);
    const auto& targets = sc::Registry<ThermalVisionTargets>::Of(host.scene()).items();
    ASSERT_EQ(targets.size(), 1u);
    sc::GameObject* outline = targets[0]->Outline.get();
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->name, "ThermalOutline");
    EXPECT_FALSE(outline->activeSelf());
    targets[0]->OpenNV();
    EXPECT_TRUE(outline->activeSelf());
    targets[0]->CloseNV();
    EXPECT_FALSE(outline->activeSelf());
}

TEST_F(Guards, TheFirstBurstComesAfterHalfTheFireRateOfInRangeTime) {
    for (const char* kind : {"Enemy", "EnemyShotgun"}) {
        SCOPED_TRACE(kind);
        devices.clear();
        Device& host = Start();
        GoOffline(host);
        host.manager->gameStart = true;
        EnemyAI& g = Spawn(host, kind, {0, 0, 200});
        g.Can_Patrol = false;
        g.fire_rate = 1;
        g.ShootDistance = 30;
        Body(host.scene(), {0, 0, 205});
        double engagedAt = -1, firstShot = -1;
        const float ammo = g.currentAmmo;
        for (int f = 0; f < 60 * 3 && firstShot < 0; ++f) {
            Step();
            if (g.ShootingPlayer && engagedAt < 0) engagedAt = f / 60.0;
            if (g.currentAmmo < ammo) firstShot = f / 60.0;
        }
        ASSERT_GE(engagedAt, 0);
        ASSERT_GE(firstShot, 0);
        EXPECT_NEAR(firstShot - engagedAt, 0.5, 0.05);
        // Let the whole burst go out.
        for (int f = 0; f < 60; ++f) Step();
        EXPECT_GE(static_cast<int>(ammo - g.currentAmmo), g.shots);
    }
}

TEST_F(Guards, AFlashedGuardIgnoresLookAtButAcceptsASoundAlert) {
    Device& host = Start();
    GoOffline(host);
    EnemyAI& g = Spawn(host, "Enemy", {0, 0, 200});
    g.FlashedRPC(3);
    g.LookAtRPC({5, 0, 200});
    EXPECT_FALSE(g.InvestigateLookat);
    g.LookAt_LookAround({5, 0, 200}, 1);
    EXPECT_TRUE(g.InvestigateLookat);
    EXPECT_TRUE(g.Flashed);
}

// A warning reaches the guards whose bodies are within its radius: not a guard whose sight
// volume alone reaches in, and each one once (a single draw of its offsets).
TEST_F(Guards, AWarningReachesTheGuardsThereEachOnce) {
    Device& host = Start();
    GoOffline(host);
    const sc::Vec3 spot{0, 0, 200};
    EnemyAI& near = Spawn(host, "Enemy", spot + sc::Vec3{6, 0, 0}, 270);
    // 26 m off, facing the spot: its sight boxes reach into a 20 m sphere, its body does not.
    EnemyAI& far = Spawn(host, "Enemy", spot + sc::Vec3{-26, 0, 0}, 90);
    Step(3);
    sc::Random before = host.rt->random();
    near.WarnLocation(spot + sc::Vec3{0, 1, 0}, 20);
    EXPECT_TRUE(near.Investigating);
    EXPECT_FALSE(far.Investigating);
    // Two draws for the one guard told.
    before.Range(-1.0f, 1.0f);
    before.Range(-1.0f, 1.0f);
    EXPECT_EQ(before.Range(0, 1 << 30), host.rt->random().Range(0, 1 << 30));
}

// A look turns the guard by the smaller angle from wherever it faces: 9 degrees either way
// from a facing in each quadrant (and 291, where a spin of about 351 degrees was seen).
TEST_F(Guards, ALookTurnsTheGuardTheShortWayFromEveryQuadrant) {
    for (float facing : {45.0f, 135.0f, 225.0f, 291.0f, 315.0f}) {
        for (float turn : {9.0f, -9.0f}) {
            SCOPED_TRACE(std::to_string(facing) + (turn > 0 ? " turning right" : " turning left"));
            devices.clear();
            Device& host = Start();
            GoOffline(host);
            host.manager->gameStart = true;
            EnemyAI& g = Spawn(host, "Enemy", {0, 0, 200}, facing);
            g.Can_Patrol = false;
            sc::Transform& gfx = g.GFXRotation->transform();
            ASSERT_NEAR(sc::Mathf::DeltaAngle(gfx.eulerAngles().y, facing), 0, 0.5f);
            const sc::Vec3 to = sc::Quat::Euler(0, facing + turn, 0) * sc::Vec3::forward();
            g.LookAtRPC(g.transform().position() + to * 5);
            float widest = 0;
            for (int f = 0; f < 60; ++f) {
                Step();
                widest = std::max(widest, std::fabs(sc::Mathf::DeltaAngle(facing, gfx.eulerAngles().y)));
            }
            EXPECT_LE(widest, std::fabs(turn) + 0.5f) << "it swung past the target, the long way round";
            EXPECT_NEAR(sc::Mathf::DeltaAngle(gfx.eulerAngles().y, facing + turn), 0, 0.5f);
        }
    }
}

TEST_F(Guards, ADeadEndRedrawsEveryLegCooldown) {
    Device& host = Start();
    GoOffline(host);
    host.manager->gameStart = true;
    // Walls on both sides and the floor's edge ahead (the floor ends at z = 240).
    {
        auto batch = host.scene().BeginBatch();
        SolidBox(host.scene(), nullptr, "Left", {-1, 1.5f, 238}, {0.2f, 3, 6}, {}, layers::Ground, "Wall",
                 sc::Color::white());
        SolidBox(host.scene(), nullptr, "Right", {1, 1.5f, 238}, {0.2f, 3, 6}, {}, layers::Ground, "Wall",
                 sc::Color::white());
    }
    EnemyAI& g = Spawn(host, "Enemy", {0, 0, 239.7f});
    g.Can_Patrol = true;
    g.TurnBehind = false;
    Step(10);
    const sc::Vec3 at = g.transform().position();
    int legs = 0;
    float last = g.MoveDistance;
    for (int f = 0; f < 60; ++f) {
        Step();
        if (g.MoveDistance != last) ++legs;
        last = g.MoveDistance;
        EXPECT_GE(g.MoveDistance, 5);
        EXPECT_LE(g.MoveDistance, 15);
    }
    EXPECT_LT((g.transform().position() - at).magnitude(), 0.2f);
    EXPECT_GE(legs, 3);  // about five redraws a second
    EXPECT_LE(legs, 6);
}

TEST_F(Guards, TwoHitsThatReachHealthKillOnceAndCountOneKillOnEveryPeer) {
    Device& host = Start(1);
    Device& client = Start(2);
    Join(host);
    Join(client);
    EnemyAI& g = Spawn(host, "Enemy", {0, 0, 200});
    OwnBody(client, {-30, 0.5f, 230});  // the client's hits count: its player is in play
    Step(5);
    EnemyAI* copy = Copy(client, g);
    ASSERT_NE(copy, nullptr);
    auto* hostHealth = g.GetComponent<EnemyHealth>();
    auto* clientHealth = copy->GetComponent<EnemyHealth>();
    const float health = hostHealth->Health;
    hostHealth->GetDamage(health / 2);
    clientHealth->GetDamage(health / 2);
    clientHealth->GetDamage(10);  // after death: Health only
    Step(5);
    for (Device* d : {&host, &client}) {
        EXPECT_EQ(d->manager->EnemiesKilled, 1);
    }
    EXPECT_TRUE(hostHealth->Dead);
    EXPECT_TRUE(clientHealth->Dead);
    EXPECT_EQ(hostHealth->Health, clientHealth->Health);

    // A late joiner replays the buffered damage and applies the same death.
    Device& late = Start(3);
    Join(late);
    Step(5);
    EnemyAI* lateCopy = Copy(late, g);
    ASSERT_NE(lateCopy, nullptr);
    EXPECT_TRUE(lateCopy->GetComponent<EnemyHealth>()->Dead);
    EXPECT_EQ(late.manager->EnemiesKilled, 1);

    // The host removes the body everywhere three seconds after death.
    const uint32_t id = g.pv->viewId();
    Step(60 * 3 + 10);
    for (Device* d : {&host, &client, &late}) EXPECT_EQ(d->net->FindView(id), nullptr);
}

TEST_F(Guards, AGuardWithNoGroundDiesAfterItsFirstSecond) {
    Device& host = Start();
    GoOffline(host);
    EnemyAI& g = Spawn(host, "Enemy", {0, 30, 200});  // in the air
    auto* health = g.GetComponent<EnemyHealth>();
    Step(50);
    EXPECT_FALSE(health->Dead);
    Step(20);
    EXPECT_TRUE(health->Dead);
    EXPECT_EQ(host.manager->EnemiesKilled, 1);
}

// A cluster of guards knocked off the ground at once (as on a pile of bodies) and one
// more a moment later: the host sends one lethal message per guard, so it stays under
// the service's rate and within its share of kept calls, and every death reaches the
// client. A message a frame per body would have the service drop the last death, and that
// guard would vanish from the client uncounted when the host removes it.
TEST_F(Guards, GuardsThatLoseTheGroundTogetherDieOnEveryPeer) {
    Device& host = Start(1);
    Device& client = Start(2);
    Join(host);
    Join(client);
    std::vector<EnemyHealth*> guards;
    for (int i = 0; i < 10; ++i)
        guards.push_back(Spawn(host, "Enemy", {-20.0f + 4 * float(i), 30, 200}).GetComponent<EnemyHealth>());
    Step(90);
    guards.push_back(Spawn(host, "Enemy", {0, 30, 230}).GetComponent<EnemyHealth>());
    const uint32_t last = guards.back()->pv->viewId();
    Step(90);
    ASSERT_TRUE(guards.back()->Dead);
    EXPECT_EQ(host.manager->EnemiesKilled, 11);
    EXPECT_EQ(client.manager->EnemiesKilled, 11);
    sc::NetView* copy = client.net->FindView(last);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->GetComponent<EnemyHealth>()->Dead);
    const auto& service = hub.server().stats();
    EXPECT_EQ(service.rateLimited, 0u);
    EXPECT_EQ(service.bufferShareFull, 0u);
}

TEST_F(Guards, GuardsOfARoomSurviveALeavingClientAndReachALateJoiner) {
    Device& host = Start(1);
    Device& client = Start(2);
    Join(host);
    Join(client);
    EnemyAI& g = Spawn(host, "Enemy", {0, 0, 200}, 90);
    Step(5);
    client.net->LeaveRoom();
    Step(5);
    ASSERT_NE(g.pv, nullptr);
    g.transform().SetPosition({3, 0, 204});
    g.GFXRotation->transform().SetRotation(sc::Quat::Euler(0, 45, 0));
    Device& late = Start(3);
    Join(late);
    Step(30);
    EnemyAI* copy = Copy(late, g);
    ASSERT_NE(copy, nullptr);
    EXPECT_LT((copy->transform().position() - sc::Vec3{3, 0, 204}).magnitude(), 0.05f);
    EXPECT_NEAR(copy->GFXRotation->transform().eulerAngles().y, 45, 1);
}

// A copy's sight and ground sensors are out of the world (nobody reads them there); when
// the host leaves, the new host's copy senses again and engages a player in front of it.
TEST_F(Guards, OnlyTheHostsCopySensesAndANewHostTakesTheSensesUp) {
    Device& host = Start(1);
    Device& client = Start(2);
    Join(host);
    Join(client);
    EnemyAI& g = Spawn(host, "Enemy", {0, 0, 200});
    Step(5);
    EnemyAI* copy = Copy(client, g);
    ASSERT_NE(copy, nullptr);
    auto sensing = [](const EnemyAI& ai) {
        return ai.detect_Ground->gameObject().activeSelf() && ai.detectPlayer->obs1->gameObject().activeSelf();
    };
    EXPECT_TRUE(sensing(g));
    EXPECT_FALSE(sensing(*copy));
    // Something stood in the copy's view while it could not see: it must not count later.
    sc::GameObject& body = Body(client.scene(), {0, 0, 206});
    Step(5);
    host.net->LeaveRoom();
    client.manager->gameStart = true;
    for (int i = 0; i < 120 && !client.net->IsHost(); ++i) Step(1);
    ASSERT_TRUE(client.net->IsHost());
    copy->detectUpdateRate = 0.04f;
    copy->Can_Patrol = false;
    Step(2);
    EXPECT_TRUE(sensing(*copy));
    for (int i = 0; i < 180 && !copy->ShootingPlayer; ++i) Step(1);
    ASSERT_TRUE(copy->ShootingPlayer) << "the new host's guard sees the player in front of it";
    body.transform().SetPosition({60, 0, 260});
    Step(3);
    EXPECT_FALSE(copy->detectPlayer->Obstruction) << "what left its view is gone from the report";
}

TEST_F(Guards, ABagTouchedOnTwoPeersAtOnceCountsOnceEverywhere) {
    Device& host = Start(1);
    Device& client = Start(2);
    Join(host);
    Join(client);
    sc::GameObject* bag = host.net->NetSpawnRoomObject("Spawnables/BagIntel", {0, 0, 200}, sc::Quat::identity(), 0);
    ASSERT_NE(bag, nullptr);
    Step(5);
    sc::NetView* copy = client.net->FindView(bag->GetComponent<sc::NetView>()->viewId());
    ASSERT_NE(copy, nullptr);
    const uint32_t id = copy->viewId();
    bag->GetComponent<BagIntel>()->Taken();
    copy->GetComponent<BagIntel>()->Taken();
    Step(5);
    EXPECT_EQ(host.manager->BagsCollected, 1);
    EXPECT_EQ(client.manager->BagsCollected, 1);
    Step(5);
    EXPECT_EQ(client.net->FindView(id), nullptr);  // the host removed it
}

}  // namespace
}  // namespace game::test
