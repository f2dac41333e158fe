// Owner-sends state sync: transforms and other synced state follow their controlling copy.
#include "NetTestKit.h"
#include "platform/net/StateFrame.h"

#include <cmath>
#include <cstring>

using namespace sc;
using namespace nettest;

namespace {

class NetSyncTest : public HubFixture {};

// A networked object has the same view id on each device, so the id taken from the owner's object
// finds its copy elsewhere. The object must have a NetView, as the result is not checked.
uint32_t IdOf(GameObject* o) { return o->GetComponent<NetView>()->viewId(); }

}  // namespace

TEST_F(NetSyncTest, CopiesGlideTowardTheOwnersPoseAndSnapOnTeleports) {
    Device& a = Join("A");
    Device& b = Join("B");
    GameObject* body = b.net->NetSpawn("Body", {0, 0, 0}, Quat::identity());
    // Gives the spawn time to reach the other device; View is asked for the copy right after.
    Step(10);
    Transform& copy = a.View(IdOf(body))->transform();

    body->transform().SetPosition({2, 0, 0});
    body->transform().SetRotation(Quat::Euler(0, 90, 0));
    // Six steps are enough for an update to arrive but not for the copy to catch up. Many more
    // would let it finish the glide and break the upper bound below.
    Step(6);
    const float partway = copy.position().x;
    EXPECT_GT(partway, 0.0f) << "moving toward the owner's pose";
    EXPECT_LT(partway, 2.0f) << "but smoothly, not in one jump";
    Step(60);
    EXPECT_NEAR(copy.position().x, 2.0f, 0.01f);
    EXPECT_LT(Quat::Angle(copy.rotation(), Quat::Euler(0, 90, 0)), 1.0f);

    body->transform().SetPosition({50, 0, 0});  // beyond snapDistance: a teleport
    // The same six steps that left the copy partway after a 2 m move must now bring it all the
    // way, which is what tells a snap from a glide.
    Step(6);
    EXPECT_FLOAT_EQ(copy.position().x, 50.0f);
}

TEST_F(NetSyncTest, ASnappedKinematicCopyPushesNothingItLandsOn) {
    Device& a = Join("A");
    Device& b = Join("B");
    GameObject* seated = b.net->NetSpawn("KinematicBody", {0, 1, 0}, Quat::identity());
    Step(10);
    // On a's side a resting body waits at the seat 62 m away.
    GameObject& other = a.rt->scene().CreateObject("Other");
    other.transform().SetPosition({62, 1, 0});
    auto& otherBody = other.AddComponent<Rigidbody>();
    otherBody.useGravity = false;
    other.AddComponent<CapsuleCollider>();
    Step(2);
    seated->transform().SetPosition({62, 1, 0});
    // Keeps the peak over 30 steps, since a push could have faded by the last one. Covering the 62
    // m in one sixtieth of a second would mean 3720 m/s, far above the limit of 2.
    float fastest = 0;
    for (int i = 0; i < 30; ++i) {
        Step(1);
        fastest = std::max(fastest, otherBody.velocity().magnitude());
    }
    EXPECT_LT(fastest, 2.0f) << "a snap must not act as a push of the whole distance in one step";
}

TEST_F(NetSyncTest, OnlyTheControllingCopySendsAndOthersCannotMoveIt) {
    Device& a = Join("A");
    Device& b = Join("B");
    GameObject* body = b.net->NetSpawn("Body", {1, 0, 0}, Quat::identity());
    Step(10);
    Transform& copy = a.View(IdOf(body))->transform();
    copy.SetPosition({9, 9, 9});  // a's copy is not a's to move
    // A body at rest is sent about once a second, so the wait of 90 steps, a second and a half, is
    // long enough to include an update that corrects the copy.
    Step(90);
    EXPECT_EQ(body->transform().position(), (Vec3{1, 0, 0}));
    EXPECT_NEAR(copy.position().x, 1.0f, 0.01f) << "pulled back to the owner's pose by the next updates";
}

