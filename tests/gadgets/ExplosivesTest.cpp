// Grenades, breach charges and mines from the shipped templates, across a host and a
// client on the in-process hub: every peer runs the blast on its own copy, once.
#include <gtest/gtest.h>

#include <cmath>

#include "common/DetectObstruction.h"
#include "common/Gadgets.h"
#include "common/PlayerDamage.h"
#include "enemies/EnemyAI.h"
#include "enemies/EnemyHealth.h"
#include "gadgets/Blast.h"
#include "gadgets/BreachCharge.h"
#include "gadgets/GadgetFixture.h"
#include "gadgets/Grenade.h"
#include "gadgets/Mine.h"
#include "platform/render/LineRenderer.h"
#include "weapons/BreakableWall.h"
#include "weapons/Props.h"

namespace game::test {
namespace {

using sc::Vec3;

// Stands in for the local player's health.
class Hurt : public sc::Component, public PlayerDamage {
    SC_COMPONENT(Hurt)
public:
    // Adds up every hit, so a second blast in the same test shows as a larger total instead of
    // passing unnoticed.
    int taken = 0;
    void TakeDamage(int damage) override { taken += damage; }
};

class Explosives : public GadgetPeers {
protected:
    // Spawns the guard from the host as a room object, so each peer gets a copy under one view id.
    // The reference is to the host's copy; the tests take its id and look it up on each device
    // with On.
    EnemyHealth& Guard(Device& host, Vec3 at) {
        sc::GameObject* g = host.net->NetSpawnRoomObject("Spawnables/Enemy", at, sc::Quat::identity(), 0);
        EXPECT_NE(g, nullptr);
        return *g->GetComponent<EnemyHealth>();
    }
    using GadgetPeers::IdOf;
    // Declaring this overload alone would hide the base's GameObject version, so the
    // using-declaration above brings that one back. Both a guard reference and a spawned object
    // can then be passed.
    static uint32_t IdOf(const sc::Component& c) { return GadgetPeers::IdOf(c.gameObject()); }
};

TEST(BlastKnockBack, ReplacesTheSpeedWithUpwardPlusAwayAndOnlyUpwardAtTheCentre) {
    struct Case {
        const char* what;
        Vec3 at;
        Vec3 expected;
    };
    // The centre is (1, 2, 3), with 10 outward and 4 upward. The outward part keeps its full 10 at
    // 3 m and at 2 m, so distance does not weaken it; straight below, -10 and +4 give -6. The
    // offset of 5e-6 is still distinct from 3 in a float, so that row tests the near-zero
    // direction and not just the exact centre.
    const Case cases[] = {
        {"at the centre", {1, 2, 3}, {0, 4, 0}},
        {"a hair off the centre", {1, 2, 3 + 5e-6f}, {0, 4, 0}},
        {"3 m along x", {4, 2, 3}, {10, 4, 0}},
        {"below the centre", {1, 0, 3}, {0, -6, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Vec3 v = blast::KnockBack({1, 2, 3}, c.at, 10, 4);
        EXPECT_NEAR(v.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(v.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(v.z, c.expected.z, 1e-4f);
    }
}

TEST_F(Explosives, AGrenadeBlowsUpOncePerPeerAndEachPeerSendsItsOwnDamageOnce) {
    auto [host, client] = Two();
    for (Device* d : {&host, &client}) Solid(*d, "Cover", kArea + Vec3{0, 1.5f, -2}, {4, 3, 0.3f});
    // This guard has a clear line to the grenade at 2.5 m. The next one stands at -3.5 m, behind
    // the cover at -2 m, so only the wall can explain a difference between them.
    const uint32_t open = IdOf(Guard(host, kArea + Vec3{0, 0, 2.5f}));
    const uint32_t covered = IdOf(Guard(host, kArea + Vec3{0, 0, -3.5f}));
    sc::GameObject* barrel = host.net->NetSpawnRoomObject("Spawnables/Barrel", kArea + Vec3{2, 0, 0}, {}, 0);
    ASSERT_NE(barrel, nullptr);
    const uint32_t prop = IdOf(*barrel);
    Run(1.0f);
    ASSERT_NE(On<EnemyHealth>(client, open), nullptr);
    // The starting HP is read from the barrel, so the expected loss below does not depend on the
    // value in the template.
    const float hp = On<Props>(host, prop)->HP;

    // The client spawns the grenade and so owns it, while the guards and the barrel are the host's
    // room objects. The blast has to work across both kinds of ownership.
    sc::GameObject* g = client.net->NetSpawn("Gadgets/Grenade", kArea + Vec3{0, 0.1f, 0}, {});
    ASSERT_NE(g, nullptr);
    const uint32_t grenade = IdOf(*g);
    g->GetComponent<FusedCharge>()->SetFuse(0.5f);
    // 0.45 s stops just short of the 0.5 s fuse. The next 0.3 s goes to 0.75 s, which takes both
    // peers past the blast while their effect copies are still alive to be counted.
    Run(0.45f);
    EXPECT_EQ(Effects(host, "Explosion") + Effects(client, "Explosion"), 0) << "not before the fuse";
    Run(0.3f);

    for (Device* d : {&host, &client}) {
        SCOPED_TRACE(d == &host ? "host" : "client");
        EXPECT_EQ(Effects(*d, "Explosion"), 1);
        // Each peer kills with the health it sees (100), once: two kills in all.
        ASSERT_NE(On<EnemyHealth>(*d, open), nullptr);
        // Both kills reach both copies: 100 - 100 - 100 = -100. A value of 0 would mean that only
        // one peer's kill had arrived.
        EXPECT_FLOAT_EQ(On<EnemyHealth>(*d, open)->Health, -100);
        EXPECT_TRUE(On<EnemyHealth>(*d, open)->Dead);
        EXPECT_FLOAT_EQ(On<EnemyHealth>(*d, covered)->Health, 100) << "the wall shields the guard";
        EXPECT_FLOAT_EQ(On<Props>(*d, prop)->HP, hp - 200) << "300 / 3 from each peer";
    }
    Run(0.5f);
    EXPECT_EQ(CopyOn(host, grenade), nullptr) << "its owner removes it";
    EXPECT_EQ(CopyOn(client, grenade), nullptr);
}

TEST_F(Explosives, BlastDamageToPlayersFallsOffWithTheDistanceAndStopsAtTheRadius) {
    struct Case {
        const char* what;
        float distance;
        int grenade;  // 100 within a 5 m radius
        int mine;     // the mine's Damage, 120, within its blastRadius of 5 m
    };
    // The expected values are the full damage divided by the distance and cut to a whole number,
    // with no gain inside one metre. At 1.95 m, 100 / 1.95 = 51.28 gives 51 and 120 / 1.95 = 61.5
    // gives 61; at 3.9 m the results are 25 and 30. At 0.6 m the damage stays at 100 and 120.
    const Case cases[] = {
        {"within a metre", 0.6f, 100, 120},
        {"about 2 m off", 1.95f, 51, 61},
        {"about 4 m off", 3.9f, 25, 30},
        {"beyond the radius", 6, 0, 0},
    };
    Device& d = Start(1);
    for (const char* path : {"Gadgets/Grenade", "Spawnables/Mine"}) {
        SCOPED_TRACE(path);
        // The two blasts are 40 m apart and the receivers at most 6 m from their own, so neither
        // run can reach or shield the other's. The first letter of the path tells grenade from
        // mine here and in the check below.
        const Vec3 at = kArea + Vec3{path[0] == 'G' ? -20.0f : 20.0f, 3, 0};
        std::vector<Hurt*> players;
        for (size_t i = 0; i < std::size(cases); ++i) {
            // Spread round the blast so that no receiver shields another.
            const float a = static_cast<float>(i) * 1.5f;
            players.push_back(&Thing<Hurt>(d, at + Vec3{std::cos(a), 0, std::sin(a)} * cases[i].distance));
        }
        Step(1);
        // Set off where it appears, before gravity moves it.
        sc::GameObject* o = d.scene().Instantiate(path, at, {});
        ASSERT_NE(o, nullptr);
        if (auto* g = o->GetComponent<Grenade>()) g->Explode();
        else o->GetComponent<Mine>()->Explode();
        Step(1);
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(cases[i].what);
            // Exact equality also rules out a second hit, which would double the number.
            EXPECT_EQ(players[i]->taken, path[0] == 'G' ? cases[i].grenade : cases[i].mine);
        }
    }
}

TEST_F(Explosives, ABreachChargeBreaksWallsNearItKillsBehindTheDoorWithoutSightAndStunsFurtherOn) {
    auto [host, client] = Two();
    // The door at z = 0, the placer on the -z side; a solid box behind the door hides the
    // first guard from the charge.
    sc::GameObject* door = host.net->NetSpawnRoomObject("Spawnables/BreakableWall", kArea, {}, 0);
    sc::GameObject* far = host.net->NetSpawnRoomObject("Spawnables/BreakableWall", kArea + Vec3{5, 0, 0}, {}, 0);
    ASSERT_TRUE(door && far);
    for (Device* d : {&host, &client}) Solid(*d, "Crate", kArea + Vec3{0, 1, 0.8f}, {1, 2, 0.3f});
    // This guard stands behind the crate, 1.7 m beyond the charge, and must die although the crate
    // blocks the line. The next one, at 5 m, is only stunned.
    const uint32_t behind = IdOf(Guard(host, kArea + Vec3{0, 0, 1.6f}));
    const uint32_t stunned = IdOf(Guard(host, kArea + Vec3{0, 0, 5}));
    const uint32_t placer = IdOf(Guard(host, kArea + Vec3{0, 0, -3}));
    Run(1.0f);

    // Forward is the surface normal, towards the placer.
    sc::GameObject* c = client.net->NetSpawn("Gadgets/BreachCharge", kArea + Vec3{0, 1.2f, -0.1f},
                                             sc::Quat::LookRotation({0, 0, -1}));
    ASSERT_NE(c, nullptr);
    const uint32_t charge = IdOf(*c);
    // The host needs its copy of the charge before the client sets it off, since the host's own
    // blast is checked below.
    Run(0.2f);
    ASSERT_NE(CopyOn(host, charge), nullptr);
    // Only the placer's copy is told to explode, so the effect on the host shows that the call
    // travels to the other peer.
    c->GetComponent<Detonatable>()->Explode();
    Run(0.3f);

    for (Device* d : {&host, &client}) {
        SCOPED_TRACE(d == &host ? "host" : "client");
        EXPECT_EQ(CopyOn(*d, charge), nullptr) << "its placer removes it at once";
        EXPECT_EQ(Effects(*d, "Explosion"), 1);
        EXPECT_TRUE(On<BreakableWall>(*d, IdOf(*door))->Fragmented);
        EXPECT_FALSE(On<BreakableWall>(*d, IdOf(*far))->Fragmented) << "4 m off, outside the 1.5 m radius";
        EXPECT_FLOAT_EQ(On<EnemyHealth>(*d, behind)->Health, -100);
        EXPECT_FLOAT_EQ(On<EnemyHealth>(*d, stunned)->Health, 100);
        EXPECT_TRUE(On<EnemyAI>(*d, stunned)->Flashed);
        // This guard is about 3 m from the charge, nearer than the stunned one at about 5 m. Being
        // spared therefore comes from the side it stands on, not from distance.
        EXPECT_FLOAT_EQ(On<EnemyHealth>(*d, placer)->Health, 100) << "the spheres lie beyond the surface";
        EXPECT_FALSE(On<EnemyAI>(*d, placer)->Flashed);
    }
    // Together with the 0.3 s above this makes 2.3 s since the blast, just past the 2 s stun.
    Run(2.0f);
    EXPECT_FALSE(On<EnemyAI>(host, stunned)->Flashed) << "stunned for 2 s";
}

TEST_F(Explosives, AMineSetsItselfOffOnceOnThePeerThatSeesAPlayerAndTheHostRemovesIt) {
    auto [host, client] = Two();
    sc::GameObject* m = host.net->NetSpawnRoomObject("Spawnables/Mine", kArea + Vec3{0, 0.5f, 0}, {}, 0);
    ASSERT_NE(m, nullptr);
    const uint32_t mine = IdOf(*m);
    Run(0.5f);
    ASSERT_NE(CopyOn(client, mine), nullptr);
    EXPECT_EQ(Effects(host, "Explosion") + Effects(client, "Explosion"), 0) << "nobody near";

    // Only the client's scene has a body in the sensor; it keeps reporting for the round
    // trip until the host's removal arrives.
    hub.SetLatency(0.1);
    // The body is put straight into the client's scene and not spawned over the network, so the
    // host has nothing in its own sensor. It stands 0.9 m from the mine, within the metre where
    // the full 120 applies.
    sc::GameObject& body = Body(client.scene(), kArea + Vec3{0, 0.5f, 0.9f});
    Hurt& hurt = body.AddComponent<Hurt>();
    Run(0.8f);
    for (Device* d : {&host, &client}) {
        SCOPED_TRACE(d == &host ? "host" : "client");
        // Exactly one on each side: the client's trigger must reach the host, and the sensor's
        // repeated reports must not start another blast.
        EXPECT_EQ(Effects(*d, "Explosion"), 1);
        EXPECT_EQ(CopyOn(*d, mine), nullptr);
    }
    EXPECT_EQ(hurt.taken, 120) << "one blast within a metre";
}

TEST_F(Explosives, AShotMineShowsASmallExplosionWithoutABlastAndTheHostRemovesIt) {
    auto [host, client] = Two();
    sc::GameObject* m = host.net->NetSpawnRoomObject("Spawnables/Mine", kArea + Vec3{0, 0.5f, 0}, {}, 0);
    ASSERT_NE(m, nullptr);
    const uint32_t mine = IdOf(*m);
    // At 1 m a real blast would cost this receiver damage, so the zero at the end shows that a
    // shot mine has none. It exists only on the client, the peer that fires the shot.
    Hurt& near = Thing<Hurt>(client, kArea + Vec3{0, 0.5f, -1});
    Run(0.5f);
    On<Mine>(client, mine)->Disable();  // the client's shot
    Run(0.3f);
    for (Device* d : {&host, &client}) {
        SCOPED_TRACE(d == &host ? "host" : "client");
        EXPECT_EQ(Effects(*d, "SmallExplosion"), 1);
        EXPECT_EQ(Effects(*d, "Explosion"), 0);
        EXPECT_EQ(CopyOn(*d, mine), nullptr);
    }
    EXPECT_EQ(near.taken, 0);
}

class TripWires : public Explosives {
protected:
    // A corridor along z: the mine on the wall at z = -3 facing +z, a wall at z = +4.
    void Corridor(Device& d) {
        // The boxes are 0.3 m thick, so these centres put the inner faces at exactly z = -3 and z
        // = +4 from kArea, the planes that kMineAt and Stretched rely on.
        Solid(d, "Back", kArea + Vec3{0, 2, -3.15f}, {10, 4, 0.3f});
        Solid(d, "Front", kArea + Vec3{0, 2, 4.15f}, {10, 4, 0.3f});
    }
    static constexpr Vec3 kMineAt{kArea.x, 1, kArea.z - 3};

    struct Wire {
        Vec3 start, end;
    };
    /// The wire on `d`'s copy, checked for the invariants of a stretched wire.
    Wire Stretched(Device& d, uint32_t id) {
        // Reads the wire from the device's own copy, since its end may differ from peer to peer. A
        // missing mine is reported and gives an empty wire, so the test goes on without touching a
        // null pointer.
        Mine* mine = On<Mine>(d, id);
        EXPECT_NE(mine, nullptr);
        if (!mine) return {};
        const Vec3 start = mine->rend->transform().position();
        const Vec3 end = mine->endwire->transform().position();
        const float L = Vec3::Distance(start, end);
        EXPECT_GE(L, Mine::kMinWire);
        // With no side walls, a wire can end only on the floor or on the front wall's inner face,
        // each matched to within 1 cm.
        const bool onSurface = std::fabs(end.y - kArea.y) < 0.01f || std::fabs(end.z - (kArea.z + 4)) < 0.01f;
        EXPECT_TRUE(onSurface) << end.x << " " << end.y << " " << end.z;
        const sc::Transform& sensor = mine->PlayerDetect->transform();
        // The sensor must cover the wire exactly: its z scale is the length, its centre the
        // midpoint and its forward axis parallel to the wire. The sign of the axis does not
        // matter, hence the absolute value of the dot product.
        EXPECT_NEAR(sensor.localScale.z, L, 1e-3f);
        EXPECT_NEAR(Vec3::Distance(sensor.position(), (start + end) * 0.5f), 0, 1e-3f);
        const Vec3 along = sensor.forward();
        EXPECT_NEAR(std::fabs(Vec3::Dot(along, (start - end) / L)), 1, 1e-3f);
        const auto& line = mine->rend->positions();
        EXPECT_EQ(line.size(), 2u);
        if (line.size() == 2) {
            EXPECT_EQ(line[0], start);
            EXPECT_EQ(line[1], end);
        }
        return {start, end};
    }
};

TEST_F(TripWires, EachPeerStretchesItsOwnWireALateJoinerTooAndAPlayerOnItSetsItOff) {
    Device& host = Start(1);
    Join(host);
    Corridor(host);
    sc::GameObject* m = host.net->NetSpawnRoomObject("Spawnables/TripMine", kMineAt, {}, 0);
    ASSERT_NE(m, nullptr);
    const uint32_t mine = IdOf(*m);
    Run(0.5f);
    const Wire onHost = Stretched(host, mine);

    Device& late = Start(5);
    // The walls are built before joining, so that they already stand when the mine's copy arrives
    // and looks for a surface. The host likewise builds its corridor before spawning the mine.
    Corridor(late);
    Join(late);
    OwnBody(late, 35);
    Run(0.5f);
    const Wire onLate = Stretched(late, mine);
    EXPECT_EQ(onHost.start, onLate.start);
    EXPECT_NE(onHost.end, onLate.end) << "each peer draws its own candidates";
    EXPECT_EQ(Effects(host, "Explosion") + Effects(late, "Explosion"), 0);

    // The body exists only in the late joiner's scene, at the middle of that peer's own wire, yet
    // both devices must show the explosion.
    Body(late.scene(), (onLate.start + onLate.end) * 0.5f);
    Run(0.3f);
    EXPECT_EQ(Effects(host, "Explosion"), 1);
    EXPECT_EQ(Effects(late, "Explosion"), 1);
}

TEST_F(TripWires, AWireThatFindsNoSurfaceKeepsItsEndAndAZeroLengthSensor) {
    Device& d = Start(1);
    // High above the floor: every candidate ray (20 m at most) finds nothing.
    sc::GameObject* m = d.scene().Instantiate("Spawnables/TripMine", kArea + Vec3{0, 40, 0}, {});
    ASSERT_NE(m, nullptr);
    Step(2);
    Mine& mine = *m->GetComponent<Mine>();
    EXPECT_EQ(mine.endwire->transform().position(), mine.rend->transform().position());
    EXPECT_EQ(mine.PlayerDetect->transform().localScale.z, 0);
    // With both ends at the same point the sensor has no length, and the mine must not set itself
    // off.
    EXPECT_FALSE(mine.exploded);
}

}  // namespace
}  // namespace game::test
