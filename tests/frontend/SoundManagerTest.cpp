// Footstep players and proximity sounds, and the sound alerts they raise: a recording
// guard stands in for the guards' reaction.
#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "enemies/SoundCamshakeRadius.h"
#include "frontend/SoundManager.h"
#include "platform/app/Runtime.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/Scene.h"
#include "player/Player.h"

namespace game {
namespace {

/// Records the alerts that reach it.
class Listener : public sc::Component, public SoundAlertReceiver {
    SC_COMPONENT(Listener)
public:
    std::vector<std::string> heard;
    // The time is cut to a whole number, so "for 1" in the tests stands for any LookTime from 1 up
    // to, but not including, 2.
    void LookAt_LookAround(sc::Vec3 pos, float LookTime) override {
        heard.push_back("look " + sc::ToString(pos) + " for " + std::to_string(int(LookTime)));
    }
    void InvestigateThenLook(sc::Vec3 movePos) override { heard.push_back("investigate " + sc::ToString(movePos)); }
};

class Noise : public ::testing::Test {
protected:
    sc::Runtime rt;
    sc::Scene& scene() { return rt.scene(); }
    // Initialized from the runtime, so it has to stay declared after it.
    sc::Audio& audio = sc::Audio::Of(rt);

    void SetUp() override { rt.log().SetMinLevel(sc::LogLevel::Error); }

    /// A guard whose own collider is a 1 m box at `at`.
    Listener& Guard(sc::Vec3 at) {
        auto batch = scene().BeginBatch();
        sc::GameObject& g = scene().CreateObject("Guard");
        g.transform().localPosition = at;
        g.AddComponent<sc::BoxCollider>();
        return g.AddComponent<Listener>();
    }

