// A shipped guard on one device at a fixed seed: the gun sounds of its bursts, its reload
// against the shot animation, sound alerts while it is engaged, and the patrol route the
// map's placement hands it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "content/Builders.h"
#include "content/Content.h"
#include "enemies/EnemyAI.h"
#include "enemies/SoundCamshakeRadius.h"
#include "enemies/GuardPatrol.h"
#include "mission/LevelHolder.h"
#include "mission/MissionFixture.h"
#include "platform/anim/Animator.h"
#include "platform/audio/Audio.h"

namespace game::test {
namespace {

constexpr const char* kGunClip = "EnemyGunshot";  // data/enemy.json's gunClip

/// Offline, the mission begun, a floor, and a guard that stands still facing a player's
/// body 5 m ahead, in range.
class OneGuard : public Peers {
protected:
    Device* host = nullptr;
    EnemyAI* guard = nullptr;

    /// The floor, and the mission begun, with no guard yet.
    void Ready() {
        devices.clear();
        host = &AddDevice(1);
        content::RegisterEnemyTemplates(*host->rt);
        {
            auto batch = host->scene().BeginBatch();
            content::SolidBox(host->scene(), nullptr, "Floor", {0, -0.5f, 200}, {80, 1, 80}, {}, layers::Ground,
                              "Floor", sc::Color::white());
        }
        host->manager->WallFloorSpawnableLayer = sc::LayerMask::Layer(layers::Ground);
        GoOffline(*host);
        host->manager->gameStart = true;
    }

