// Walls, windows, props, wire, bullets and effects from the shipped templates, on peers
// joined by the in-process hub where the behaviour is shared.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "common/Layers.h"
#include "common/PlayerDamage.h"
#include "common/SoundAlertReceiver.h"
#include "common/Tags.h"
#include "content/Builders.h"
#include "content/Content.h"
#include "content/WeaponTemplates.h"
#include "common/Messages.h"
#include "platform/app/Runtime.h"
#include "platform/net/NetClient.h"
#include "platform/net/NetHub.h"
#include "platform/net/NetView.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Scene.h"
#include "weapons/BreakableWall.h"
#include "weapons/BulletScript.h"
#include "weapons/DestroyIn.h"
#include "weapons/GrappleJiggle.h"
#include "weapons/ImpactScript.h"
#include "weapons/Props.h"

namespace game::test {
namespace {

// Simulates several devices in one process to check that breakable things end up the same on each
// of them. A peer is a runtime with its own scene and network client, and the peers of a test meet
// in one room on the fixture's hub. Time passes only through Step, which runs frames of 1/60 s on
// the peers in turn. A test spawns an object through one peer, keeps its view id and uses that id
// to find the separate copy in each scene, since a pointer from one peer says nothing about
// another. The rope test at the end needs no network and drives a bare runtime.
constexpr float kDt = 1.0f / 60.0f;

// Stands in for a guard: counts the sound alerts that reach its collider.
class Listener : public sc::Component, public SoundAlertReceiver {
    SC_COMPONENT(Listener)
public:
    // One count per listener, so a test can tell a single alert from a repeated one on each peer.
    int alerts = 0;
    void LookAt_LookAround(sc::Vec3, float) override { ++alerts; }
    void InvestigateThenLook(sc::Vec3) override {}
};

// Stands in for the local player's health.
class Health : public sc::Component, public PlayerDamage {
    SC_COMPONENT(Health)
public:
    // A sum rather than a flag: a bullet that hurt twice would show as double its damage.
    int taken = 0;
    void TakeDamage(int damage) override { taken += damage; }
};

// net points at a service that rt owns, so it is valid only as long as rt is.
struct Peer {
    std::unique_ptr<sc::Runtime> rt;
    sc::NetClient* net = nullptr;
    sc::Scene& scene() { return rt->scene(); }
};

class Destructibles : public ::testing::Test {
protected:
    // The hub accepts the application id "app", which AddPeer must give when it connects. Being
    // declared before peers, the hub is also destroyed after them.
    sc::NetHub hub{sc::NetHubSettings::Accepting({"app"})};
    // Held by pointer so that the Peer references a test keeps stay valid when a later AddPeer
    // makes the vector grow.
    std::vector<std::unique_ptr<Peer>> peers;

    void TearDown() override {
        for (auto& p : peers) p->rt.reset();  // clients go before the hub
    }

