// Security cameras, decoys and the minimal guard on the shipped templates, on one device
// and across a host and a client on the in-process hub, at a fixed frame time.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "common/Send.h"
#include "common/Tags.h"
#include "common/SoundAlertReceiver.h"
#include "content/Builders.h"
#include "content/Content.h"
#include "enemies/EnemyAI.h"
#include "enemies/EnemyCam.h"
#include "enemies/EnemyDecoy.h"
#include "enemies/EnemyNEW.h"
#include "enemies/OwnBody.h"
#include "mission/MissionFixture.h"
#include "platform/physics/SphereCollider.h"

namespace game::test {
namespace {

using content::SolidBox;

/// Stands in for a guard: records every investigate alert it receives.
class AlertLog : public sc::Component, public SoundAlertReceiver {
    // Sits on the same object as a collider, so an alert that searches colliders for a
    // SoundAlertReceiver finds it as it would a guard.
    SC_COMPONENT(AlertLog)
public:
    struct Alert {
        double at;
        sc::Vec3 pos;
    };
    std::vector<Alert> alerts;
    // Left empty so that plain look alerts don't enter the list; the alert counts in the tests are
    // investigate alerts alone.
    void LookAt_LookAround(sc::Vec3, float) override {}
    // Stamped with the device's scaled time, the clock the tests read for their start time, so the
    // two can be subtracted.
    void InvestigateThenLook(sc::Vec3 pos) override { alerts.push_back({runtime().time().scaledTime, pos}); }
};

/// Counts the camera's destroy messages that reach this copy.
class DisableCount : public sc::Component {
    // Added beside an EnemyCam, it handles the same message as the camera does, which lets a test
    // count messages and not just their effect.
    SC_COMPONENT(DisableCount)
public:
    int received = 0;
    void DisableRPC() { ++received; }
    static void Reflect(sc::TypeBuilder<DisableCount>& t) { Handle<msg::DisableRPC>(t, &DisableCount::DisableRPC); }
};

// The template's name, not the object's: the marker it builds is called "Boom", and that is the
// name Booms() looks for.
constexpr const char* kBoom = "SmallExplosion";
// Where a client's own body stands, seen by no camera, decoy or guard of these tests.
constexpr sc::Vec3 kOutOfSight{-35, 0.5f, 165};

class Security : public Peers {
protected:
    // Gives each device the same templates and floor, since a peer needs the template to build its
    // copy of a networked object. Tests with several devices pass a different seed to each.
    Device& Start(uint64_t seed = 1) {
        Device& d = AddDevice(seed);
        content::RegisterSecurityTemplates(*d.rt);
        content::RegisterEnemyTemplates(*d.rt);
        content::RegisterPlayerTemplate(*d.rt);  // for the bodies of players whose shots count
        // The camera's explosion: a marker object that counts as one per peer.
        d.rt->templates().Register(kBoom, [](sc::Scene& s) -> sc::GameObject& { return s.CreateObject("Boom"); });
        {
            auto batch = d.scene().BeginBatch();
            // The centre is at y = -0.5 with a height of 1, so the walking surface is y = 0. It
            // covers x from -40 to 40 and z from 160 to 240.
            SolidBox(d.scene(), nullptr, "Floor", {0, -0.5f, 200}, {80, 1, 80}, {}, layers::Ground, "Floor",
                     sc::Color::white());
        }
        d.manager->WallFloorSpawnableLayer = sc::LayerMask::Layer(layers::Ground);
        return d;
    }

    static sc::GameObject* Spawn(Device& host, const char* kind, sc::Vec3 at, float yaw = 0) {
        return host.net->NetSpawnRoomObject(std::string("Spawnables/") + kind, at, sc::Quat::Euler(0, yaw, 0), 0);
    }

    // Finds another device's copy of a networked object by its view id, which is the same on every
    // peer. It gives null when that device has no such view, as after a removal, or when no T is
    // found under it. The search goes into children because the component need not be on the root.
    template <class T>
    static T* Copy(Device& d, const sc::GameObject& root) {
        sc::NetView* v = d.net->FindView(root.GetComponent<sc::NetView>()->viewId());
        return v ? v->gameObject().GetComponentInChildren<T>() : nullptr;
    }

