// Guards' footsteps on the shipped guard template: the cadence follows the guard's speed,
// each step sounds at its feet, on the host and on a client's synced copy alike, and
// nothing plays where it cannot be heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "content/Builders.h"
#include "content/Content.h"
#include "enemies/EnemyAI.h"
#include "enemies/GuardFootsteps.h"
#include "mission/MissionFixture.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Rigidbody.h"

namespace game::test {
namespace {

using content::SolidBox;

class Footsteps : public Peers {
protected:
    // The seed is a parameter so that a host and a client in one test can be given different ones.
    Device& Start(uint64_t seed = 1) {
        Device& d = AddDevice(seed);
        content::RegisterEnemyTemplates(*d.rt);
        {
            auto batch = d.scene().BeginBatch();
            SolidBox(d.scene(), nullptr, "Floor", {0, -0.5f, 200}, {80, 1, 80}, {}, layers::Ground, "Floor",
                     sc::Color::white());
        }
        sc::Audio& audio = sc::Audio::Of(*d.rt);
        // The names share the prefix that StepEvents counts by; a clip named otherwise would play
        // uncounted.
        for (const char* clip : {"Sounds/Footstep1", "Sounds/Footstep2", "Sounds/Footstep3"}) audio.AddClip(clip, 0.3f);
        return d;
    }

    // Puts a listener in the scene at a fixed spot; the tests choose the spot to place the guard
    // within earshot or out of it.
    static sc::GameObject& Ear(Device& d, sc::Vec3 at) {
        sc::GameObject& o = d.scene().CreateObject("Ear");
        o.AddComponent<sc::AudioListener>();
        o.transform().localPosition = at;
        return o;
    }

    // The shipped guard, held still by its behaviour (the test moves it), with the
    // footsteps added where the template's line puts them.
    EnemyAI& Spawn(Device& host, sc::Vec3 at) {
        sc::GameObject* g = host.net->NetSpawnRoomObject("Spawnables/Enemy", at, sc::Quat::identity(), 0);
        EXPECT_NE(g, nullptr);
        EnemyAI& ai = *g->GetComponent<EnemyAI>();
        // With the behaviour off and the body kinematic, neither the guard's own decisions nor
        // physics forces move it, so its speed is exactly what Walk gives it.
        ai.SetEnabled(false);
        if (sc::Rigidbody* rb = g->GetComponent<sc::Rigidbody>()) rb->isKinematic = true;
        // Called for its checks alone: a template without footsteps fails here and not later as a
        // silent guard.
        ShippedSteps(ai);
        return ai;
    }

    // The shipped guard carries its footsteps.
    static GuardFootsteps& ShippedSteps(EnemyAI& ai) {
        sc::Transform* feet = ai.transform().Find("Footsteps");
        EXPECT_NE(feet, nullptr);
        GuardFootsteps* steps = feet->gameObject().GetComponent<GuardFootsteps>();
        EXPECT_NE(steps, nullptr);
        return *steps;
    }

    // The same lookup without the checks, for guards that Spawn has already been through.
    static GuardFootsteps& StepsOf(EnemyAI& ai) {
        return *ai.transform().Find("Footsteps")->gameObject().GetComponent<GuardFootsteps>();
    }

    // Counts every footstep in the device's event log so far, so callers take a count before the
    // walk and subtract it. rfind with position 0 tests for a prefix.
    static int StepEvents(Device& d) {
        int n = 0;
        for (const sc::AudioEvent& e : sc::Audio::Of(*d.rt).events())
            if (e.kind == sc::AudioEvent::Kind::OneShot && e.clip.rfind("Sounds/Footstep", 0) == 0) ++n;
        return n;
    }