    /// A device with a floor at y = 0 and the weapons' templates, joined to the room.
    Peer& AddPeer() {
        auto p = std::make_unique<Peer>();
        sc::RuntimeSettings settings;
        // The size is read before this peer is added, so the seeds run 3, 4, 5 and no two peers
        // draw the same random numbers.
        settings.seed = 3 + peers.size();
        p->rt = std::make_unique<sc::Runtime>(settings);
        p->rt->log().SetMinLevel(sc::LogLevel::Error);
        p->net = &p->rt->AddService<sc::NetClient>(*p->rt, hub);
        content::RegisterWeaponTemplates(*p->rt);
        content::RegisterPlayerTemplate(*p->rt);
        // The floor is a plain local object, built alike in each peer's scene and not sent over
        // the network. It is 1 thick and centred at -0.5, which puts its top at y = 0.
        p->rt->RegisterScene(0, "Test", [](sc::Scene& s) {
            layers::Setup(s);
            sc::GameObject& floor = s.CreateObject("Floor");
            floor.layer = layers::Ground;
            floor.transform().localPosition = {0, -0.5f, 0};
            floor.AddComponent<sc::BoxCollider>().size = {200, 1, 200};
        });
        p->rt->LoadScene(0);
        // The peer must be in the list before the first Step below, because Step drives only the
        // runtimes listed there.
        peers.push_back(std::move(p));
        Peer& peer = *peers.back();
        sc::ConnectionSettings c;
        c.applicationId = "app";
        c.region = "eu";
        EXPECT_TRUE(peer.net->ConnectWithVersion(c, "1.0"));
        // Connecting, joining and creating take effect over frames, so each request is followed by
        // a few before its result is relied on.
        Step(3);
        peer.net->JoinRandomRoom();
        Step(3);
        // The first peer finds no room to join and creates one, which makes it the host; later
        // peers get in through the join.
        if (!peer.net->InRoom()) {
            peer.net->CreateRoom(4);
            Step(3);
        }
        EXPECT_TRUE(peer.net->InRoom());
        // The peer's own body, far off: a peer's damage to props counts only from a peer that has one.
        const float x = peers.size() % 2 ? -80.0f : 80.0f;
        // The list already counts this peer, so the first body stands at x = -80, the second at 80
        // and a third at -80 again, well away from where the tests place their objects.
        EXPECT_NE(peer.net->NetSpawn(content::kPlayerTemplate, {x, 0.5f, 80}, sc::Quat::identity()), nullptr);
        Step(3);
        return peer;
    }

    // The peers advance one frame each in turn, so none is ever more than a frame ahead of
    // another. Running them one after the other for the whole time would deliver messages far too
    // late.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            for (auto& p : peers) p->rt->Frame(kDt);
    }
    // The added half rounds to the nearest frame: 0.2 s is 12 frames, even if the division comes
    // out slightly under 12 and would otherwise be cut to 11.
    void Run(float seconds) { Step(static_cast<int>(seconds / kDt + 0.5f)); }

