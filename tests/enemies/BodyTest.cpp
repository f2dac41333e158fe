// Bodies that read: what each state of the animator does to the pose (a table over the
// pose function), and the shipped guard template's drawn body: its head where the head
// collider is while it lives, and on the floor beside its body a second after it dies.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "content/Body.h"
#include "content/BodyPose.h"
#include "content/Builders.h"
#include "content/Content.h"
#include "enemies/EnemyAI.h"
#include "enemies/EnemyHealth.h"
#include "mission/MissionFixture.h"
#include "platform/core/Log.h"

#include <unistd.h>

namespace game::test {
namespace {

using content::PoseInput;

// ---- the pose of each state ----

struct Measures {
    // Heights and gunZ are in the body's own space. Angles are in degrees: gunPitch is positive
    // when the muzzle points down, legSpread is the angle between the two legs, and torsoTilt is 0
    // when upright and 90 when lying flat.
    float gunY, gunZ, gunPitch, hipY, legSpread, leftHandY, topY, torsoTilt;
};

// Poses one fixed set of body proportions with default tuning, then chains the part transforms by
// hand, so no scene or animator is needed. The default phase is a quarter turn, where a sine is at
// its peak.
Measures Measure(const PoseInput& in, float phase = sc::Mathf::PI / 2) {
    const content::BodyDims d = content::Proportions(1.62f, 0.2f, 0.36f);
    const content::PoseTuning k;
    const content::Pose p = content::PoseAt(d, k, in, phase);
    // The torso is a child of the rig and the hands, arm and head are children of the torso, so
    // each step multiplies parent first; swapping the factors would put the parts elsewhere.
    const sc::Quat torso = p.rig.rotation * p.torso.rotation;
    const sc::Vec3 torsoAt = p.rig.position + p.rig.rotation * p.torso.position;
    const sc::Vec3 gun = torsoAt + torso * p.hands.position;
    const sc::Vec3 muzzleDir = torso * p.hands.rotation * sc::Vec3{0, 0, 1};
    // The leg directions are left without the rig's rotation: only the angle between them is used,
    // and a rotation shared by both would not change it.
    const sc::Vec3 legL = p.legL.rotation * sc::Vec3{0, -1, 0}, legR = p.legR.rotation * sc::Vec3{0, -1, 0};
    // The hand is the far end of the arm, armLLength down the arm's own -Y from its joint.
    const sc::Vec3 leftHand = torsoAt + torso * (p.armL.position + p.armL.rotation * sc::Vec3{0, -p.armLLength, 0});
    const sc::Vec3 top = torsoAt + torso * (p.head.position + p.head.rotation * sc::Vec3{0, d.headY - d.neck, 0});
    // Rounding can push a dot product slightly past 1, where asin and acos give NaN and every
    // comparison in the table would fail; the clamps prevent that. The minus sign makes down
    // positive: a muzzle direction with y = -0.5 reads as 30 degrees.
    return {gun.y,
            gun.z,
            std::asin(sc::Mathf::Clamp(-muzzleDir.y, -1.0f, 1.0f)) * sc::Mathf::Rad2Deg,
            torsoAt.y,
            std::acos(sc::Mathf::Clamp(sc::Vec3::Dot(legL, legR), -1.0f, 1.0f)) * sc::Mathf::Rad2Deg,
            leftHand.y,
            top.y,
            std::acos(sc::Mathf::Clamp((torso * sc::Vec3{0, 1, 0}).y, -1.0f, 1.0f)) * sc::Mathf::Rad2Deg};
}

// Each case changes the input in one way and checks the measures by a margin, so retuning a pose
// is fine as long as it still reads as that state.
TEST(BodyPoses, EachStateOfTheAnimatorChangesThePoseTheWayItReads) {
    const Measures idle = Measure({});
    struct Case {
        const char* what;
        std::function<void(PoseInput&)> set;
        std::function<bool(const Measures&)> reads;
    };
    // Most cases are judged against idle, but running is judged against walking, and the shot and
    // the reload against plain aiming, so that only the added effect counts. The aiming case also
    // requires the idle gun to droop by over 20 degrees, or levelling it would prove nothing. For
    // dead, 0 is the moment of death, still standing, and 1 is a second later.
    const Case cases[] = {
        {"walking spreads the legs", [](PoseInput& i) { i.speed = 1; },
         [&](const Measures& m) { return m.legSpread > idle.legSpread + 30; }},
        {"running spreads them further and leans forward", [](PoseInput& i) { i.speed = 2; },
         [&](const Measures& m) { return m.legSpread > Measure({.speed = 1}).legSpread + 20 && m.torsoTilt > 10; }},
        {"aiming raises the gun level", [](PoseInput& i) { i.aim = 1; },
         [&](const Measures& m) { return m.gunY > idle.gunY + 0.15f && std::fabs(m.gunPitch) < 5 && idle.gunPitch > 20; }},
        {"looking down tips the aimed gun down", [](PoseInput& i) { i.aim = 1, i.pitch = 40; },
         [&](const Measures& m) { return m.gunPitch > 30; }},
        {"a shot pushes the aimed gun back", [](PoseInput& i) { i.aim = 1, i.kick = 1; },
         [&](const Measures& m) { return m.gunZ < Measure({.aim = 1}).gunZ - 0.03f; }},
        {"a reload lowers the gun and takes the left hand down to it", [](PoseInput& i) { i.aim = 1, i.reloading = 1, i.reload = 0.5f; },
         [&](const Measures& m) { return m.gunY < Measure({.aim = 1}).gunY - 0.15f && m.leftHandY < m.gunY - 0.1f; }},
        {"a crouch lowers the hips", [](PoseInput& i) { i.crouch = 1; },
         [&](const Measures& m) { return m.hipY < idle.hipY - 0.2f; }},
        {"down sits on the ground", [](PoseInput& i) { i.downed = 1; },
         [&](const Measures& m) { return m.hipY < 0.35f && m.topY > 0.9f; }},
        {"flashed covers the eyes", [](PoseInput& i) { i.cover = 1; },
         [&](const Measures& m) { return m.leftHandY > idle.topY - 0.25f; }},
        {"dead for a second lies on the floor", [](PoseInput& i) { i.dead = 1; },
         [&](const Measures& m) { return m.topY < 0.4f && m.topY > 0 && m.torsoTilt > 80; }},
        {"just dead still stands", [](PoseInput& i) { i.dead = 0; },
         [&](const Measures& m) { return m.topY > idle.topY - 0.05f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh input for each case keeps one case's settings out of the next.
        PoseInput in;
        c.set(in);
        EXPECT_TRUE(c.reads(Measure(in)));
    }
}

TEST(BodyPoses, BadValuesInThePosesFileAreALineEachAndKeepTheirDefaults) {
    namespace fs = std::filesystem;
    // The process id in the name keeps test runs going on at the same time from overwriting each
    // other's file.
    const fs::path file = fs::temp_directory_path() / ("sc-poses-" + std::to_string(::getpid()) + ".json");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // LoadPoses opens the file. Of the five entries only stride is good.
    std::ofstream(file) << R"({"deathTime": 0, "walk": {"speed": 0, "stride": 30}, "run": {"lean": 90}, "sway": 1})";
    sc::Log log;
    log.SetSink(nullptr);
    // Capture has to start before the load, or its warnings would not be there to count.
    log.StartCapture();
    const content::PoseTuning t = content::LoadPoses(file.string(), log);
    // Removed before the checks, so a failing one leaves no file behind.
    fs::remove(file);
    // Comparing with a default-constructed tuning rather than literals keeps the test valid when a
    // default changes.
    const content::PoseTuning defaults;
    EXPECT_FLOAT_EQ(t.deathTime, defaults.deathTime) << "a fall must take time";
    EXPECT_FLOAT_EQ(t.walkSpeed, defaults.walkSpeed);
    EXPECT_FLOAT_EQ(t.runLean, defaults.runLean);
    EXPECT_FLOAT_EQ(t.stride, 30) << "the good value beside them is taken";
    int lines = 0;
    // Adds 1 for each entry at Warning or above, so a bad value reported twice would fail the
    // count as surely as one not reported.
    for (const sc::LogEntry& e : log.captured()) lines += e.level >= sc::LogLevel::Warning;
    EXPECT_EQ(lines, 4) << "deathTime, walk.speed, run.lean and the unknown key";
}

// ---- the shipped guard ----

class GuardBodies : public Peers {
protected:
    // Registers the templates before anything can be spawned from them, lays the floor, then goes
    // offline. The floor's centre at -0.5 and height of 1 put its top at y = 0, the height the
    // guards spawn at and the lying body is measured from.
    Device& Start() {
        Device& d = AddDevice(1);
        content::RegisterEnemyTemplates(*d.rt);
        content::RegisterPlayerTemplate(*d.rt);
        {
            auto batch = d.scene().BeginBatch();
            content::SolidBox(d.scene(), nullptr, "Floor", {0, -0.5f, 200}, {80, 1, 80}, {}, layers::Ground, "Floor",
                              sc::Color::white());
        }
        d.manager->WallFloorSpawnableLayer = sc::LayerMask::Layer(layers::Ground);
        GoOffline(d);
        return d;
    }
    static sc::GameObject& Spawn(Device& d, sc::Vec3 at) {
        sc::GameObject* g = d.net->NetSpawnRoomObject("Spawnables/Enemy", at, sc::Quat::identity(), 0);
        // EXPECT, since ASSERT returns without a value and so does not compile in a function that
        // returns a reference.
        EXPECT_NE(g, nullptr);
        return *g;
    }
    // World position of the drawn face, taken from the body's parts and not from the collider, so
    // the two can be compared.
    static sc::Vec3 Face(sc::GameObject& guard) {
        return guard.GetComponentInChildren<content::BodyPose>()->parts.face->transform().position();
    }
};

TEST_F(GuardBodies, ADeadGuardFallsAndLiesBesideWhereItStoodWhileALiveOneStandsWithItsHeadOnTheHitSphere) {
    Device& host = Start();
    sc::GameObject& live = Spawn(host, {0, 0, 200});
    sc::GameObject& dead = Spawn(host, {3, 0, 200});
    // Half a second at 60 steps a second, for both guards to settle into their standing pose.
    Step(30);
    const sc::Vec3 head = live.transform().Find("GFXRotation/Head")->position();
    EXPECT_LT((Face(live) - head).magnitude(), 0.05f) << "head shots land on the drawn head";

    EnemyHealth& health = *dead.GetComponent<EnemyHealth>();
    // Damage equal to the whole of its health kills it in one call.
    health.GetDamage(health.Health);
    Step(60);
    ASSERT_TRUE(health.Dead);
    const sc::Vec3 lying = Face(dead);
    // The live guard is the yardstick for standing height, so the drop is measured without fixing
    // a head height here.
    EXPECT_LT(lying.y, Face(live).y - 1.0f) << "lower than a live guard's";
    EXPECT_GT(lying.y, 0.0f) << "on the floor, not in it";
    const sc::Vec3 stood = dead.transform().position();
    // Height is zeroed out because the checks above cover it; this one bounds only how far along
    // the floor the head ends up from the guard's root.
    EXPECT_LT(sc::Vec3(lying.x - stood.x, 0, lying.z - stood.z).magnitude(), 2.2f)
        << "the head stays with its body";
    for (const sc::Renderer* r : dead.GetComponentsInChildren<sc::Renderer>()) {
        // Hidden renderers are skipped, as where they lie cannot be seen. For the rest the part's
        // origin is tested, with 0.1 of slack below the floor's top.
        if (!r->visible()) continue;
        EXPECT_GT(r->transform().position().y, -0.1f) << r->gameObject().name;
    }
}

}  // namespace
}  // namespace game::test