TEST_F(NetSyncTest, StateBeyondTransformsAndChildPartsIsSynced) {
    Device& a = Join("A");
    Device& b = Join("B");
    GameObject* body = a.net->NetSpawn("Body", {}, Quat::identity());
    GameObject* turret = a.net->NetSpawn("Turret", {}, Quat::identity());
    auto* gauge = body->GetComponent<Gauge>();
    gauge->level = 0.75f;
    gauge->mode = -3;
    gauge->lit = true;
    // The barrel is two levels below the object that was spawned, so this covers a child's local
    // rotation as well as state on the root.
    Transform* barrel = turret->transform().Find("Head/Barrel");
    barrel->localRotation = Quat::Euler(30, 0, 0);
    Step(30);
    auto* copyGauge = b.View(IdOf(body))->GetComponent<Gauge>();
    // Compared exactly: the level travels as a whole float and is not smoothed the way a pose is.
    EXPECT_EQ(copyGauge->level, 0.75f);
    EXPECT_EQ(copyGauge->mode, -3);
    EXPECT_TRUE(copyGauge->lit);
    Transform* copyBarrel = b.View(IdOf(turret))->transform().Find("Head/Barrel");
    EXPECT_LT(Quat::Angle(copyBarrel->localRotation, Quat::Euler(30, 0, 0)), 1.0f);
}

TEST_F(NetSyncTest, TheHostSyncsRoomObjectsAndTheNextHostTakesOver) {
    Device& host = Join("H");
    Device& b = Join("B");
    Device& c = Join("C");
    host.SceneView("Door").transform().SetPosition({0, 3, 0});
    Step(60);
    EXPECT_NEAR(b.SceneView("Door").transform().position().y, 3.0f, 0.01f);
    EXPECT_NEAR(c.SceneView("Door").transform().position().y, 3.0f, 0.01f);

    host.net->Disconnect();
    // Time for the hub to notice the host is gone and for b, the next to have joined, to learn
    // that it hosts.
    Step(5);
    ASSERT_TRUE(b.net->IsHost());
    b.SceneView("Door").transform().SetPosition({0, 1, 0});
    Step(60);
    // Device c has been a mere copy under both hosts, so it shows that updates from the new one
    // are accepted.
    EXPECT_NEAR(c.SceneView("Door").transform().position().y, 1.0f, 0.01f);
}

TEST_F(NetSyncTest, UpdatesGoAtTheSyncRateAndStopWhileNothingChanges) {
    Device& a = Join("A");
    Join("B");
    a.net->SetSyncRate(10);
    GameObject* body = a.net->NetSpawn("Body", {}, Quat::identity());
    Step(60);
    // Counts what the hub takes in from all devices, so the host's door is in these figures along
    // with the body.
    auto received = [&] { return hub.server().stats().received; };
    uint64_t before = received();
    for (int i = 0; i < 60; ++i) {
        // Moves a little on each step, so there is something new to send whenever the rate allows:
        // 60 steps at 10 a second give about 10 updates, not 60.
        body->transform().Translate({0.01f, 0, 0});
        Step(1);
    }
    EXPECT_NEAR(double(received() - before), 10.0, 1.0) << "one second of motion at 10 per second";
    // Lets the last of the motion go out before the count for the resting state begins.
    Step(60);
    before = received();
    // Two seconds, with two objects each sent once a second, make the 4 allowed below.
    Step(120);
    EXPECT_LE(received() - before, 4u) << "two objects at rest (the body, the host's door), each once a second";
}

TEST_F(NetSyncTest, LossAndJitterOnlyDelayConvergence) {
    Device& a = Join("A");
    Device& b = Join("B");
    GameObject* body = a.net->NetSpawn("Body", {}, Quat::identity());
    Step(10);
    // An update goes from the owner to the hub and on to the copy, so about 0.7 x 0.7, or 49 in
    // 100, get through.
    hub.SetLoss(0.3f);  // on each hop
    hub.SetLatency(0.03, 0.05);  // reorders unreliable packets; older ones must not win
    for (int i = 1; i <= 60; ++i) {
        body->transform().SetPosition({i * 0.05f, 0, 0});
        Step(1);
    }
    // The last pose, 60 x 0.05 = 3, may itself be lost. Four seconds at rest give the
    // once-a-second updates several chances to deliver it.
    Step(240);
    EXPECT_NEAR(b.View(IdOf(body))->transform().position().x, 3.0f, 0.01f);
    // Makes sure packets really were lost, or the test would pass without having tried anything.
    EXPECT_GT(hub.lostPackets(), 0u);
}

namespace {

// Takes the state by value because Serialize is one routine for writing and reading and so needs
// an object it may change.
template <class State>
std::vector<uint8_t> Written(State state) {
    std::vector<uint8_t> bytes;
    wire::WriteStream w(bytes);
    EXPECT_TRUE(state.Serialize(w));
    return bytes;
}

template <class State>
bool ReadsBack(std::span<const uint8_t> bytes, State& into) {
    wire::ReadStream r(bytes);
    // Leftover bytes count as failure too, so a reader that stops early is not taken for a good
    // one.
    return into.Serialize(r) && r.remaining() == 0;
}

// A gauge in a scene of its own, seen through what the client calls.
struct LoneGauge {
    Runtime rt{RuntimeSettings{}};
    Gauge* gauge = nullptr;
    // The scene has to be registered and loaded before an object can be made in it.
    LoneGauge() {
        rt.log().StartCapture();
        rt.RegisterScene(0, "Empty", [](Scene&) {});
        rt.LoadScene(0);
        gauge = &rt.scene().CreateObject("Gauge").AddComponent<Gauge>();
    }
    // Hands out the base interface, so the tests go through the same calls the client makes on a
    // synced component.
    NetSynced& synced() { return *gauge; }
};

}  // namespace