    void Arm(const char* kind) {
        Ready();
        sc::GameObject* g = host->net->NetSpawnRoomObject(std::string("Spawnables/") + kind, {0, 0, 200},
                                                          sc::Quat::identity(), 0);
        ASSERT_NE(g, nullptr);
        guard = g->GetComponent<EnemyAI>();
        guard->Can_Patrol = false;
        guard->detectUpdateRate = 0.05f;
        Body(host->scene(), {0, 0, 205});
    }
    int GunSounds() const { return sc::Audio::Of(*host->rt).PlayCount(kGunClip); }
};

TEST_F(OneGuard, ARifleSoundsEveryShotAShotgunItsWholeBurstOnce) {
    struct Case {
        const char* kind;
        bool perShot;
    };
    for (const Case c : {Case{"Enemy", true}, Case{"EnemyShotgun", false}}) {
        SCOPED_TRACE(c.kind);
        Arm(c.kind);
        ASSERT_GT(guard->shots, 1) << "a burst of one would not tell the two apart";
        const float full = guard->currentAmmo;
        // The first burst, whole, and not yet the second.
        for (int f = 0; f < 60 * 4 && full - guard->currentAmmo < guard->shots; ++f) Step();
        Step(6);
        const int fired = static_cast<int>(full - guard->currentAmmo);
        ASSERT_EQ(fired, guard->shots);
        EXPECT_EQ(GunSounds(), c.perShot ? fired : 1);
    }
}

TEST_F(OneGuard, AnEmptyGuardReloadsOnlyOnceItsShotAnimationHasEnded) {
    Arm("Enemy");
    guard->currentAmmo = static_cast<float>(guard->shots);  // the next burst empties it
    sc::Animator& anim = *guard->anim;
    int lastShotFrame = -1, lastShootStateFrame = -1, reloadFrame = -1;
    float ammo = guard->currentAmmo;
    for (int f = 0; f < 60 * 4 && reloadFrame < 0; ++f) {
        Step();
        if (guard->currentAmmo < ammo) lastShotFrame = f;
        ammo = guard->currentAmmo;
        if (guard->IsReload) reloadFrame = f;
        else if (guard->currentAmmo <= 0 && anim.IsInState(0, "Shoot")) lastShootStateFrame = f;
    }
    ASSERT_GE(lastShotFrame, 0);
    ASSERT_GE(reloadFrame, 0) << "it reloads in the end";
    // "Shoot" lasts 0.3 s from the last shot (data/enemy.json); the reload waits it out,
    // then starts in the next step or so (the animator and the guard step in either order).
    EXPECT_GE(lastShootStateFrame - lastShotFrame, 15) << "empty, it stood in \"Shoot\"";
    EXPECT_LE(reloadFrame - lastShootStateFrame, 2) << "and began to reload as soon as that ended";
    EXPECT_TRUE(anim.IsInState(0, "Reload"));
}

TEST_F(OneGuard, AnEngagedGuardIgnoresASoundAlertAndAnIdleOneLooks) {
    for (bool engaged : {true, false}) {
        SCOPED_TRACE(engaged ? "engaged" : "idle");
        Arm("Enemy");
        if (!engaged) host->scene().FindWithTag("Player")->transform().SetPosition({60, 0, 260});
        Step(30);
        ASSERT_EQ(guard->ShootingPlayer, engaged);
        sc::GameObject& noise = host->scene().CreateObject("Noise");
        noise.transform().localPosition = {3, 1, 198};
        noise.AddComponent<SoundCamshakeRadius>().SoundAlert(10);
        EXPECT_EQ(guard->ShootingPlayer, engaged);
        EXPECT_EQ(guard->InvestigateLookat, !engaged);
        if (!engaged) {
            EXPECT_EQ(guard->MovePos, (sc::Vec3{3, 1, 198}));
        }
    }
}

// The map's placement hands the guard its route: it walks from point to point and round
// again, never off the route, and a look that interrupts a leg does not skip its point.
TEST_F(OneGuard, APlacedGuardWalksItsRouteRoundAndResumesItAfterALook) {
    Ready();
    LevelHolder& map = *host->manager->levels[0];
    const std::vector<sc::Vec3> route = {{0, 0, 200}, {0, 0, 207}, {5, 0, 207}};
    map.Guards = {GuardPlacement{.type = "Enemy", .position = route[0], .facing = 0, .patrol = route}};
    map.SpawnObjects();
    Step();
    EnemyAI* found = host->scene().FindObjectOfType<EnemyAI>();
    ASSERT_NE(found, nullptr);
    EnemyAI& g = *found;
    g.Can_Patrol = true;  // whatever its draw at creation
    ASSERT_EQ(g.GetComponent<GuardPatrol>()->points.size(), route.size());

    // Distance from the route's closed polyline, on the floor plane.
    auto offRoute = [&](sc::Vec3 p) {
        float best = 1e9f;
        for (size_t i = 0; i < route.size(); ++i) {
            const sc::Vec3 a = route[i], b = route[(i + 1) % route.size()];
            const sc::Vec3 ab{b.x - a.x, 0, b.z - a.z}, ap{p.x - a.x, 0, p.z - a.z};
            const float t = std::clamp(sc::Vec3::Dot(ap, ab) / ab.sqrMagnitude(), 0.0f, 1.0f);
            best = std::min(best, (ap - ab * t).magnitude());
        }
        return best;
    };
    auto near = [&](size_t i) {
        const sc::Vec3 p = g.transform().position();
        return sc::Vec3(p.x - route[i].x, 0, p.z - route[i].z).magnitude() < 0.5f;
    };
    // Two rounds: every point reached in order, the guard never more than a stride off.
    size_t next = 1;
    int reached = 0;
    for (int f = 0; f < 60 * 40 && reached < 6; ++f) {
        Step();
        EXPECT_LT(offRoute(g.transform().position()), 0.6f) << "at " << sc::ToString(g.transform().position());
        if (near(next)) {
            ++reached;
            next = (next + 1) % route.size();
        }
    }
    ASSERT_EQ(reached, 6) << "two rounds of three legs";

    // Halfway along the next leg a look stops it; afterwards the same point is walked to.
    const sc::Vec3 from = route[(next + route.size() - 1) % route.size()];
    auto gone = [&] {
        const sc::Vec3 p = g.transform().position();
        return g.Patrolling && sc::Vec3(p.x - from.x, 0, p.z - from.z).magnitude() > 1.5f;
    };
    for (int f = 0; f < 60 * 3 && !gone(); ++f) Step();
    ASSERT_TRUE(gone());
    ASSERT_FALSE(near(next));
    g.LookAtRPC(g.transform().position() + sc::Vec3(-3, 0, 0));
    EXPECT_TRUE(g.InvestigateLookat);
    EXPECT_FALSE(g.Patrolling);
    bool back = false;
    for (int f = 0; f < 60 * 15 && !back; ++f) {
        Step();
        back = near(next);
        for (size_t i = 0; i < route.size(); ++i) {
            if (i != next) {
                EXPECT_FALSE(near(i) && !back) << "point " << i << " before point " << next;
            }
        }
    }
    EXPECT_TRUE(back);
}

}  // namespace
}  // namespace game::test