    // Walks the host's guard along +x at `speed` for `seconds`; where it stood each frame.
    std::vector<sc::Vec3> Walk(EnemyAI& ai, float speed, float seconds) {
        std::vector<sc::Vec3> trail;
        // At 60 frames a second, 3 seconds is 180 frames; at 1.5 m/s each one moves the guard
        // 0.025 m.
        const int frames = static_cast<int>(seconds * 60);
        for (int i = 0; i < frames; ++i) {
            sc::Transform& t = ai.transform();
            t.SetPosition(t.position() + sc::Vec3{speed / 60, 0, 0});
            // Recorded after the move and before the step, so the trail holds the places the guard
            // stood at while the frame ran.
            trail.push_back(t.position());
            Step();
        }
        return trail;
    }
};

TEST_F(Footsteps, TheCadenceFollowsTheGuardsSpeed) {
    struct Case {
        const char* what;
        float speed;  // m/s
        // Both ends are allowed, one step either side of the ideal: 3 s at a step every 0.5 s is
        // 6, so 5 to 7; at 0.3 s it is 10, so 9 to 11.
        int least, most;  // steps in 3 s
    };
    const Case cases[] = {
        {"standing", 0, 0, 0},
        {"shuffling under the walking threshold", 0.2f, 0, 0},
        {"walking: a step every half second", 1.5f, 5, 7},
        {"running: a step every 0.3 s", 4, 9, 11},
        {"faster still: no faster than running", 6, 9, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new device for each case starts the event log and the guard's own step count from
        // zero.
        devices.clear();
        Device& host = Start();
        GoOffline(host);
        Ear(host, {0, 1.6f, 203});
        EnemyAI& g = Spawn(host, {-5, 0, 200});
        Step(30);  // at rest after the spawn
        const int before = StepEvents(host);
        Walk(g, c.speed, 3);
        const int steps = StepEvents(host) - before;
        EXPECT_GE(steps, c.least);
        EXPECT_LE(steps, c.most);
        // steps() counts from the spawn while the other number covers only the walk, so they agree
        // only if the guard took no step while settling and each step it counted was played.
        EXPECT_EQ(StepsOf(g).steps(), steps);
    }
}

TEST_F(Footsteps, EachStepSoundsAtTheGuardsFeetAndARunIsLouder) {
    Device& host = Start();
    GoOffline(host);
    Ear(host, {0, 1.6f, 203});
    EnemyAI& g = Spawn(host, {-5, 0, 200});
    Step(30);
    // Searches from the newest event back and returns a pointer into the log, or null when no
    // footstep has played.
    auto lastStep = [&]() -> const sc::AudioEvent* {
        const auto& events = sc::Audio::Of(*host.rt).events();
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->clip.rfind("Sounds/Footstep", 0) == 0) return &*it;
        return nullptr;
    };
    const std::vector<sc::Vec3> trail = Walk(g, 1.5f, 1);
    const sc::AudioEvent* walk = lastStep();
    ASSERT_NE(walk, nullptr);
    EXPECT_TRUE(walk->spatial);
    // The sound must lie within 0.05 m of some point of the trail, which is two frames of walking
    // at this speed.
    float nearest = 1e9f;
    for (sc::Vec3 p : trail) nearest = std::min(nearest, sc::Vec3::Distance(walk->position, p));
    EXPECT_LT(nearest, 0.05f) << "where the guard's feet were";
    EXPECT_GT(walk->audible, 0);
    // Copied out before the second walk, since the events that walk adds may move the log's
    // storage and leave the pointer dangling.
    const float walkVolume = walk->volume;
    Walk(g, 4, 1);
    const sc::AudioEvent* run = lastStep();
    ASSERT_NE(run, nullptr);
    EXPECT_GT(run->volume, walkVolume * 1.2f);
}

// Only the host's guard is moved. The client's copy has to work out its pace from the poses it
// receives, and the steps are counted in the client's own log.
TEST_F(Footsteps, AClientHearsTheStepsOfItsSyncedCopy) {
    Device& host = Start(1);
    Device& client = Start(2);
    Join(host);
    Join(client);
    host.manager->SetMap();
    client.manager->SetMap();
    Ear(client, {0, 1.6f, 203});
    EnemyAI& g = Spawn(host, {-5, 0, 200});
    // Time for the spawn to reach the client before its copy is looked up by the view id both
    // sides share.
    Step(10);
    sc::NetView* view = client.net->FindView(g.pv->viewId());
    ASSERT_NE(view, nullptr);
    EnemyAI* copy = view->GetComponent<EnemyAI>();
    ASSERT_NE(copy, nullptr);
    ShippedSteps(*copy);
    Step(30);
    const int before = StepEvents(client);
    Walk(g, 1.5f, 3);
    EXPECT_GE(StepEvents(client) - before, 4) << "the copy's pace, from the synced pose";
    // The range is wider than the host's 5 to 7 for the same walk, to allow for the synced pose
    // arriving late or unevenly.
    EXPECT_LE(StepEvents(client) - before, 8);
}

TEST_F(Footsteps, PlacementsAndGuardsOutOfEarshotPlayNothing) {
    struct Case {
        const char* what;
        sc::Vec3 ear;
        // Zero means the guard walks instead of jumping.
        float jump;  // metres moved in one frame, then still
    };
    // The second ear is 60 m from the guard along z, against 3 m in the first case.
    const Case cases[] = {
        {"a teleport is no stride", {0, 1.6f, 203}, 30},
        {"walking beyond the hearing distance", {0, 1.6f, 260}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        devices.clear();
        Device& host = Start();
        GoOffline(host);
        Ear(host, c.ear);
        EnemyAI& g = Spawn(host, {-5, 0, 200});
        Step(30);
        const int before = StepEvents(host);
        if (c.jump > 0) {
            // The whole jump falls in one frame: 30 m in 1/60 s would be 1800 m/s if it were taken
            // for walking. The second of standing still that follows gives a late step time to
            // show up.
            g.transform().SetPosition(g.transform().position() + sc::Vec3{c.jump, 0, 0});
            Step(60);
        } else {
            Walk(g, 1.5f, 2);
            // Shows that the silence comes from the distance and not from a guard that never
            // moved.
            EXPECT_GT(StepsOf(g).speed(), 1.0f) << "it does walk";
        }
        EXPECT_EQ(StepEvents(host) - before, 0);
    }
}

}  // namespace
}  // namespace game::test