TEST(NetSyncState, OneRoutineWritesMeasuresAndReadsTheSameState) {
    LoneGauge g;
    // The first two put level and mode at the ends of their ranges, 0 to 1 and -8 to 8; the third
    // lies between.
    const GaugeState gauges[] = {{0, -8, false}, {1, 8, true}, {0.25f, 0, true}};
    for (const GaugeState& want : gauges) {
        SCOPED_TRACE(std::to_string(want.level) + " " + std::to_string(want.mode));
        g.gauge->level = want.level;
        g.gauge->mode = want.mode;
        g.gauge->lit = want.lit;
        std::vector<uint8_t> bytes;
        wire::WriteStream w(bytes);
        ASSERT_TRUE(g.synced().WriteSync(w));
        // The measured size must match the bytes written exactly, or a section's length would not
        // fit its content.
        EXPECT_EQ(g.synced().MeasureSync(), bytes.size());

        // A separate gauge with default values, so a match below can come from nothing but the
        // bytes.
        LoneGauge copy;
        wire::ReadStream r(bytes);
        ASSERT_TRUE(copy.synced().ReadSync(r, false));
        EXPECT_EQ(copy.gauge->level, want.level);
        EXPECT_EQ(copy.gauge->mode, want.mode);
        EXPECT_EQ(copy.gauge->lit, want.lit);
    }

    // A pose writes only the parts its configuration syncs; the reader's flags pick them.
    const Quat turn = Quat::Euler(10, 20, 30);
    // Runs all four combinations. A position is three floats, 12 bytes, and a rotation four, 16
    // bytes, so the sizes are 0, 16, 12 and 28.
    for (bool position : {false, true})
        for (bool rotation : {false, true}) {
            SCOPED_TRACE(std::to_string(position) + std::to_string(rotation));
            TransformSyncState out{position, rotation, {1, -2, 3}, turn};
            auto bytes = Written(out);
            EXPECT_EQ(bytes.size(), (position ? 12u : 0u) + (rotation ? 16u : 0u));
            // The flags are not among the bytes, so the reader must be set up with the same ones
            // as the writer. With both off, reading nothing at all is a success.
            TransformSyncState in{position, rotation, {}, Quat::identity()};
            ASSERT_TRUE(ReadsBack<TransformSyncState>(bytes, in));
            if (position) {
                EXPECT_EQ(in.position, (Vec3{1, -2, 3}));
            }
            if (rotation) {
                EXPECT_LT(Quat::Angle(in.rotation, turn), 0.01f);
            }
        }
}

