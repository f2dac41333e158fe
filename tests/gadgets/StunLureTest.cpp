// Flashbangs, EMPs and noise makers from the shipped templates: the thrown ones on a host
// and a client joined by the in-process hub, the noise maker on its thrower's device.
#include <gtest/gtest.h>

#include "common/SoundAlertReceiver.h"
#include "common/Targets.h"
#include "enemies/EnemyAI.h"
#include "gadgets/EMP.h"
#include "gadgets/Flashbang.h"
#include "gadgets/GadgetFixture.h"
#include "gadgets/NoiseMaker.h"

namespace game::test {
namespace {

using sc::Vec3;

// Stands in for a guard's ears: counts the sound alerts that reach its collider.
class Ears : public sc::Component, public SoundAlertReceiver {
    // The macro and fields aside, the two overrides decide what counts: a look-around call is
    // recorded, the other kind is not.
    SC_COMPONENT(Ears)
public:
    int alerts = 0;
    Vec3 last;
    void LookAt_LookAround(Vec3 pos, float) override {
        ++alerts;
        last = pos;
    }
    // Left empty, so an alert that arrives as an investigation leaves the count unchanged and
    // shows up as a missing alert.
    void InvestigateThenLook(Vec3) override {}
};

// Stands in for a security camera: counts the times it is switched off.
class FakeCamera : public sc::Component, public Disableable {
    SC_COMPONENT(FakeCamera)
public:
    int disabled = 0;
    // A count rather than a flag, so that a pulse hitting the same camera twice would show.
    void Disable() override { ++disabled; }
};

class StunLure : public GadgetPeers {
protected:
    // Spawned through the host as a room object, so the device must have joined a room first. The
    // result is the host's copy; other devices find theirs by its view id.
    EnemyAI& Guard(Device& host, Vec3 at) {
        sc::GameObject* g = host.net->NetSpawnRoomObject("Spawnables/Enemy", at, sc::Quat::identity(), 0);
        EXPECT_NE(g, nullptr);
        return *g->GetComponent<EnemyAI>();
    }
    using GadgetPeers::IdOf;
    // Declaring this overload hides the base's version for game objects, which is why the using
    // line above is needed: the tests pass both guards and thrown objects.
    static uint32_t IdOf(const sc::Component& c) { return GadgetPeers::IdOf(c.gameObject()); }
};

TEST_F(StunLure, AFlashbangBlindsTheGuardsInClearLineOnEveryPeerAndAlertsOnlyWithinAMetre) {
    auto [host, client] = Two();
    // Solid builds on one device only, so both get the cover. It spans z -1.65 to -1.35 from the
    // area's centre, between the bang and the guard at -3, and leaves the guard at +3 in the open.
    for (Device* d : {&host, &client}) Solid(*d, "Cover", kArea + Vec3{0, 1.5f, -1.5f}, {4, 3, 0.3f});
    const uint32_t open = IdOf(Guard(host, kArea + Vec3{0, 0, 3}));
    const uint32_t covered = IdOf(Guard(host, kArea + Vec3{0, 0, -3}));
    const uint32_t far = IdOf(Guard(host, kArea + Vec3{12, 0, 0}));  // beyond the 10 m radius
    Ears& close = Thing<Ears>(client, kArea + Vec3{0.8f, 0.2f, 0});
    // The box is 0.4 m wide, so its nearest face is 1.1 m from the bang and still out of reach.
    // The close one's nearest face is at 0.6 m.
    Ears& away = Thing<Ears>(client, kArea + Vec3{-1.3f, 0.2f, 0});
    Run(1.0f);

    sc::GameObject* f = client.net->NetSpawn("Gadgets/Flashbang", kArea + Vec3{0, 0.06f, 0}, {});
    ASSERT_NE(f, nullptr);
    const uint32_t bang = IdOf(*f);
    Run(1.4f);
    EXPECT_FALSE(On<EnemyAI>(host, open)->Flashed) << "not before its fuse (1.5 s)";
    Run(0.3f);
    for (Device* d : {&host, &client}) {
        SCOPED_TRACE(d == &host ? "host" : "client");
        EXPECT_EQ(Effects(*d, "FlashParticle"), 1);
        EXPECT_TRUE(On<EnemyAI>(*d, open)->Flashed);
        EXPECT_FALSE(On<EnemyAI>(*d, covered)->Flashed) << "a wall in between";
        EXPECT_FALSE(On<EnemyAI>(*d, far)->Flashed);
    }
    EXPECT_EQ(close.alerts, 1);
    EXPECT_EQ(away.alerts, 0) << "the bang's alert reaches 1 m only";
    // This brings the time since the throw to 2.2 s, past the 1.5 s fuse plus the 0.5 s until
    // removal.
    Run(0.5f);
    EXPECT_EQ(CopyOn(host, bang), nullptr) << "its owner removes it 0.5 s after the flash";
    EXPECT_EQ(CopyOn(client, bang), nullptr);
}

TEST_F(StunLure, AnEmpSwitchesOffCamerasAndMinesInItsRadiusWallsOrNotAndIsGoneAfterwards) {
    auto [host, client] = Two();
    sc::GameObject* m = host.net->NetSpawnRoomObject("Spawnables/Mine", kArea + Vec3{0, 0.5f, 4}, {}, 0);
    ASSERT_NE(m, nullptr);
    const uint32_t mine = IdOf(*m);
    FakeCamera* behind[2];
    FakeCamera* outside[2];
    for (int i = 0; i < 2; ++i) {
        Device& d = i == 0 ? host : client;
        Solid(d, "Wall", kArea + Vec3{0, 1.5f, -1.5f}, {4, 3, 0.3f});
        // These cameras are local objects, not networked ones, so each device needs its own, and
        // its count shows what happened on that device. This one is about 3.6 m from the EMP with
        // the wall between them; the other is about 9.2 m away in the open.
        behind[i] = &Thing<FakeCamera>(d, kArea + Vec3{0, 2, -3});
        outside[i] = &Thing<FakeCamera>(d, kArea + Vec3{9, 2, 0});
    }
    Run(0.5f);
    sc::GameObject* e = client.net->NetSpawn("Gadgets/EMP", kArea + Vec3{0, 0.06f, 0}, {});
    ASSERT_NE(e, nullptr);
    const uint32_t emp = IdOf(*e);
    Run(1.4f);
    EXPECT_EQ(behind[0]->disabled, 0) << "not before its fuse";
    Run(0.7f);
    for (int i = 0; i < 2; ++i) {
        Device& d = i == 0 ? host : client;
        SCOPED_TRACE(i == 0 ? "host" : "client");
        EXPECT_EQ(behind[i]->disabled, 1) << "each peer's pulse, once";
        EXPECT_EQ(outside[i]->disabled, 0);
        EXPECT_EQ(CopyOn(d, mine), nullptr);
        EXPECT_GE(Effects(d, "SmallExplosion"), 1);
        EXPECT_EQ(Effects(d, "Explosion"), 0);
        EXPECT_EQ(CopyOn(d, emp), nullptr);
    }
}

TEST_F(StunLure, ANoiseMakerAlertsEverySecondFromTwoSecondsOnUntilItsLifetimeEnds) {
    struct Case {
        const char* what;
        float lifetime;
        float at;    // seconds after it starts
        int alerts;  // by then
        bool gone;
    };
    // Noises fall at 2, 3, 4 s and so on. By 4.1 s that makes three; a lifetime of 3.5 s leaves
    // room for those at 2 and 3 s, and one of 1.5 s for none.
    const Case cases[] = {
        {"before the first noise", 8, 1.9f, 0, false},
        {"the first noise", 8, 2.1f, 1, false},
        {"a noise a second", 8, 4.1f, 3, false},
        {"gone after its lifetime", 3.5f, 5, 2, true},
        {"a short life ends before the first noise", 1.5f, 3, 0, true},
    };
    Device& d = Start(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ears& ears = Thing<Ears>(d, kArea + Vec3{5, 0.2f, 0});
        sc::GameObject* n = d.scene().Instantiate("Gadgets/NoiseMaker", kArea + Vec3{0, 0.05f, 0}, {});
        ASSERT_NE(n, nullptr);
        // The maker may remove itself during the run. The handle then reads as null, where the
        // plain pointer would dangle.
        sc::Handle<sc::GameObject> noise = n;
        // Set before the first frame runs, so the whole run uses this case's lifetime.
        n->GetComponent<NoiseMaker>()->timer = c.lifetime;
        Run(c.at);
        EXPECT_EQ(ears.alerts, c.alerts);
        EXPECT_EQ(noise.get() == nullptr, c.gone);
        // A maker still running would go on sounding into the next case and add to the count of
        // its fresh ears.
        if (sc::GameObject* left = noise.get()) d.scene().Destroy(*left);
        d.scene().Destroy(ears.gameObject());
        Step(1);
    }
}

TEST_F(StunLure, ANoiseMakerDrawsAGuardsLookToItself) {
    Device& host = Start(1);
    Join(host);
    EnemyAI& guard = Guard(host, kArea + Vec3{6, 0, 0});
    Run(0.5f);
    sc::GameObject* n = host.scene().Instantiate("Gadgets/NoiseMaker", kArea + Vec3{0, 0.05f, 0}, {});
    ASSERT_NE(n, nullptr);
    // Copied before any frame runs. The maker starts 0.05 m above the floor, so the 0.1 m
    // tolerance below leaves room for it to settle.
    const Vec3 at = n->transform().position();
    Run(1.5f);
    EXPECT_FALSE(guard.InvestigateLookat);
    Run(0.6f);
    EXPECT_TRUE(guard.InvestigateLookat);
    EXPECT_NEAR(Vec3::Distance(guard.MovePos, at), 0, 0.1f);
}

}  // namespace
}  // namespace game::test
