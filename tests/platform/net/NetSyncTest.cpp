// Owner-sends state sync: transforms and other synced state follow their controlling copy.
#include "NetTestKit.h"

using namespace sc;
using namespace nettest;

namespace {

class NetSyncTest : public HubFixture {};

uint32_t IdOf(GameObject* o) { return o->GetComponent<NetView>()->viewId(); }

}  // namespace

TEST_F(NetSyncTest, CopiesGlideTowardTheOwnersPoseAndSnapOnTeleports) {
    Device& a = Join("A");
    Device& b = Join("B");
    GameObject* body = b.net->NetSpawn("Body", {0, 0, 0}, Quat::identity());
    Step(10);
    Transform& copy = a.View(IdOf(body))->transform();

    body->transform().SetPosition({2, 0, 0});
    body->transform().SetRotation(Quat::Euler(0, 90, 0));
    Step(6);
    const float partway = copy.position().x;
    EXPECT_GT(partway, 0.0f) << "moving toward the owner's pose";
    EXPECT_LT(partway, 2.0f) << "but smoothly, not in one jump";
    Step(60);
    EXPECT_NEAR(copy.position().x, 2.0f, 0.01f);
    EXPECT_LT(Quat::Angle(copy.rotation(), Quat::Euler(0, 90, 0)), 1.0f);

    body->transform().SetPosition({50, 0, 0});  // beyond snapDistance: a teleport
    Step(6);
    EXPECT_FLOAT_EQ(copy.position().x, 50.0f);
}

TEST_F(NetSyncTest, OnlyTheControllingCopySendsAndOthersCannotMoveIt) {
    Device& a = Join("A");
    Device& b = Join("B");
    GameObject* body = b.net->NetSpawn("Body", {1, 0, 0}, Quat::identity());
    Step(10);
    Transform& copy = a.View(IdOf(body))->transform();
    copy.SetPosition({9, 9, 9});  // a's copy is not a's to move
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
    Transform* barrel = turret->transform().Find("Head/Barrel");
    barrel->localRotation = Quat::Euler(30, 0, 0);
    Step(30);
    auto* copyGauge = b.View(IdOf(body))->GetComponent<Gauge>();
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
    Step(5);
    ASSERT_TRUE(b.net->IsHost());
    b.SceneView("Door").transform().SetPosition({0, 1, 0});
    Step(60);
    EXPECT_NEAR(c.SceneView("Door").transform().position().y, 1.0f, 0.01f);
}

TEST_F(NetSyncTest, UpdatesGoAtTheSyncRateAndStopWhileNothingChanges) {
    Device& a = Join("A");
    Join("B");
    a.net->SetSyncRate(10);
    GameObject* body = a.net->NetSpawn("Body", {}, Quat::identity());
    Step(60);
    auto received = [&] { return hub.server().stats().received; };
    uint64_t before = received();
    for (int i = 0; i < 60; ++i) {
        body->transform().Translate({0.01f, 0, 0});
        Step(1);
    }
    EXPECT_NEAR(double(received() - before), 10.0, 1.0) << "one second of motion at 10 per second";
    Step(60);
    before = received();
    Step(120);
    EXPECT_LE(received() - before, 4u) << "two objects at rest (the body, the host's door), each once a second";
}

TEST_F(NetSyncTest, LossAndJitterOnlyDelayConvergence) {
    Device& a = Join("A");
    Device& b = Join("B");
    GameObject* body = a.net->NetSpawn("Body", {}, Quat::identity());
    Step(10);
    hub.SetLoss(0.3f);  // on each hop
    hub.SetLatency(0.03, 0.05);  // reorders unreliable packets; older ones must not win
    for (int i = 1; i <= 60; ++i) {
        body->transform().SetPosition({i * 0.05f, 0, 0});
        Step(1);
    }
    Step(240);
    EXPECT_NEAR(b.View(IdOf(body))->transform().position().x, 3.0f, 0.01f);
    EXPECT_GT(hub.lostPackets(), 0u);
}

TEST(NetSyncReader, PositionsBeyondTheWireBoundAreRefused) {
    struct Case { Vec3 v; bool ok; };
    const Case cases[] = {
        {{1, 2, 3}, true},
        {{netlimits::kMaxCoordinate, 0, -netlimits::kMaxCoordinate}, true},
        {{3e38f, 0, 0}, false},
        {{0, -2 * netlimits::kMaxCoordinate, 0}, false},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes;
        NetSyncWriter w(bytes, 64);
        w.Vector(c.v);
        NetSyncReader r(bytes);
        Vec3 got = r.Vector();
        EXPECT_EQ(r.ok(), c.ok) << ToString(c.v);
        if (c.ok) {
            EXPECT_EQ(got, c.v);
        }
    }
}