    SoundManager& Footsteps(sc::Vec3 at, int clips, bool alerts) {
        auto batch = scene().BeginBatch();
        sc::GameObject& o = scene().CreateObject("Footsteps");
        o.transform().localPosition = at;
        o.AddComponent<sc::AudioSource>();
        if (alerts) o.AddComponent<SoundCamshakeRadius>();
        auto& m = o.AddComponent<SoundManager>();
        // The index in the name lets a test tell which clip was played. With zero clips the list
        // stays empty.
        for (int i = 0; i < clips; ++i) m.clips.push_back(audio.AddClip("Sounds/step" + std::to_string(i), 0.3f));
        return m;
    }
};

TEST_F(Noise, EveryClipOfTheListCanBeChosen) {
    SoundManager& m = Footsteps({}, 3, false);
    std::set<std::string> played;
    // The choice is random, so one draw proves nothing. If three clips are equally likely, 60
    // draws miss a given one with a chance of (2/3)^60, about 3 in 100 billion.
    for (int i = 0; i < 60; ++i) {
        m.PlaySound();
        ASSERT_TRUE(m.aud->isPlaying());
        played.insert(m.aud->clip->name);
    }
    EXPECT_EQ(played, (std::set<std::string>{"Sounds/step0", "Sounds/step1", "Sounds/step2"}));
}

TEST_F(Noise, AFootstepPlayerAlertsGuardsInRangeOnlyIfItCarriesTheAlertEmitter) {
    struct Case { bool alerts; size_t heard; };
    for (Case c : {Case{true, 1}, Case{false, 0}}) {
        SCOPED_TRACE(c.alerts);
        // The near guard's box begins 1 m from the footsteps and the far one's 5.5 m away, so the
        // test holds for any alert radius between the two.
        Listener& nearGuard = Guard({1.5f, 0, 0});
        Listener& farGuard = Guard({6, 0, 0});
        SoundManager& m = Footsteps({}, 2, c.alerts);
        m.PlaySound();
        EXPECT_TRUE(m.aud->isPlaying());
        EXPECT_EQ(nearGuard.heard.size(), c.heard);
        if (c.heard && !nearGuard.heard.empty()) {
            EXPECT_EQ(nearGuard.heard[0], "look 0 0 0 for 1");
        }
        EXPECT_TRUE(farGuard.heard.empty());
        // Clears this round's objects so that the next round's alert meets only its own guards.
        // The loop variable is a component here and hides the case of the same name.
        for (sc::Component* c : std::initializer_list<sc::Component*>{&nearGuard, &farGuard, &m})
            scene().Destroy(c->gameObject());
        rt.Run(1);
    }
}

TEST_F(Noise, AnEmptyClipListPlaysNothingAndAlertsNobody) {
    Listener& g = Guard({1, 0, 0});
    // The emitter is attached and the guard stands close by, so the silence can only come from the
    // empty list.
    SoundManager& m = Footsteps({}, 0, true);
    m.PlaySound();
    EXPECT_FALSE(m.aud->isPlaying());
    EXPECT_TRUE(g.heard.empty());
}

TEST_F(Noise, TheProximitySoundPlaysOnceWhenThePlayerFirstComesNear) {
    sc::AudioClipRef chime = audio.AddClip("Sounds/chime", 0.5f);
    sc::GameObject* speaker = nullptr;
    {
        auto batch = scene().BeginBatch();
        speaker = &scene().CreateObject("Speaker");
        speaker->AddComponent<sc::AudioSource>().clip = chime;
        // No clips are added to the manager: the chime is the audio source's own clip.
        speaker->AddComponent<SoundManager>().PlayNearPlayer = true;
    }
    rt.Run(2);
    // The player arrives after the speaker was built, as the spawned local player does.
    Player& player = scene().CreateObject("Player").AddComponent<Player>();
    player.transform().SetPosition({10, 0, 0});
    rt.Run(2);
    EXPECT_EQ(audio.PlayCount("Sounds/chime"), 0);
    // Comes near, walks off to 10 and returns twice. A total of one play afterwards shows that
    // leaving does not arm the sound again.
    for (float x : {3.9f, 10.0f, 2.0f, 0.5f}) {
        player.transform().SetPosition({x, 0, 0});
        rt.Run(2);
    }
    EXPECT_EQ(audio.PlayCount("Sounds/chime"), 1);
    EXPECT_TRUE(speaker->GetComponent<SoundManager>()->soundPlayed);
}

// ---- the alert emitter ----

TEST_F(Noise, AlertsReachTheGuardOnTheCollidersOwnObjectOncePerCollider) {
    SoundCamshakeRadius& radius = scene().CreateObject("Emitter").AddComponent<SoundCamshakeRadius>();
    // Two colliders of its own in range: alerted twice.
    Listener& twoColliders = Guard({2, 0, 0});
    // The second box sits on top of the first and both lie within 3 m, so the guard is found twice
    // and the alerts are not merged.
    twoColliders.gameObject().AddComponent<sc::BoxCollider>().center = {0, 1, 0};
    // Only a child's trigger reaches into the sphere: not alerted.
    Listener& throughChild = Guard({0, 0, 8});
    {
        auto batch = scene().BeginBatch();
        auto& volume = scene().CreateObject("Sensor", &throughChild.transform()).AddComponent<sc::SphereCollider>();
        volume.isTrigger = true;
        // Centred 8 m away, the sensor reaches in to 2 m and is inside the alert sphere of 3,
        // while the guard's own box starts at 7.5 m. A hit on a child must not be passed up to the
        // listener on its parent.
        volume.radius = 6;
    }
    // A trigger of its own reaches in: overlap queries include triggers.
    Listener* byTriggerPtr = nullptr;
    {
        auto batch = scene().BeginBatch();
        sc::GameObject& t = scene().CreateObject("TriggerGuard");
        t.transform().localPosition = {-2, 0, 0};
        t.AddComponent<sc::BoxCollider>().isTrigger = true;
        byTriggerPtr = &t.AddComponent<Listener>();
    }
    Listener& byTrigger = *byTriggerPtr;

    // Without a position of its own the alert names the emitter's place, here the origin.
    radius.SoundAlert(3);
    EXPECT_EQ(twoColliders.heard, (std::vector<std::string>{"look 0 0 0 for 1", "look 0 0 0 for 1"}));
    EXPECT_TRUE(throughChild.heard.empty());
    EXPECT_EQ(byTrigger.heard, std::vector<std::string>{"look 0 0 0 for 1"});

    byTrigger.heard.clear();
    // The position only says where to look; the search stays centred on the emitter. This guard is
    // more than 11 m from (5, 6, 7) and hears the alert all the same.
    radius.SoundAlertPosition(3, {5, 6, 7});
    EXPECT_EQ(byTrigger.heard, std::vector<std::string>{"look 5 6 7 for 1"});
    byTrigger.heard.clear();
    // Again the point handed over is not the centre: the guard's box is about 3.8 m from it,
    // beyond the radius of 3.
    radius.SoundAlertInvestigate(3, {1, 2, 3});
    EXPECT_EQ(byTrigger.heard, std::vector<std::string>{"investigate 1 2 3"});
    EXPECT_TRUE(throughChild.heard.empty());
}

}  // namespace
}  // namespace game