    /// A guard stand-in with a collider on its own object, where alerts find it.
    static AlertLog& Listener(Device& d, sc::Vec3 at) {
        // The batch stays open until the function returns, so position, layer, collider and log
        // are all in place when it closes.
        auto batch = d.scene().BeginBatch();
        sc::GameObject& o = d.scene().CreateObject("Listener");
        o.transform().localPosition = at;
        o.layer = layers::Enemy;
        o.AddComponent<sc::SphereCollider>().radius = 0.3f;
        return o.AddComponent<AlertLog>();
    }

    /// Where a player stands inside the camera's view volume.
    static sc::Vec3 InView(const EnemyCam& cam) {
        // Takes x and z from the view volume itself, so the spot follows the template if its view
        // is moved. The height is fixed at 0.9 because a player stands on the floor, not at the
        // volume's centre.
        const DetectObstruction* view = cam.detectplayer.get();
        const sc::Vec3 c = view->transform().position();
        return {c.x, 0.9f, c.z};
    }

    static int Booms(Device& d) {
        int n = 0;
        // Looks at scene roots only, so it counts markers that have no parent. Nothing in the
        // marker's template removes it, so an earlier explosion still shows in a later count.
        for (const sc::GameObject* o : d.scene().roots())
            if (o->name == "Boom") ++n;
        return n;
    }