    /// The copy of `spawned` (from another peer) on `peer`, or null once it is gone there.
    static sc::GameObject* CopyOn(Peer& peer, uint32_t viewId) {
        sc::NetView* v = peer.net->FindView(viewId);
        return v ? &v->gameObject() : nullptr;
    }
    // Take the id while the object still exists; it stays usable for lookups after the object is
    // gone.
    static uint32_t IdOf(sc::GameObject& o) { return o.GetComponent<sc::NetView>()->viewId(); }
    // Null when the copy is gone or lacks the component. Look it up again after running frames
    // rather than keeping the pointer, as the object may have been removed meanwhile.
    template <class T> static T* On(Peer& peer, uint32_t viewId) {
        sc::GameObject* o = CopyOn(peer, viewId);
        return o ? o->GetComponent<T>() : nullptr;
    }
    // Other effects carry DestroyIn too, so the name decides. Only explosions still present in the
    // scene are counted, not those that have already removed themselves.
    static int Explosions(Peer& peer) {
        int n = 0;
        for (DestroyIn* d : peer.scene().FindObjectsOfType<DestroyIn>())
            n += d->gameObject().name == "SmallExplosion";
        return n;
    }
};

TEST_F(Destructibles, EachDamageOf300CostsAProp100HpOnEveryPeerAndALateJoinerReachesTheSameHp) {
    Peer& host = AddPeer();
    Peer& client = AddPeer();
    sc::GameObject* crate = host.net->NetSpawnRoomObject("Spawnables/Crate", {0, 0, 0}, {});
    ASSERT_NE(crate, nullptr);
    const uint32_t id = IdOf(*crate);
    Run(2.0f);  // fallen and settled
    ASSERT_NE(On<Props>(client, id), nullptr);
    const float start = On<Props>(host, id)->HP;

    // The damage starts on the client, so the host's value below shows that it travelled. 300
    // damage costs 100 HP.
    On<Props>(client, id)->GetDamage(300);  // a blast on the client's peer
    Run(0.2f);
    EXPECT_FLOAT_EQ(On<Props>(host, id)->HP, start - 100);
    EXPECT_FLOAT_EQ(On<Props>(client, id)->HP, start - 100);

    // This peer joins after the hit and never saw it, so its HP has to come from the room's state
    // rather than from the damage message.
    Peer& late = AddPeer();
    Run(0.2f);
    ASSERT_NE(On<Props>(late, id), nullptr);
    EXPECT_FLOAT_EQ(On<Props>(late, id)->HP, start - 100);
}

TEST_F(Destructibles, APropBelowZeroIsDestroyedOnceOnEveryPeerAfterItSettlesAndOnlyTheHostRemovesIt) {
    Peer& host = AddPeer();
    Peer& client = AddPeer();
    sc::GameObject* crate = host.net->NetSpawnRoomObject("Spawnables/Crate", {0, 0, 0}, {});
    const uint32_t id = IdOf(*crate);
    Run(2.0f);
    // The loop below runs while left >= 0, one call more than would bring HP to exactly 0. With
    // 300 HP it makes four calls, at 300, 200, 100 and 0, and ends at -100, since a prop has to be
    // below zero to be destroyed.
    const float hp = On<Props>(host, id)->HP;
    // Enough damage from the host's peer to end it, in calls no larger than a blast's (each
    // costs a third of its damage); the hits set the host's copy moving.
    for (float left = hp; left >= 0; left -= 100) On<Props>(host, id)->GetDamage(300);
    Run(0.2f);
    // The client's copy was never pushed: at rest, it is destroyed there at once, but only
    // the host removes the prop.
    ASSERT_NE(On<Props>(client, id), nullptr);
    EXPECT_TRUE(On<Props>(client, id)->Destroyed);
    EXPECT_EQ(Explosions(client), 1);
    ASSERT_NE(On<Props>(host, id), nullptr);
    EXPECT_LT(On<Props>(host, id)->HP, 0);
    EXPECT_FALSE(On<Props>(host, id)->Destroyed) << "still dynamic: it must settle first";
    // Time for the host's copy to come to rest, be destroyed and be removed on both peers.
    Run(1.2f);
    EXPECT_EQ(CopyOn(host, id), nullptr);
    EXPECT_EQ(CopyOn(client, id), nullptr);
    EXPECT_EQ(Explosions(host), 1);
    // Still one: the host's removal of the prop sets off no second explosion on the client.
    EXPECT_EQ(Explosions(client), 1);
}

TEST_F(Destructibles, ATumblingPropWaitsForRestBeforeItIsDestroyed) {
    Peer& solo = AddPeer();
    sc::GameObject* crate = solo.net->NetSpawnRoomObject("Spawnables/Crate", {0, 0, 0}, {});
    Props& prop = *crate->GetComponent<Props>();
    const uint32_t id = IdOf(*crate);
    Run(2.0f);
    for (float left = prop.HP; left >= 0; left -= 100) prop.GetDamage(300);
    // Set after the hits, because a settled crate is frozen and the hits are what set it moving.
    // At 9.8 m/s² a throw of 3 m/s lasts about 0.6 s, so the check after 0.5 s finds the crate
    // still in the air.
    crate->GetComponent<sc::Rigidbody>()->SetVelocity({0, 3, 0});  // thrown up by the hit
    Run(0.5f);
    // Asserted first because prop is a reference into the crate and may be read only while the
    // crate exists.
    ASSERT_NE(CopyOn(solo, id), nullptr);
    EXPECT_FALSE(prop.Destroyed);
    Run(2.0f);
    EXPECT_EQ(CopyOn(solo, id), nullptr);
    EXPECT_EQ(Explosions(solo), 1);
}

// The lamp hangs at height 3 with nothing under it, so a body set moving by the damage would fall.
TEST_F(Destructibles, APropWithInfiniteHpMovesButKeepsItsHp) {
    Peer& solo = AddPeer();
    sc::GameObject* lamp = solo.net->NetSpawnRoomObject("Spawnables/Lamp", {0, 3, 0}, {});
    Props& prop = *lamp->GetComponent<Props>();
    Step(2);
    const float hp = prop.HP;
    prop.GetDamage(1000);
    Run(0.5f);
    EXPECT_EQ(prop.HP, hp);
    EXPECT_TRUE(lamp->GetComponent<sc::Rigidbody>()->isKinematic) << "a lamp is never set moving";
}

TEST_F(Destructibles, WallsAndWindowsShatterOnEveryPeerAndOnlyAWindowAlertsAndGoes) {
    Peer& host = AddPeer();
    Peer& client = AddPeer();
    // id and listeners are filled in by the loop below, with index 0 for the host and 1 for the
    // client. The wall and the window stand 60 m apart so that the window's alert cannot reach the
    // wall's guard, which must count none.
    struct Case { const char* path; bool glass; float x; uint32_t id = 0; Listener* listeners[2] = {}; };
    Case cases[] = {{"Spawnables/BreakableWall", false, -30}, {"Spawnables/Window", true, 30}};
    for (Case& c : cases) {
        for (int i = 0; i < 2; ++i) {  // a guard 3 m from it on each peer
            // The guards are local objects, one in each scene, so each counts only the alerts
            // raised by its own peer's copy of the wall or window.
            sc::GameObject& guard = peers[static_cast<size_t>(i)]->scene().CreateObject("Guard");
            guard.transform().localPosition = {c.x + 3, 1, 0};
            guard.AddComponent<sc::BoxCollider>();
            c.listeners[i] = &guard.AddComponent<Listener>();
        }
        c.id = IdOf(*host.net->NetSpawnRoomObject(c.path, {c.x, 0, 0}, {}));
    }
    Step(3);
    // Broken from the client, although the host spawned them: the break has to reach the host too.
    for (Case& c : cases) On<BreakableWall>(client, c.id)->Fragment();
    Step(2);
    for (Case& c : cases) {
        SCOPED_TRACE(c.path);
        for (Peer* p : {&host, &client}) {
            BreakableWall& w = *On<BreakableWall>(*p, c.id);
            EXPECT_TRUE(w.Fragmented);
            EXPECT_FALSE(w.mainpart->GetComponent<sc::Renderer>()->enabled()) << "the intact mesh goes at once";
            ASSERT_FALSE(w.parts.empty());
            for (auto& part : w.parts) EXPECT_TRUE(part->activeSelf());
            EXPECT_EQ(w.parts.front()->tag(), tags::Fragments);
        }
        for (Listener* l : c.listeners) EXPECT_EQ(l->alerts, c.glass ? 1 : 0);
    }
    // The intact part goes in two stages: its renderer is off within two frames, the whole object
    // is inactive 0.3 s later.
    Run(0.3f);
    for (Case& c : cases) EXPECT_FALSE(On<BreakableWall>(host, c.id)->mainpart->activeSelf());

    Run(1.2f);  // 1.5 s after the break: hit again
    // A second hit, this time from the host, alerts the guards again but does not put off the
    // window's removal: it is gone 0.6 s later, counted from the first break.
    for (Case& c : cases) On<BreakableWall>(host, c.id)->Fragment();
    Step(2);
    for (Case& c : cases)
        for (Listener* l : c.listeners) EXPECT_EQ(l->alerts, c.glass ? 2 : 0) << c.path;
    Run(0.6f);  // 2.1 s after the first break
    for (Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Compares "gone" with "is glass", so it also requires the broken wall to stay.
        EXPECT_EQ(CopyOn(host, c.id) == nullptr, c.glass);
        EXPECT_EQ(CopyOn(client, c.id) == nullptr, c.glass);
    }
}

TEST_F(Destructibles, ABulletHurtsThePlayerOnThePeerOfTheContactAndTheHostsCopyRemovesItEverywhere) {
    Peer& host = AddPeer();
    Peer& client = AddPeer();
    // Both scenes get the same wall, with its near face at x = 14.5, so the two copies of the
    // bullet have the same thing to stop them.
    for (Peer* p : {&host, &client}) {
        sc::GameObject& wall = p->scene().CreateObject("Wall");
        wall.layer = layers::Ground;
        wall.transform().localPosition = {15, 1, 0};
        wall.AddComponent<sc::BoxCollider>().size = {1, 4, 4};
    }
    // The player stands in the bullet's path only on the client: the host's copy flies on
    // to the wall.
    sc::GameObject& body = client.scene().CreateObject("Body");
    body.SetTag(tags::Player);
    body.layer = layers::Player;
    body.transform().localPosition = {5, 1, 0};
    // The near face is at x = 4.7, about 10 m before the wall.
    body.AddComponent<sc::BoxCollider>().size = {0.6f, 1.8f, 0.6f};
    Health& health = body.AddComponent<Health>();

    const sc::Quat east = sc::Quat::LookRotation({1, 0, 0}, {0, 1, 0});
    sc::GameObject* bullet = host.net->NetSpawn(spawn::GuardBullet, {0, 1, 0}, east);
    ASSERT_NE(bullet, nullptr);
    const uint32_t id = IdOf(*bullet);
    // Read now, since the bullet no longer exists when the damage is compared for the last time.
    const int damage = bullet->GetComponent<BulletScript>()->damage;
    // Long enough for the client's copy to reach the player at 4.7 m, too short for the host's to
    // reach the wall at 14.5 m. That holds for speeds between roughly 19 and 58 m/s, so a change
    // to the bullet's speed may need new times or distances here.
    Run(0.25f);
    EXPECT_EQ(health.taken, damage);
    ASSERT_NE(CopyOn(host, id), nullptr) << "the host's copy is still on its way to the wall";
    Run(0.5f);
    EXPECT_EQ(CopyOn(host, id), nullptr);
    EXPECT_EQ(CopyOn(client, id), nullptr);
    // Unchanged after the removal: the one contact hurt the player once.
    EXPECT_EQ(health.taken, damage);

    // One into open space goes when its lifetime ends.
    sc::GameObject* stray = host.net->NetSpawn(spawn::GuardBullet, {0, 1, 0}, sc::Quat::LookRotation({0, 0, 1}, {0, 1, 0}));
    const uint32_t strayId = IdOf(*stray);
    const float life = stray->GetComponent<BulletScript>()->destroyAfter;
    // The checks bracket the lifetime: the bullet is still there 0.3 s before its end and gone on
    // both peers 0.2 s after it.
    Run(life - 0.3f);
    EXPECT_NE(CopyOn(client, strayId), nullptr);
    Run(0.5f);
    EXPECT_EQ(CopyOn(host, strayId), nullptr);
    EXPECT_EQ(CopyOn(client, strayId), nullptr);
}

TEST_F(Destructibles, ABulletBreaksGlassAndWindowsButNotWalls) {
    Peer& solo = AddPeer();
    struct Case { const char* path; bool breaks; float z; uint32_t id = 0; };
    // Set 10 m apart along z, so each bullet meets only the target in its own lane.
    Case cases[] = {{"Spawnables/Window", true, 0}, {"Spawnables/BreakableWall", false, 10}};
    const sc::Quat east = sc::Quat::LookRotation({1, 0, 0}, {0, 1, 0});
    for (Case& c : cases) {
        // Turned across the bullets' path, 4 m ahead.
        c.id = IdOf(*solo.net->NetSpawnRoomObject(c.path, {4, 0, c.z}, east));
        solo.net->NetSpawn(spawn::GuardBullet, {0, 1.3f, c.z}, east);
    }
    // Enough for the bullets to arrive, yet short of the removal of a broken window, which must
    // still exist for Fragmented to be read.
    Run(0.5f);
    for (Case& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_NE(On<BreakableWall>(solo, c.id), nullptr);
        EXPECT_EQ(On<BreakableWall>(solo, c.id)->Fragmented, c.breaks);
    }
}

TEST_F(Destructibles, AnImpactSetsNearPropsMovingAndEffectsRemoveThemselves) {
    Peer& solo = AddPeer();
    // Made by Instantiate, so these crates exist in this scene only. They stand 1.5 m and 3 m from
    // the impacts, and the reach of the impact must lie between the two.
    Props* near = solo.scene().Instantiate("Spawnables/Crate", {1.5f, 0, 0})->GetComponent<Props>();
    Props* far = solo.scene().Instantiate("Spawnables/Crate", {-3, 0, 0})->GetComponent<Props>();
    Run(2.0f);  // settled: frozen
    ASSERT_TRUE(near->GetComponent<sc::Rigidbody>()->isKinematic);
    sc::GameObject* impact = solo.scene().Instantiate("BulletImpact", {0, 0.4f, 0});
    sc::GameObject* concrete = solo.scene().Instantiate(spawn::ConcreteImpact, {0, 0.4f, 0});
    sc::GameObject* shot = solo.scene().Instantiate("Shot", {0, 1, 0});
    ASSERT_TRUE(impact && concrete && shot);
    // Handles turn null when their object is destroyed; the raw pointers would dangle by the time
    // of the last check.
    const sc::Handle<sc::GameObject> handles[] = {impact, concrete, shot};
    Step(2);
    EXPECT_FALSE(near->GetComponent<sc::Rigidbody>()->isKinematic);
    EXPECT_TRUE(far->GetComponent<sc::Rigidbody>()->isKinematic);
    const float timer = shot->GetComponent<DestroyIn>()->Timer;
    auto* source = shot->GetComponent<sc::AudioSource>();
    ASSERT_NE(source, nullptr);
    Run(timer * 0.5f);
    // The sound's range shrinks along with the timer: halfway through it should be half of x,
    // within a twentieth of x.
    EXPECT_NEAR(source->maxDistance, shot->GetComponent<DestroyIn>()->x * 0.5f, shot->GetComponent<DestroyIn>()->x * 0.05f);
    Run(2.5f);
    for (auto& h : handles) EXPECT_EQ(h.get(), nullptr);
}

TEST(GrappleJiggleTest, TheRopeWobblesAfterALaunchThenStraightensAndAShortOneIsNotDrawn) {
    sc::Runtime rt;
    rt.log().SetMinLevel(sc::LogLevel::Error);
    rt.RegisterScene(0, "Test", [](sc::Scene&) {});
    rt.LoadScene(0);
    sc::Scene& s = rt.scene();
    sc::GameObject& start = s.CreateObject("Hookstart");
    sc::GameObject& hook = s.CreateObject("Hook");
    sc::GameObject& ropeObject = s.CreateObject("Rope");
    auto& line = ropeObject.AddComponent<sc::LineRenderer>();
    auto& rope = ropeObject.AddComponent<GrappleJiggle>();
    rope.Hookstart = &start;
    rope.Hook = &hook;
    rope.rend = &line;
    // The number of points follows from length over this distance: 5 / 0.5 gives the 10 expected
    // after the launch, while 0.2 / 0.5 = 0.4 rounds to 0 and draws nothing.
    rope.Division_Distance = 0.5f;
    rope.CurvePeriod = 10;
    // Taken per second, a period of 10 falling by 10 is used up after about 1 s; the 90 frames at
    // the end last 1.5 s.
    rope.PeriodDecreaseRate = 10;

    hook.transform().localPosition = {0, 0, 5};
    rt.Frame(kDt);
    EXPECT_EQ(line.positionCount(), 2) << "straight before a launch";

    rope.HookLaunch();
    rt.Frame(kDt);
    // An assert, because the reads of points up to index 9 depend on it.
    ASSERT_EQ(line.positionCount(), 10);
    EXPECT_EQ(line.GetPosition(0), start.transform().position());
    EXPECT_EQ(line.GetPosition(9), hook.transform().position());
    bool waves = false;
    // Both ends lie at y = 0, so height at a point between them can only come from the wave. The
    // ends are left out because they are pinned to the two objects.
    for (int i = 1; i < 9; ++i) waves |= std::abs(line.GetPosition(i).y) > 1e-3f;
    EXPECT_TRUE(waves);

    hook.transform().localPosition = {0, 0, 0.2f};  // shorter than half a division
    rt.Frame(kDt);
    EXPECT_EQ(line.positionCount(), 0);

    for (int i = 0; i < 90; ++i) rt.Frame(kDt);  // the wave has died away
    EXPECT_EQ(rope.curveperiodtemp, 0);
    // The hook is still only 0.2 away, yet the rope is drawn again: the minimum length counts only
    // while the wave lasts, and a straight rope needs just its two ends.
    EXPECT_EQ(line.positionCount(), 2);
}

}  // namespace
}  // namespace game::test
