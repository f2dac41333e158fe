// Players going down and being revived across peers, the host's failure verdict, and who
// may send it.
#include <memory>

#include "common/Tags.h"
#include "content/Content.h"
#include "frontend/StoredKeys.h"
#include "common/Messages.h"
#include "platform/net/Protocol.h"
#include "platform/net/Transport.h"
#include "player/ReviveCollider.h"
#include "tests/mission/MissionFixture.h"

namespace game::test {
namespace {

using sc::Vec3;

class Squad : public Peers {
protected:
    /// A device with the player template, its own body spawned at `at` facing +z.
    Player& Spawn(Device& d, Vec3 at) {
        sc::GameObject* body = d.net->NetSpawn(content::kPlayerTemplate, at, sc::Quat::identity());
        EXPECT_NE(body, nullptr);
        Step(3);
        Player* p = body->GetComponentInChildren<Player>();
        EXPECT_NE(p, nullptr) << "the owner's controller is on";
        d.player = p;
        return *p;
    }
    /// A host and a client in one room, their maps set, able to spawn player bodies.
    Room Pair() {
        Room r = HostAndClient();
        for (Device* d : {&r.host, &r.client}) content::RegisterPlayerTemplate(*d->rt);
        Step(3);
        return r;
    }
    static PlayerGFX& CopyOn(Device& d, const Player& owner) {
        const uint32_t id = owner.body().GetComponent<sc::NetView>()->viewId();
        for (PlayerGFX* g : d.scene().FindObjectsOfType<PlayerGFX>())
            if (g->GetComponent<sc::NetView>()->viewId() == id) return *g;
        ADD_FAILURE() << "no copy of the body";
        return *d.scene().FindObjectOfType<PlayerGFX>();
    }
};

TEST_F(Squad, TheMissionFailsOnEveryPeerOnlyWhenTheWholeSquadIsDownWithTheFailureRewardStored) {
    auto [host, client] = Pair();
    Player& a = Spawn(host, {-3, 1, 0});
    Player& b = Spawn(client, {3, 1, 0});
    for (Device* d : {&host, &client}) d->manager->EnemiesKilled = 3;

    a.TakeDamage(500);  // as a guard's bullets would
    Step(3);
    EXPECT_TRUE(a.Downed);
    EXPECT_TRUE(CopyOn(client, a).Downed);
    EXPECT_EQ(CopyOn(client, a).gameObject().tag(), tags::DownedPlayer);
    EXPECT_FALSE(host.manager->GameEnd) << "one of two is still up";
    EXPECT_FALSE(client.manager->GameEnd);

    b.TakeDamage(500);
    Step(3);
    for (Device* d : {&host, &client}) {
        EXPECT_TRUE(d->manager->GameEnd);
        EXPECT_FALSE(d->manager->LevelComplete);
    }
    Step(130);
    for (Device* d : {&host, &client}) {
        EXPECT_TRUE(d->manager->LevelFinishScreen->activeSelf());
        EXPECT_EQ(d->manager->LevelFinishText->text, "Mission Fail");
        EXPECT_EQ(Get(d->prefs(), keys::Money), 30) << "kills pay, no success bonus";
        EXPECT_EQ(Get(d->prefs(), keys::PlayedGame), 1);
    }
}

TEST_F(Squad, ATeamMateRevivesTheDownedPlayerOnItsOwnPeerAndTheMissionGoesOn) {
    auto [host, client] = Pair();
    Player& downed = Spawn(host, {8, 1, 0});
    Player& reviver = Spawn(client, {0, 1, 0});
    downed.TakeDamage(500);
    Step(3);
    // Carried in front of the reviver: listed as it enters, already down.
    downed.PlaceBody({0, 1, 1.6f}, sc::Quat::identity());
    Step(30);
    ASSERT_TRUE(CopyOn(client, downed).Downed);
    ASSERT_TRUE(reviver.detectRevive->Obstruction) << "the downed body's copy is in reach";
    EXPECT_TRUE(reviver.Reviving);

    Step(150);
    EXPECT_EQ(reviver.Revives, 0);
    EXPECT_FALSE(downed.Downed) << "revived on its own peer by the pulse's copy there";
    EXPECT_EQ(downed.health, 30);
    EXPECT_EQ(downed.body().tag(), tags::Player);
    EXPECT_FALSE(CopyOn(client, downed).Downed);
    EXPECT_EQ(CopyOn(client, downed).gameObject().tag(), tags::Player);
    Step(60);
    for (Device* d : {&host, &client}) {
        EXPECT_FALSE(d->manager->GameEnd);
        EXPECT_TRUE(d->scene().FindObjectsOfType<ReviveCollider>().empty()) << "the pulse is gone everywhere";
    }

    // Down again, and the reviver too: nobody is left to help.
    downed.TakeDamage(500);
    reviver.TakeDamage(500);
    Step(5);
    for (Device* d : {&host, &client}) EXPECT_TRUE(d->manager->GameEnd);
}

TEST_F(Squad, OnlyTheHostMayStartOrFailTheMission) {
    auto [host, client] = Pair();

    client.rt->log().StartCapture();
    client.manager->MissionFailed();
    Step(3);
    EXPECT_TRUE(client.rt->log().Contains("only the host may send it", sc::LogLevel::Error));

    // A peer that speaks the protocol by hand and lies about the verdict.
    std::unique_ptr<sc::ClientTransport> rogue = hub.CreateTransport();
    auto send = [&](const sc::proto::Message& m) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(sc::proto::Encode(m, bytes));
        rogue->Send(sc::NetChannel::Reliable, bytes);
        rogue->Flush();
        hub.Pump(hub.now());
    };
    ASSERT_TRUE(rogue->Connect("", 0));
    send(sc::proto::Hello{sc::netlimits::kProtocolVersion, "app", "eu", "1.1test", "rogue"});
    send(sc::proto::JoinRandom{});
    Step(3);
    ASSERT_EQ(host.net->RoomPlayerCount(), 3);
    // Every host decision of the mission's course: the verdict, and the start.
    for (const Message* m : {&msg::MissionFailedRPC, &msg::readyUp, &msg::MovetoLevelStart}) {
        sc::proto::Rpc call;
        call.viewId = host.manager->pv->viewId();
        call.method = std::string(m->name);
        call.route = sc::proto::RpcRoute::Others;
        send(call);
    }
    Step(3);
    for (Device* d : {&host, &client}) {
        EXPECT_FALSE(d->manager->GameEnd);
        EXPECT_FALSE(d->manager->starting);
        EXPECT_FALSE(d->manager->Truck->IsInState(0, "Start")) << "the ride did not begin";
        EXPECT_EQ(d->net->stats().refusedCalls, 3u);
    }

    host.manager->MissionFailed();
    Step(3);
    for (Device* d : {&host, &client}) EXPECT_TRUE(d->manager->GameEnd);
}

}  // namespace
}  // namespace game::test
