// Guards that walk where other guards stand or fell keep their ground and their lives, and
// a big gunfight keeps the host's traffic under the service's rate.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/DetectObstruction.h"
#include "content/Builders.h"
#include "content/Content.h"
#include "content/WeaponTemplates.h"
#include "enemies/EnemyAI.h"
#include "enemies/EnemyHealth.h"
#include "mission/MissionFixture.h"
#include "platform/net/NetHub.h"
#include "platform/net/Protocol.h"
#include "platform/net/Transport.h"
#include "platform/scene/Scene.h"
#include "weapons/BulletScript.h"

namespace game::test {
namespace {

class GuardGround : public Peers {
protected:
    Device& Ready(Device& d) {
        content::RegisterEnemyTemplates(*d.rt);
        content::RegisterWeaponTemplates(*d.rt);
        {
            auto batch = d.scene().BeginBatch();
            content::SolidBox(d.scene(), nullptr, "Floor", {0, -0.5f, 200}, {80, 1, 80}, {}, layers::Ground,
                              "Floor", sc::Color::white());
        }
        d.manager->WallFloorSpawnableLayer = sc::LayerMask::Layer(layers::Ground);
        return d;
    }

    EnemyHealth& Spawn(Device& host, sc::Vec3 at, float yaw = 0) { return Spawn(host, "Enemy", at, yaw); }
    EnemyHealth& Spawn(Device& host, const char* kind, sc::Vec3 at, float yaw) {
        sc::GameObject* g = host.net->NetSpawnRoomObject(std::string("Spawnables/") + kind, at,
                                                         sc::Quat::Euler(0, yaw, 0), 0);
        EXPECT_NE(g, nullptr);
        g->GetComponent<EnemyAI>()->Can_Patrol = false;
        return *g->GetComponent<EnemyHealth>();
    }
};

// A guard sent to investigate walks 7 m over open floor, across the body of a guard just
// killed in its path, or against a knot of guards walking the other way. Its body used to
// turn dynamic for the walk while the walk set its position: its own hit parts pushed it
// out, bodies and crowds lifted it off its ground sensor, and the fall check killed it.
TEST_F(GuardGround, AnInvestigatingGuardKeepsItsGroundWhereverItWalks) {
    enum class Around { Nothing, ABodyInThePath, ACrowdComingTheOtherWay };
    const struct {
        const char* what;
        Around around;
    } cases[] = {
        {"open floor", Around::Nothing},
        {"over a body", Around::ABodyInThePath},
        {"through a crowd", Around::ACrowdComingTheOtherWay},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        devices.clear();
        Device& host = Ready(AddDevice(1));
        GoOffline(host);
        host.manager->gameStart = true;
        EnemyHealth& walker = Spawn(host, {0, 0, 200});
        std::vector<EnemyHealth*> crowd;
        if (c.around == Around::ABodyInThePath) {
            EnemyHealth& fallen = Spawn(host, {0, 0, 203});
            Step(5);
            fallen.GetDamage(fallen.Health);
        }
        if (c.around == Around::ACrowdComingTheOtherWay)
            for (int i = 0; i < 4; ++i) crowd.push_back(&Spawn(host, {0.3f * (float(i) - 1.5f), 0, 201.5f + 0.3f * float(i)}));
        Step(30);
        const int killed = host.manager->EnemiesKilled;
        EnemyAI& ai = *walker.enemyAI;
        ai.InvestigateThroughWall({0, 0, 207});
        for (EnemyHealth* o : crowd) o->enemyAI->InvestigateThroughWall({0, 0, 190});
        bool walked = false;
        for (int f = 0; f < 60 * 4; ++f) {
            Step();
            walked = walked || ai.Investigating;
            ASSERT_TRUE(ai.detect_Ground->Obstruction)
                << "frame " << f << " at " << sc::ToString(walker.transform().position());
        }
        EXPECT_TRUE(walked);
        EXPECT_FALSE(walker.Dead);
        for (EnemyHealth* o : crowd) EXPECT_FALSE(o->Dead);
        EXPECT_EQ(host.manager->EnemiesKilled, killed) << "no kill nobody made";
        EXPECT_NEAR(walker.transform().position().z, 207, 1.5f) << "it got where it was sent";
        EXPECT_NEAR(walker.transform().position().y, 0, 0.01f);
    }
}

/// The host's side of the hub, counting what it sends by kind: spawns, removals, syncs
/// and each remote call by name.
class CountingTransport : public sc::ClientTransport {
public:
    CountingTransport(std::unique_ptr<sc::ClientTransport> inner, std::map<std::string, int>& counts)
        : inner_(std::move(inner)), counts_(counts) {}
    bool Connect(const std::string& host, int port) override { return inner_->Connect(host, port); }
    void Disconnect() override { inner_->Disconnect(); }
    void Send(sc::NetChannel channel, std::span<const uint8_t> packet) override {
        sc::proto::Message m;
        if (sc::proto::Decode(packet, m)) {
            if (auto* rpc = std::get_if<sc::proto::Rpc>(&m)) ++counts_[rpc->method];
            else if (std::holds_alternative<sc::proto::Spawn>(m)) ++counts_["spawn"];
            else if (std::holds_alternative<sc::proto::Destroy>(m)) ++counts_["removal"];
            else if (std::holds_alternative<sc::proto::Sync>(m)) ++counts_["sync"];
        }
        inner_->Send(channel, packet);
    }
    void Flush() override { inner_->Flush(); }
    void Poll(double now, std::vector<sc::TransportEvent>& out) override { inner_->Poll(now, out); }

private:
    std::unique_ptr<sc::ClientTransport> inner_;
    std::map<std::string, int>& counts_;
};

// Two dozen guards around one player, every one of them firing bursts: the host sends one
// call a rifle shot (the bullet, its animation and sound together) or a shotgun burst, and
// no spawns or removals of bullets, well under the service's 200 messages a second; the
// client flies bullets of its own all the same.
TEST_F(GuardGround, TwoDozenGuardsFiringKeepTheHostUnderTheServiceRate) {
    const struct {
        const char* kind;
        const char* call;  // what each shot or burst costs the host
    } cases[] = {{"Enemy", "ShootRPC"}, {"EnemyShotgun", "ShotgunBurstRPC"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        devices.clear();
        std::map<std::string, int> sent;
        auto d = std::make_unique<Device>();
        sc::RuntimeSettings settings;
        settings.seed = 1;
        settings.name = "host";
        d->rt = std::make_unique<sc::Runtime>(settings);
        d->rt->log().SetMinLevel(sc::LogLevel::Error);
        d->net = &d->rt->AddService<sc::NetClient>(*d->rt,
                                                   std::make_unique<CountingTransport>(hub.CreateTransport(), sent));
        Device* raw = d.get();
        d->rt->RegisterScene(1, "MissionScene", [raw](sc::Scene& s) { BuildMiniMission(s, *raw); });
        d->rt->LoadScene(1);
        devices.push_back(std::move(d));
        Device& host = Ready(*raw);
        Device& client = Ready(AddDevice(2));
        Join(host);
        Join(client);
        host.manager->gameStart = true;
        const sc::Vec3 centre{0, 0, 200};
        Body(host.scene(), centre);
        std::vector<EnemyHealth*> guards;
        for (int i = 0; i < 24; ++i) {
            const float yaw = 15.0f * float(i);
            const sc::Vec3 at = centre - sc::Quat::Euler(0, yaw, 0) * sc::Vec3{0, 0, 9};
            EnemyHealth& g = Spawn(host, c.kind, at, yaw);
            g.enemyAI->detectUpdateRate = 0.1f;
            g.Health = 1e6f;  // the crossfire is not what this is about
            guards.push_back(&g);
        }
        Step(60 * 3);  // engaged and firing
        int engaged = 0;
        for (EnemyHealth* g : guards) engaged += g->enemyAI->ShootingPlayer ? 1 : 0;
        ASSERT_GE(engaged, 20) << "nearly all of them engaged";
        sent.clear();
        const auto limited = hub.server().stats().rateLimited;
        const int seconds = 5;
        size_t clientBullets = 0;
        for (int f = 0; f < 60 * seconds; ++f) {
            Step();
            clientBullets = std::max(clientBullets, client.scene().FindObjectsOfType<BulletScript>().size());
        }
        int total = 0;
        std::string kinds;
        for (auto& [kind, n] : sent) {
            total += n;
            kinds += kind + " " + std::to_string(n / seconds) + "/s; ";
        }
        SCOPED_TRACE(kinds);
        EXPECT_GT(sent[c.call], 24) << "more than one shot or burst a guard";
        EXPECT_EQ(sent["spawn"], 0) << "no bullet is a networked spawn";
        EXPECT_EQ(sent["removal"], 0) << "nor a networked removal";
        EXPECT_LT(total / seconds, 120) << "well under the service's 200 a second";
        EXPECT_EQ(hub.server().stats().rateLimited, limited) << "the service dropped none of the host's messages";
        EXPECT_GT(clientBullets, 0u) << "the client flies its own copies";
    }
}

}  // namespace
}  // namespace game::test