TEST(NetSyncState, MalformedSectionsAreDroppedWithoutTouchingTheComponent) {
    const auto good = Written(GaugeState{0.5f, 3, true});  // level 4 bytes, mode 1, lit 1
    auto withFloat = [&](float f) {
        auto b = good;
        std::memcpy(b.data(), &f, 4);
        return b;
    };
    auto with = [&](size_t at, uint8_t v) {
        auto b = good;
        b[at] = v;
        return b;
    };
    struct Case { const char* what; std::vector<uint8_t> bytes; };
    // Each case spoils the six good bytes in one way: 0 to 3 hold the level, 4 the mode and 5 the
    // lit flag. Cutting leaves five bytes and the trailing one makes seven.
    const Case cases[] = {
        {"cut short", {good.begin(), good.end() - 1}},
        {"empty", {}},
        {"a trailing byte", [&] { auto b = good; b.push_back(0); return b; }()},
        {"level above its range", withFloat(1.5f)},
        {"level not a number", withFloat(std::nanf(""))},
        {"level infinite", withFloat(INFINITY)},
        {"mode above its range", with(4, 17)},
        {"lit neither 0 nor 1", with(5, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoneGauge g;
        // Neither the defaults nor the values in the good section, so a field that was overwritten
        // before the section was refused would show up below.
        g.gauge->level = 0.125f;
        g.gauge->mode = -1;
        wire::ReadStream r(c.bytes);
        EXPECT_FALSE(g.synced().ReadSync(r, false));
        // In the last case the level and the mode are fine and come before the bad flag, yet they
        // must not be applied either: a section counts whole or not at all.
        EXPECT_EQ(g.gauge->applied, 0);
        EXPECT_EQ(g.gauge->level, 0.125f);
        EXPECT_EQ(g.gauge->mode, -1);
        EXPECT_FALSE(g.gauge->lit);
    }

    // A writer never puts an out-of-range value on the wire: it refuses to measure or write.
    LoneGauge bad;
    // One past the end of the range. The refusal shows as a measured size of 0 and a failed write.
    bad.gauge->mode = 9;
    std::vector<uint8_t> out;
    wire::WriteStream w(out);
    EXPECT_EQ(bad.synced().MeasureSync(), 0u);
    EXPECT_FALSE(bad.synced().WriteSync(w));
}

TEST(NetSyncState, PosesBeyondTheWireBoundOrNotRotationsAreRefused) {
    struct Case { Vec3 v; Quat q; bool ok; };
    const float big = netlimits::kMaxCoordinate;
    // The bound itself is still allowed, on both sides, and twice the bound is not. The last
    // quaternion has a length of about 0.71, so it has a direction but is not a unit rotation.
    const Case cases[] = {
        {{1, 2, 3}, Quat::identity(), true},
        {{big, 0, -big}, Quat::identity(), true},
        {{3e38f, 0, 0}, Quat::identity(), false},
        {{0, -2 * big, 0}, Quat::identity(), false},
        {{0, 0, 0}, {0, 0, 0, 0}, false},          // not a rotation
        {{0, 0, 0}, {0.5f, 0, 0, 0.5f}, false},    // scaled, not unit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToString(c.v));
        // Raw fields, as a hostile writer would put them (an honest one normalises first).
        std::vector<uint8_t> bytes;
        wire::WriteStream w(bytes);
        Vec3 v = c.v;
        Quat q = c.q;
        // The limits given here are far wider than the pose's own bound, so the bad values do get
        // written and the refusal can come from the reader alone.
        const bool wrote = wire::SerializeFloat(w, v.x, -3e38f, 3e38f) && wire::SerializeFloat(w, v.y, -3e38f, 3e38f) &&
                           wire::SerializeFloat(w, v.z, -3e38f, 3e38f) && wire::SerializeQuat(w, q);
        ASSERT_TRUE(wrote);
        // Starts at 7, 7, 7, which no case uses, so a matching position was really read.
        TransformSyncState in{true, true, {7, 7, 7}, Quat::identity()};
        EXPECT_EQ(ReadsBack<TransformSyncState>(bytes, in), c.ok);
        if (c.ok) {
            EXPECT_EQ(in.position, c.v);
        }
    }
}

// A peer whose sync sections are broken on the way: each broken section is dropped and
// counted on the receiver, and the other sections of the same update still apply.
TEST_F(NetSyncTest, BrokenSectionsFromAPeerAreCountedAndNeverApplied) {
    struct Case { const char* what; std::function<void(std::vector<uint8_t>&)> edit; };
    // The body's last section is its gauge: tag, length 6, level (4), mode (1), lit (1).
    const Case cases[] = {
        {"cut short", [](std::vector<uint8_t>& p) { p.pop_back(); }},
        {"lit out of range", [](std::vector<uint8_t>& p) { p.back() = 7; }},
        {"level not finite", [](std::vector<uint8_t>& p) { const float f = INFINITY; std::memcpy(&p[p.size() - 6], &f, 4); }},
        {"mode out of range", [](std::vector<uint8_t>& p) { p[p.size() - 2] = 0xFF; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the devices of the previous case, so the host and b join afresh.
        devices.clear();
        Device& host = Join("H");
        auto tamper = std::make_unique<Tamper>(hub.CreateTransport());
        // The reference is taken before the pointer is moved into the device. It stays good as
        // long as the device keeps the transport.
        Tamper& wire = *tamper;
        Device& b = Join("B", kVersion, std::move(tamper));
        GameObject* body = b.net->NetSpawn("Body", {}, Quat::identity());
        body->GetComponent<Gauge>()->level = 0.5f;
        Step(10);
        auto* copy = host.View(IdOf(body))->GetComponent<Gauge>();
        ASSERT_EQ(copy->level, 0.5f);

        // Tampering starts only after a clean first sync, so the copy holds a known 0.5 that a
        // broken section could spoil.
        wire.editSync = c.edit;
        const uint64_t before = host.net->stats().malformedSync;
        body->GetComponent<Gauge>()->level = 0.75f;
        // Changes the pose together with the gauge, so the update has a good section as well as
        // the broken one.
        body->transform().SetPosition({2, 0, 0});
        Step(60);
        EXPECT_EQ(copy->level, 0.5f) << "the broken gauge section was not applied";
        EXPECT_GT(host.net->stats().malformedSync, before);
        EXPECT_NEAR(copy->transform().position().x, 2.0f, 0.01f) << "the pose section still applies";
    }
}

// Copies of one object that differ by a synced part (gone on one copy, or added on one)
// still agree on every part they share, whichever side has the extra one.
TEST(StateFrame, CopiesThatDifferByAPartStillAgreeOnThePartsTheyShare) {
    struct Case { const char* what; bool writerPose, readerPose; };
    const Case cases[] = {
        {"both have every part", true, true},
        {"the reader lacks a part the owner wrote", true, false},
        {"the reader has a part the owner did not write", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Runtime rt{RuntimeSettings{}};
        rt.log().StartCapture();
        rt.RegisterScene(0, "Empty", [](Scene&) {});
        rt.LoadScene(0);
        // The pose part is added before the gauge. When the copy lacks it, the reader has to step
        // over that section to reach the gauge's.
        auto build = [&](const char* name, bool pose) -> GameObject& {
            GameObject& o = rt.scene().CreateObject(name);
            if (pose) o.AddComponent<NetTransformSync>();
            o.AddComponent<Gauge>();
            return o;
        };
        GameObject& owner = build("Owner", c.writerPose);
        GameObject& copy = build("Copy", c.readerPose);
        owner.transform().SetPosition({1, 2, 3});
        Gauge& sent = *owner.GetComponent<Gauge>();
        sent.level = 0.75f;
        sent.mode = 3;
        sent.lit = true;

        SyncParts ownerParts, copyParts;
        // What the writer reports through this callback fails the test at once.
        const auto frame = WriteStateFrame(owner, ownerParts, [](const std::string& line) { ADD_FAILURE() << line; });
        std::vector<std::string> malformed;
        ReadStateFrame(copy, copyParts, frame, true, [&](const std::string& why) { malformed.push_back(why); });
        // The message after the check is built only when the check fails, so front() is not called
        // on an empty list.
        EXPECT_TRUE(malformed.empty()) << malformed.front();
        const Gauge& got = *copy.GetComponent<Gauge>();
        // Exactly once: the gauge's section was found and not applied twice.
        EXPECT_EQ(got.applied, 1);
        EXPECT_EQ(got.level, 0.75f);
        EXPECT_EQ(got.mode, 3);
        EXPECT_TRUE(got.lit);
        // With the pose part missing on one side, nothing is expected to move the copy, so its
        // position is left unchecked.
        if (c.writerPose && c.readerPose) {
            EXPECT_EQ(copy.transform().position(), (Vec3{1, 2, 3}));
        }
    }
}

// The parts a view's frames are made of are found once and kept; a part added, destroyed
// or moved into or out of the subtree afterwards is what the next frame holds.
TEST(StateFrame, KeptPartsFollowTheTreeAsItChanges) {
    Runtime rt{RuntimeSettings{}};
    rt.RegisterScene(0, "Empty", [](Scene&) {});
    rt.LoadScene(0);
    Scene& s = rt.scene();
    GameObject& root = s.CreateObject("Root");
    root.AddComponent<Gauge>();
    // One object is used for the whole test, so what it keeps from one count could be stale at the
    // next.
    SyncParts parts;
    auto count = [&] { return parts.Of(root).size(); };
    EXPECT_EQ(count(), 1u);
    EXPECT_EQ(count(), 1u) << "asked again, nothing changed";

    GameObject& child = s.CreateObject("Child", &root.transform());
    Gauge& second = child.AddComponent<Gauge>();
    EXPECT_EQ(count(), 2u) << "a part added below";

    // Only marks the component. It is still waiting for EndOfFrame when the next count is made,
    // and must already be left out.
    s.DestroyComponent(second);
    EXPECT_EQ(count(), 1u) << "a part marked for destruction is out at once";
    s.EndOfFrame();
    EXPECT_EQ(count(), 1u);

    GameObject& other = s.CreateObject("Other");
    other.AddComponent<Gauge>();
    // Child has no part of its own by now, so the second one counted is Other's, two levels below
    // the root.
    other.transform().SetParent(&child.transform());
    EXPECT_EQ(count(), 2u) << "a subtree moved in";
    other.transform().SetParent(nullptr);
    EXPECT_EQ(count(), 1u) << "and out again";

    // Other was moved out beforehand and Child's gauge is gone, so destroying Child takes no part
    // away and the root's own remains.
    s.Destroy(child);
    s.EndOfFrame();
    EXPECT_EQ(count(), 1u);
}