    // Advances one device by frames of a chosen length, for tests where the exact sum of frame
    // times matters. Step() counts as 1/60 s a frame in these tests.
    void Frames(Device& only, int n, float dt) {
        for (int i = 0; i < n; ++i) only.rt->Frame(dt);
    }
};

const sc::Vec3 kCamAt{0, 3, 200};

TEST_F(Security, ACameraReportsAPlayerInViewOnlyAtItsThreeSecondTicksAndBlinksEachTime) {
    struct Case {
        const char* what;
        bool disabled;
        // Seconds after the camera's spawn at which an alert is due. The same number of blinks is
        // expected.
        std::vector<double> ticks;
    };
    const Case cases[] = {
        {"working: a report at 1, 4, 7 and 10 s", false, {1, 4, 7, 10}},
        {"disabled: sees nothing and never blinks", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from no devices, so a camera, body or alert of the previous case can't
        // count in this one.
        devices.clear();
        Device& host = Start();
        GoOffline(host);
        sc::GameObject* root = Spawn(host, "SecurityCamera", kCamAt);
        ASSERT_NE(root, nullptr);
        EnemyCam* cam = root->GetComponentInChildren<EnemyCam>();
        ASSERT_NE(cam, nullptr);
        // The view looks down into the room, not at the ceiling.
        EXPECT_LT(cam->detectplayer->transform().position().y, kCamAt.y - 1);
        // Sets the flag directly instead of calling Disable(), so the camera isn't destroyed and
        // stays in the scene for the whole run.
        cam->Disabled = c.disabled;
        const double t0 = host.rt->time().scaledTime;
        const sc::Vec3 standing = InView(*cam);
        Body(host.scene(), standing);
        AlertLog& guard = Listener(host, {5, 0.5f, 205});
        int lightFrames = 0, blinks = 0;
        bool wasOn = false;
        // Eleven seconds take in the tick at 10 s and stop before the next one at 13 s.
        for (int f = 0; f < 60 * 11; ++f) {
            Step();
            const bool on = cam->LightEffect->activeSelf();
            lightFrames += on;
            // Counts the change from off to on, so a light that stays on for several frames is one
            // blink.
            blinks += on && !wasOn;
            wasOn = on;
        }
        ASSERT_EQ(guard.alerts.size(), c.ticks.size());
        for (size_t i = 0; i < c.ticks.size(); ++i) {
            // The margin is a frame and a half, 0.025 s.
            EXPECT_NEAR(guard.alerts[i].at - t0, c.ticks[i], 1.5 / 60);
            EXPECT_LT((guard.alerts[i].pos - standing).magnitude(), 0.01f);
        }
        EXPECT_EQ(blinks, static_cast<int>(c.ticks.size()));
        // 0.1 s is 6 frames, so four blinks give 24 lit frames, give or take one for each blink.
        // With no ticks the margin is zero as well, and a single lit frame fails the disabled
        // case.
        EXPECT_NEAR(lightFrames, 6 * static_cast<int>(c.ticks.size()), c.ticks.size());  // 0.1 s each
    }
}

TEST_F(Security, ACameraWithAnEmptyViewOnlyBlinksAndReachesNoGuardBeyondTwentyMetres) {
    Device& host = Start();
    GoOffline(host);
    EnemyCam* cam = Spawn(host, "SecurityCamera", kCamAt)->GetComponentInChildren<EnemyCam>();
    AlertLog& near = Listener(host, {0, 0.5f, 210});
    // 21.5 m from the camera along z, just past the twenty; the near listener is 10 m away.
    AlertLog& far = Listener(host, {0, 0.5f, 221.5f});
    sc::GameObject& body = Body(host.scene(), {30, 0.9f, 230});  // out of view
    // Two seconds include the tick at 1 s, which finds the view empty.
    Step(60 * 2);
    EXPECT_TRUE(near.alerts.empty());
    body.transform().SetPosition(InView(*cam));
    // This runs to 5 s and so includes the tick at 4 s but not the one at 7 s, hence exactly one
    // alert.
    Step(60 * 3);
    EXPECT_EQ(near.alerts.size(), 1u);
    EXPECT_TRUE(far.alerts.empty());
}

TEST_F(Security, ADestroyedCameraTellsEveryPeerOnceAndNeverAlertsAgain) {
    struct Case {
        const char* what;
        bool hostToo;  // the host shoots it in the same frame as the client
    };
    for (const Case& c : {Case{"the client, twice", false}, Case{"the client and the host at once", true}}) {
        SCOPED_TRACE(c.what);
        devices.clear();
        Device& host = Start(1);
        Device& client = Start(2);
        Join(host);
        Join(client);
        sc::GameObject* root = Spawn(host, "SecurityCamera", kCamAt);
        ASSERT_NE(root, nullptr);
        EnemyCam* hostCam = root->GetComponentInChildren<EnemyCam>();
        OwnBody(client, kOutOfSight);
        Step(5);
        EnemyCam* clientCam = Copy<EnemyCam>(client, *root);
        ASSERT_NE(clientCam, nullptr);
        std::vector<AlertLog*> guards;
        for (Device* d : {&host, &client}) {
            // Body and listener are added to each device's own scene, because each peer's camera
            // copy looks at and alerts what is in its own scene. One alert on each listener shows
            // that both copies work.
            Body(d->scene(), InView(*hostCam));
            guards.push_back(&Listener(*d, {5, 0.5f, 205}));
        }
        Step(60 * 2);  // past the first tick, before the second
        for (AlertLog* g : guards) EXPECT_EQ(g->alerts.size(), 1u);

        // Read before the camera is shot: the removal takes the root away, and its view can't be
        // asked afterwards.
        const uint32_t id = root->GetComponent<sc::NetView>()->viewId();
        clientCam->Disable();
        clientCam->Disable();
        // No Step() has run since the client's calls, so the host doesn't know of them yet and
        // sends its own message too. Each peer must then take two messages as one destruction.
        if (c.hostToo) hostCam->Disable();
        // Checked before any frame runs: the peer that shoots applies the change to its own copy
        // at once, without waiting for the network.
        EXPECT_TRUE(clientCam->Disabled);
        EXPECT_FALSE(clientCam->LightEffect->activeSelf());
        Step(10);
        // From here on the camera pointers must not be used, as the objects behind them are gone;
        // the view id and the scene's markers are enough to check.
        for (Device* d : {&host, &client}) {
            EXPECT_EQ(d->net->FindView(id), nullptr) << "the host removed the camera everywhere";
            EXPECT_EQ(Booms(*d), 1);
        }
        // Brings the total to about 10.25 s, past the ticks a working camera would have had at 4,
        // 7 and 10 s.
        Step(60 * 8);
        for (AlertLog* g : guards) EXPECT_EQ(g->alerts.size(), 1u);
    }
}

TEST_F(Security, DisableTwiceAndADamageOnOnePeerSendOneMessage) {
    Device& host = Start(1);
    Device& client = Start(2);
    Join(host);
    Join(client);
    sc::GameObject* root = Spawn(host, "SecurityCamera", kCamAt);
    OwnBody(client, kOutOfSight);
    Step(5);
    EnemyCam* clientCam = Copy<EnemyCam>(client, *root);
    ASSERT_NE(clientCam, nullptr);
    // The sender's own share runs at once, so the count is complete before the host's
    // removal arrives.
    DisableCount& counted = clientCam->gameObject().AddComponent<DisableCount>();
    clientCam->Disable();
    clientCam->Disable();
    // Damage is another way to destroy the camera. Coming after Disable(), it must not send a
    // second message.
    clientCam->GetDamage(30);
    EXPECT_EQ(counted.received, 1);
    Step(10);
    EXPECT_EQ(Booms(host), 1);
    EXPECT_EQ(Booms(client), 1);
}

TEST_F(Security, ACameraAlertSendsItsPeersOwnGuardCopiesWithAClearLineToInvestigate) {
    Device& host = Start(1);
    Device& client = Start(2);
    Join(host);
    Join(client);
    EnemyCam* cam = Spawn(host, "SecurityCamera", kCamAt)->GetComponentInChildren<EnemyCam>();
    // About 11.7 m from the camera on the ground, while the far guard is 22 m away. Both are
    // turned by 180 degrees, to face the camera's side of the room.
    sc::GameObject* nearGuard = Spawn(host, "Enemy", {6, 0, 210}, 180);
    sc::GameObject* farGuard = Spawn(host, "Enemy", {0, 0, 222}, 180);
    ASSERT_NE(nearGuard, nullptr);
    ASSERT_NE(farGuard, nullptr);
    // Keeps the host's guards where they were put, so that the distances still hold when the tick
    // comes.
    for (EnemyAI* g : {nearGuard->GetComponent<EnemyAI>(), farGuard->GetComponent<EnemyAI>()}) g->Can_Patrol = false;
    Step(5);
    const sc::Vec3 standing = InView(*cam);
    for (Device* d : {&host, &client}) Body(d->scene(), standing);
    // With the 5 frames before, this is 70 frames or about 1.17 s: past the tick at 1 s and well
    // before the one at 4 s.
    Step(65);
    for (Device* d : {&host, &client}) {
        SCOPED_TRACE(d == &host ? "host" : "client");
        EnemyAI* near = Copy<EnemyAI>(*d, *nearGuard);
        EnemyAI* far = Copy<EnemyAI>(*d, *farGuard);
        ASSERT_NE(near, nullptr);
        ASSERT_NE(far, nullptr);
        EXPECT_TRUE(near->Investigating);
        // Height is dropped and 1.5 m allowed because a guard may head for a point beside the
        // alert. An offset of up to 1 m on both x and z is at most 1.41 m.
        EXPECT_LT((sc::Vec3{near->MovePos.x, 0, near->MovePos.z} - sc::Vec3{standing.x, 0, standing.z}).magnitude(),
                  1.5f);
        EXPECT_FALSE(far->Investigating);
    }
}

TEST_F(Security, AGunRayReachesTheCameraAndTheDecoyThroughTheirTaggedColliders) {
    Device& host = Start();
    GoOffline(host);
    Spawn(host, "SecurityCamera", kCamAt);
    // Turned by 37 degrees, so the ray along z meets the decoy at a slant and not square on.
    Spawn(host, "Decoy", {0, 0.02f, 190}, 37);
    Step(2);
    // The gun's mask: default, walls and floors, enemies, props.
    const sc::LayerMask gun = sc::LayerMask::Layer(layers::Default) | sc::LayerMask::Layer(layers::Ground) |
                              sc::LayerMask::Layer(layers::Enemy) | sc::LayerMask::Layer(layers::Props);
    auto& world = host.scene().system<sc::PhysicsWorld>();
    struct Case {
        const char* what;
        sc::Vec3 from, to;
        const char* tag;
    };
    const Case cases[] = {
        {"camera", {0, 2.2f, 206}, {0, 3, 200.15f}, tags::EnemyCam},
        {"decoy", {0, 1.2f, 185}, {0, 1.2f, 190}, tags::Wall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sc::RaycastHit hit;
        // The direction has length 1 because the reach is given separately. 20 m is ample: the
        // camera's ray needs about 5.9 m and the decoy's 5 m.
        ASSERT_TRUE(world.Raycast(c.from, (c.to - c.from).normalized(), hit, 20, gun));
        EXPECT_EQ(hit.collider->gameObject().tag(), c.tag);
        if (std::string(c.tag) == tags::EnemyCam) {
            // A right tag is not enough: the object the hit reports must also carry the interface
            // through which a shot takes effect.
            EXPECT_NE(hit.gameObject->GetComponent<Disableable>(), nullptr);
        } else {
            EXPECT_NE(hit.gameObject->GetComponent<ShotTarget>(), nullptr);
        }
    }
}

TEST_F(Security, ADecoyShotThreeTimesAlertsThreeTimesOnEveryPeerAndFallsOnce) {
    Device& host = Start(1);
    Device& client = Start(2);
    Join(host);
    Join(client);
    const sc::Vec3 at{0, 0.02f, 200};
    sc::GameObject* root = Spawn(host, "Decoy", at, 90);
    ASSERT_NE(root, nullptr);
    OwnBody(client, kOutOfSight);
    Step(5);
    EnemyDecoy* hostDecoy = root->GetComponentInChildren<EnemyDecoy>();
    EnemyDecoy* decoy = Copy<EnemyDecoy>(client, *root);
    ASSERT_NE(decoy, nullptr);
    std::vector<AlertLog*> guards;
    for (Device* d : {&host, &client}) guards.push_back(&Listener(*d, {4, 0.5f, 204}));
    const AlertLog& beyond = Listener(host, {0, 0.5f, 211});  // beyond 10 m
    // Standing: the figure upright, whatever the placement's yaw.
    const sc::Transform& figure = *decoy->transform().Find("Figure");
    EXPECT_GT(figure.up().y, 0.99f);

    // The alert goes to the decoy's position plus its up direction at the time of the hit:
    // sideways while it stands tilted, straight above once it has fallen.
    const sc::Vec3 first = decoy->transform().position() + decoy->transform().up();
    // Uses the position from before the fall for later alerts too, so the test also requires that
    // falling turns the decoy without moving it.
    const sc::Vec3 above = decoy->transform().position() + sc::Vec3{0, 1, 0};
    // All three shots are made on the client's copy, so what the host's decoy and listener show
    // arrived over the network.
    decoy->GetShot({0, 1, 180});
    Step(10);
    EXPECT_GT(decoy->rotation, -90);
    EXPECT_LT(decoy->rotation, 0);  // a sixth of a second into a third-of-a-second fall
    // 25 frames in all, about 0.42 s, which is more than the fall's third of a second.
    Step(15);
    EXPECT_FLOAT_EQ(decoy->rotation, 0);
    EXPECT_LT(std::fabs(figure.up().y), 0.01f) << "fallen flat";
    for (int shot = 0; shot < 2; ++shot) {
        decoy->GetShot({0, 1, 180});
        Step(2);
        // Two frames into a restarted fall the angle would still be well below 0, so a restart
        // couldn't pass unnoticed here.
        EXPECT_FLOAT_EQ(decoy->rotation, 0) << "a further hit does not restart the fall";
        Step(30);
    }
    for (EnemyDecoy* d : {hostDecoy, decoy}) {
        EXPECT_TRUE(d->Shot);
        // t is the progress of the fall, and 1 or more means it has ended, on the host's copy as
        // well.
        EXPECT_GE(d->t, 1);
    }
    for (AlertLog* g : guards) {
        ASSERT_EQ(g->alerts.size(), 3u);
        EXPECT_LT((g->alerts[0].pos - first).magnitude(), 0.01f);
        EXPECT_LT((g->alerts[1].pos - above).magnitude(), 0.01f);
        EXPECT_LT((g->alerts[2].pos - above).magnitude(), 0.01f);
    }
    EXPECT_TRUE(beyond.alerts.empty());
}

TEST_F(Security, TheMinimalGuardTurnsOnlyAfterMoreThanAFifthOfASecondOfClearSight) {
    struct Case {
        const char* what;
        bool wall;
        float extra;  // seconds of sight beyond the first 0.2 s
        bool turns;
    };
    const Case cases[] = {
        {"exactly 0.2 s: not yet", false, 0, false},
        {"0.2 s and a frame: turns", false, 1.0f / 60, true},
        {"behind a wall: never", true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        devices.clear();
        Device& host = Start();
        GoOffline(host);
        if (c.wall) {
            auto batch = host.scene().BeginBatch();
            // The wall spans x from -3 to 3 and y from 0 to 3. The line from the guard to the body
            // at {2, 204} crosses z = 202 at x = 1, so it is blocked.
            SolidBox(host.scene(), nullptr, "Wall", {0, 1.5f, 202}, {6, 3, 0.2f}, {}, layers::Ground, "Wall",
                     sc::Color::white());
        }
        sc::GameObject* root = Spawn(host, "EnemyNEW", {0, 0.02f, 200});
        ASSERT_NE(root, nullptr);
        EnemyNEW* guard = root->GetComponent<EnemyNEW>();
        Step(2);
        // Taken after the guard has settled for two frames and before the body appears, so any
        // later difference is the turn.
        const sc::Quat before = root->transform().rotation();
        Body(host.scene(), {2, 0.9f, 204});
        // Two frames of 0.1f add up to exactly 0.2f, since doubling a float doesn't round. The
        // guard stands right on the limit, and a comparison with >= instead of > would turn it
        // here.
        Frames(host, 2, 0.1f);
        if (!c.wall) {
            EXPECT_FLOAT_EQ(guard->SeeTimer, 0.2f);
        }
        // One more frame: 1/60 s takes the timer to about 0.217 s and over the limit. Behind the
        // wall it is a whole second, five times the limit, and still must not count.
        if (c.extra > 0) Frames(host, 1, c.extra);
        EXPECT_EQ(guard->SeePlayer, c.turns);
        EXPECT_EQ(sc::Quat::Angle(before, root->transform().rotation()) > 0.1f, c.turns);
        if (c.wall) {
            // The timer must not gather time at all while sight is blocked, or short glimpses
            // later would turn the guard too early.
            EXPECT_EQ(guard->SeeTimer, 0);
        }
    }
}

TEST_F(Security, OnlyTheHostTurnsTheMinimalGuardAndTheClientSeesTheTurn) {
    Device& host = Start(1);
    Device& client = Start(2);
    Join(host);
    Join(client);
    sc::GameObject* root = Spawn(host, "EnemyNEW", {0, 0.02f, 200});
    ASSERT_NE(root, nullptr);
    Step(5);
    EnemyNEW* copy = Copy<EnemyNEW>(client, *root);
    ASSERT_NE(copy, nullptr);
    // Only the client's scene holds a player: the host's copy sees nothing.
    Body(client.scene(), {2, 0.9f, 204});
    // One second with a player in plain sight of the client's copy, far over the fifth of a second
    // that would turn the host's.
    Step(60);
    EXPECT_EQ(copy->SeeTimer, 0);
    EXPECT_NEAR(copy->transform().rotation().eulerAngles().y, 0, 0.5f);
    // Now the host's copy sees one and turns; the client follows through the sync.
    Body(host.scene(), {2, 0.9f, 204});
    Step(120);
    // Yaw is measured from +z towards +x, so x comes first: the body is 2 m to the side and 4 m
    // ahead, which gives about 26.6 degrees.
    const float yaw = std::atan2(2.0f, 4.0f) * sc::Mathf::Rad2Deg;
    EXPECT_NEAR(root->transform().rotation().eulerAngles().y, yaw, 2);
    EXPECT_NEAR(copy->transform().rotation().eulerAngles().y, yaw, 2);
}

class SecurityPlacement : public Security {
protected:
    // The process id keeps test processes that run at the same time from writing to one another's
    // file.
    std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("sc-security-" + std::to_string(::getpid()) + ".json");
    void TearDown() override {
        // Removing a file that was never written is no error, so tests that don't create one can
        // share this fixture.
        std::filesystem::remove(file);
        Security::TearDown();
    }
    // A type with no placement gets no entry in the map, so a caller must check for it before
    // using at(), which throws on a missing key.
    static std::map<std::string, int> Kinds(const LevelHolder& h) {
        std::map<std::string, int> n;
        for (const GuardPlacement& g : h.Guards) ++n[g.type];
        return n;
    }
};

TEST_F(SecurityPlacement, EveryShippedMapHoldsAtLeastTwoCamerasAndADecoy) {
    Device& d = Start();
    d.rt->log().StartCapture();
    content::PlaceSecurity(*d.rt, *d.manager);
    ASSERT_EQ(d.manager->levels.size(), 9u);
    for (size_t i = 0; i < d.manager->levels.size(); ++i) {
        SCOPED_TRACE(i);
        const std::map<std::string, int> n = Kinds(*d.manager->levels[i].get());
        EXPECT_GE(n.count("SecurityCamera") ? n.at("SecurityCamera") : 0, 2);
        EXPECT_GE(n.count("Decoy") ? n.at("Decoy") : 0, 1);
        for (const GuardPlacement& g : d.manager->levels[i]->Guards)
            EXPECT_TRUE(d.rt->templates().Has("Spawnables/" + g.type)) << g.type;
    }
    // A warning doesn't stop the reading, so a shipped entry that was left out would otherwise
    // show only as a lower count. Any entry at Warning or above fails the test.
    for (const sc::LogEntry& e : d.rt->log().captured()) EXPECT_LT(e.level, sc::LogLevel::Warning) << e.text;
}

TEST_F(SecurityPlacement, BadEntriesAreLoggedAndLeftOutAndTheGoodOnesStay) {
    Device& d = Start();
    // The stream is a temporary that closes at the end of this statement, so the whole text is on
    // disk before it is read. Each entry is wrong in its own way, among them a missing position,
    // one with two numbers, one at 5000, a bare number and an object where a list belongs;
    // cameras[1] alone among the cameras is good.
    std::ofstream(file) << R"({"maps": {
        "12": {"cameras": [{"position": [0, 3, 0]}]},
        "x": {},
        "1": {"cameras": [{"facing": 30}, {"position": [1, 2, 3], "facing": 90}, {"position": [1, 2]},
                          {"position": [5000, 0, 0]}, 7],
              "decoys": {"position": [0, 0, 0]},
              "guards": [{"position": [2, 0, 2], "speed": 3}],
              "lamps": []}
    }})";
    d.rt->log().StartCapture();
    content::ReadSecurityPlacements(*d.rt, file.string(), *d.manager);
    // The map's key in the file is its index in levels, so "1" is levels[1]; with nine levels,
    // "12" names none.
    const LevelHolder& map1 = *d.manager->levels[1].get();
    // What stays is cameras[1] and the guard. The guard's unknown "speed" is logged but doesn't
    // cost it its place, unlike a bad position.
    ASSERT_EQ(map1.Guards.size(), 2u);
    EXPECT_EQ(map1.Guards[0].type, "SecurityCamera");
    EXPECT_EQ(map1.Guards[0].position, (sc::Vec3{1, 2, 3}));
    EXPECT_EQ(map1.Guards[0].facing, 90);
    EXPECT_EQ(map1.Guards[1].type, "EnemyNEW");
    // The entries for "12" and "x" must not end up in some other map.
    for (size_t i = 0; i < d.manager->levels.size(); ++i)
        if (i != 1) {
            EXPECT_TRUE(d.manager->levels[i]->Guards.empty()) << i;
        }
    const sc::Log& log = d.rt->log();
    // Each warning has to name the place or key at fault, so that whoever edits the file can find
    // the entry.
    for (const char* needle : {"maps.12", "maps.x", "cameras[0]", "cameras[2]", "cameras[3]", "cameras[4]", "decoys",
                               "speed", "lamps"})
        EXPECT_TRUE(log.Contains(needle, sc::LogLevel::Warning)) << needle;
}

}  // namespace
}  // namespace game::test
