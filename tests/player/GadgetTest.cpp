// The local player's gadgets: keys shared by several gadgets, the cooked grenade, the drone
// view, the breach charges, the knife, the riot shield's threshold, going down with a throw
// pending, and the pick-up of one's own devices across peers.
#include <string>
#include <vector>

#include "common/DamageReceiver.h"
#include "common/Gadgets.h"
#include "common/Tags.h"
#include "content/Content.h"
#include "frontend/ThermalVisionTargets.h"
#include "gadgets/BreachCharge.h"
#include "gadgets/Drone.h"
#include "gadgets/Grenade.h"
#include "gadgets/MiniCam.h"
#include "platform/net/NetClient.h"
#include "platform/net/NetView.h"
#include "platform/render/Camera.h"
#include "tests/mission/MissionFixture.h"
#include "tests/player/MovementFixture.h"
#include "weapons/DestroyIn.h"

namespace game::test {
namespace {

using sc::KeyCode;
using sc::Vec3;

/// The live gadgets spawned under `name`: every thrown or placed gadget is a root object
/// named after its template.
std::vector<sc::GameObject*> Spawned(sc::Scene& s, const std::string& name) {
    std::vector<sc::GameObject*> out;
    for (sc::GameObject* o : s.roots())
        if (o->name == name && !o->destroyed()) out.push_back(o);
    return out;
}

/// Live copies of the local effect `name` (an explosion, a flash).
int Effects(sc::Scene& s, const std::string& name) {
    int n = 0;
    for (DestroyIn* e : s.FindObjectsOfType<DestroyIn>()) n += e->gameObject().name == name;
    return n;
}

// A player on a floor with the shipped gadgets, every gadget key free.
class Gadgets : public PlayerWorld {
protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        content::RegisterGadgetTemplates(rt);
        content::RegisterDeviceTemplates(rt);
        Fresh();
    }
    /// A new scene with the player on its floor: each case of a table starts from here.
    void Fresh() {
        script.ReleaseAll();
        rt.LoadScene(0);
        Floor();
        Spawn();
        Run(0.2f);
        ASSERT_TRUE(GunDrawn());
        ASSERT_FALSE(player->IsAction);
    }

    bool GunDrawn() { return player->currentGun->activeSelf(); }
    void Press(KeyCode key) {
        script.PressKey(key);
        rt.Frame(kDt);
    }
    std::vector<sc::GameObject*> Spawned(const std::string& name) { return test::Spawned(scene(), name); }
    int Effects(const std::string& name) { return test::Effects(scene(), name); }
    /// A stand-in guard: tagged, damageable, listed by the knife sensor by hand.
    class Guard : public sc::Component, public DamageReceiver {
        SC_COMPONENT(Guard)
    public:
        float taken = 0;
        void GetDamage(float dmg) override { taken += dmg; }
        static void Reflect(sc::TypeBuilder<Guard>&) {}
    };
    Guard& AddGuard(Vec3 at) {
        sc::GameObject& o = scene().CreateObject("Guard");
        o.SetTag(tags::Enemy);
        o.transform().localPosition = at;
        Guard& g = o.AddComponent<Guard>();
        player->KnifeDetect->AddObject(o);
        return g;
    }
};

TEST_F(Gadgets, OnePressOnASharedKeyStartsOnlyTheFirstGadget) {
    struct Case {
        const char* name;
        KeyCode Player::*first;
        KeyCode Player::*second;
        bool (*firstStarted)(const Player&);
        bool (*secondStarted)(const Player&);
    };
    const Case cases[] = {
        {"flashbang then breach", &Player::Flashbang_Key, &Player::Breach_Key,
         [](const Player& p) { return p.FlashAmount == 2; }, [](const Player& p) { return p.Breach_Amount != 2 || p.breachplaced; }},
        {"EMP then grenade", &Player::EMP_Key, &Player::Grenade_Key,
         [](const Player& p) { return p.EMPAmount == 2; },
         [](const Player& p) { return p.HoldGrenade || p.GrenadeAmount != 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        // A wall in reach: a refused charge is refused by the busy test, not by the ray.
        Box("Wall", {0, 3, 1.5f}, {4, 3, 0.2f});
        player->*c.first = KeyCode::Alpha2;
        player->*c.second = KeyCode::Alpha2;
        Press(KeyCode::Alpha2);
        Run(1.0f);
        EXPECT_TRUE(c.firstStarted(*player));
        EXPECT_FALSE(c.secondStarted(*player)) << "refused: the first one made the player busy";
    }
}

TEST_F(Gadgets, ThermalVisionStartsBesideTheRiotShieldOnTheSameKey) {
    player->RiotShield_Key = KeyCode::Alpha2;
    player->ThermalVision_Key = KeyCode::Alpha2;
    player->ThermalVisionAmount = 10;
    Press(KeyCode::Alpha2);
    EXPECT_TRUE(player->ShieldOn);
    EXPECT_TRUE(player->IsUsingThermalVision);
}

TEST_F(Gadgets, TheGrenadeIsCookedInTheHand) {
    struct Case {
        const char* name;
        bool hold;
        float throwsAfter;  // seconds after the press
        float fuse;
    };
    const Case cases[] = {
        {"tapped", false, 0.5f, 2.5f},
        {"held", true, 2.7f, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        player->Grenade_Key = KeyCode::Alpha1;
        player->GrenadeAmount = 2;
        if (c.hold)
            script.HoldKey(KeyCode::Alpha1);
        else
            script.PressKey(KeyCode::Alpha1);
        rt.Frame(kDt);
        ASSERT_TRUE(player->HoldGrenade);
        Run(c.throwsAfter - 0.05f);
        EXPECT_TRUE(player->HoldGrenade) << "still in the hand";
        EXPECT_EQ(player->GrenadeAmount, 2);
        Run(0.1f);
        EXPECT_FALSE(player->HoldGrenade);
        EXPECT_EQ(player->GrenadeAmount, 1);
        EXPECT_TRUE(Spawned("Grenade").empty()) << "it leaves the hand 0.2 s after the release";
        Run(0.25f);
        auto grenades = Spawned("Grenade");
        ASSERT_EQ(grenades.size(), 1u);
        const Grenade* grenade = grenades[0]->GetComponent<Grenade>();
        ASSERT_NE(grenade, nullptr);
        EXPECT_NEAR(grenade->timer, c.fuse, 0.03f) << "the fuse goes on from what was left in the hand";
        const Vec3 v = grenades[0]->GetComponent<sc::Rigidbody>()->velocity();
        EXPECT_NEAR(v.magnitude(), 20, 0.5f);
        EXPECT_GT(Vec3::Dot(v.normalized(), player->cam->transform().forward()), 0.99f);
        script.ReleaseKey(KeyCode::Alpha1);
    }
}

TEST_F(Gadgets, TheDeviceKeyThrowsOpensClosesAndOpensAgainAndAHitEndsTheView) {
    struct Case {
        const char* name;
        KeyCode Player::*key;
        const char* spawned;
        bool Player::*looking;
        float Player::*stock;
        float stockAfterThrow;  // the drone needs none; the mini-camera spends one
        bool (*viewActive)(const sc::GameObject&);  // the device's own view flag
    };
    const Case cases[] = {
        {"drone", &Player::Drone_Key, "Drone", &Player::IsDroning, &Player::DroneAmount, 0,
         [](const sc::GameObject& o) { return o.GetComponent<Drone>()->isactive; }},
        {"mini-camera", &Player::MiniCam_Key, "Minicam", &Player::IsUsingMinicam, &Player::MinicamAmount, 0,
         [](const sc::GameObject& o) { return o.GetComponent<MiniCam>()->isactive; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        player->*c.key = KeyCode::Alpha1;
        player->*c.stock = 0;
        Press(KeyCode::Alpha1);
        Run(1.2f);
        const bool needsStock = std::string(c.name) == "mini-camera";
        if (needsStock) {
            EXPECT_TRUE(Spawned(c.spawned).empty()) << "none in stock: refused";
            EXPECT_FALSE(player->IsAction);
            player->*c.stock = 1;
            Press(KeyCode::Alpha1);
            Run(1.2f);  // thrown, gun back at 1.1 s
        }
        auto devices = Spawned(c.spawned);
        ASSERT_EQ(devices.size(), 1u);
        sc::GameObject& object = *devices[0];
        auto* device = object.GetComponent<RemoteDevice>();
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(player->*c.stock, c.stockAfterThrow);
        EXPECT_FALSE(player->*c.looking);
        ASSERT_TRUE(GunDrawn());

        Press(KeyCode::Alpha1);
        Run(0.6f);
        EXPECT_TRUE(player->*c.looking);
        EXPECT_TRUE(c.viewActive(object));
        EXPECT_FALSE(fpc->canrotate);

        Press(KeyCode::Alpha1);
        EXPECT_FALSE(player->*c.looking);
        EXPECT_FALSE(c.viewActive(object));
        Run(0.6f);
        EXPECT_TRUE(fpc->canrotate);
        ASSERT_TRUE(GunDrawn());

        Press(KeyCode::Alpha1);
        Run(0.6f);
        EXPECT_TRUE(player->*c.looking) << "the device still out: the view opens again";
        EXPECT_TRUE(c.viewActive(object));
        EXPECT_EQ(Spawned(c.spawned).size(), 1u) << "no second device";

        player->TakeDamage(10);
        EXPECT_FALSE(player->*c.looking);
        EXPECT_FALSE(c.viewActive(object));
        Run(0.6f);
        EXPECT_TRUE(GunDrawn()) << "a hit that leaves the player up draws the gun again";

        // Destroyed (shot) while looked through: the view goes with it and the look comes back.
        Press(KeyCode::Alpha1);
        Run(0.6f);
        ASSERT_TRUE(player->*c.looking);
        device->DestroyDevice();
        EXPECT_FALSE(player->*c.looking);
        Run(0.6f);
        EXPECT_TRUE(fpc->canrotate);
        EXPECT_TRUE(GunDrawn());
    }
}

TEST_F(Gadgets, EitherChargeKeySetsOffThePlacedChargeAndStockIsSpentOnlyOnDetonation) {
    struct Case {
        const char* name;
        KeyCode Player::*placeKey;
        KeyCode Player::*detonateKey;
        const char* placed;
        int breachAfterPlacing, wallAfterPlacing;
        int breachAfter, wallAfter;
    };
    const Case cases[] = {
        {"wall charge set off by the breach key", &Player::WallBreach_Key, &Player::Breach_Key,
         "WallBreachCharge", 1, 1, 0, 1},
        {"last breach charge placed and set off", &Player::Breach_Key, &Player::Breach_Key, "BreachCharge", 1, 0,
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Box("Wall", {0, 4, 1.5f}, {4, 4, 0.2f});
        player->Breach_Amount = 1;
        player->WallBreach_Amount = c.wallAfterPlacing;
        const bool oneKey = c.placeKey == c.detonateKey;
        player->*c.placeKey = KeyCode::Alpha1;
        if (!oneKey) player->*c.detonateKey = KeyCode::Alpha2;
        ASSERT_TRUE(player->Grounded());

        Press(KeyCode::Alpha1);
        Run(0.6f);
        EXPECT_TRUE(Spawned(c.placed).empty()) << "the charge exists only 0.66 s after the press";
        Run(0.9f);
        auto charges = Spawned(c.placed);
        ASSERT_EQ(charges.size(), 1u);
        EXPECT_TRUE(player->breachplaced);
        EXPECT_NEAR(charges[0]->transform().position().z, 1.38f, 0.01f) << "on the wall's face, just off it";
        EXPECT_EQ(player->Breach_Amount, c.breachAfterPlacing);
        EXPECT_EQ(player->WallBreach_Amount, c.wallAfterPlacing);
        ASSERT_TRUE(GunDrawn());
        ASSERT_NE(charges[0]->GetComponent<BreachCharge>(), nullptr);
        const sc::Handle<sc::GameObject> charge = charges[0];
        ASSERT_EQ(Effects("Explosion"), 0);

        Press(oneKey ? KeyCode::Alpha1 : KeyCode::Alpha2);
        Run(0.4f);
        EXPECT_FALSE(player->breachplaced);
        EXPECT_EQ(charge.get(), nullptr) << "set off: gone from the wall";
        EXPECT_EQ(Effects("Explosion"), 1) << "it went off, once";
        EXPECT_EQ(player->Breach_Amount, c.breachAfter);
        EXPECT_EQ(player->WallBreach_Amount, c.wallAfter);
    }
}

TEST_F(Gadgets, AChargeWithNoSurfaceInReachDoesNothing) {
    Box("Wall", {0, 4, 3.5f}, {4, 4, 0.2f});  // 3.4 m off: out of reach
    player->Breach_Key = KeyCode::Alpha1;
    Press(KeyCode::Alpha1);
    Run(1.5f);
    EXPECT_TRUE(Spawned("BreachCharge").empty());
    EXPECT_FALSE(player->IsAction);
    EXPECT_EQ(player->Breach_Amount, 2);
}

TEST_F(Gadgets, TheKnifeNeedsAClearLineOnlyToTheFirstGuardButHitsEveryGuardListed) {
    struct Case {
        const char* name;
        Vec3 first, second;
        float damage;
    };
    // The wall stands between the body and x >= 2.
    const Case cases[] = {
        {"first in the open, second behind the wall", {0, 0, 1.2f}, {3, 0, 1.2f}, 150},
        {"first behind the wall", {3, 0, 1.2f}, {0, 0, 1.2f}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Box("Wall", {1.5f, 3, 1.5f}, {0.2f, 3, 4});
        Guard& a = AddGuard(c.first);
        Guard& b = AddGuard(c.second);
        rt.Frame(kDt);
        EXPECT_EQ(a.taken, 0) << "the blow lands 0.2 s later";
        EXPECT_EQ(player->KnifeGO->activeInHierarchy(), c.damage > 0) << "the knife shows in the hand";
        Run(0.25f);
        EXPECT_EQ(a.taken, c.damage);
        EXPECT_EQ(b.taken, c.damage);
    }
}

TEST_F(Gadgets, TheKnifeWaitsWhileTheGunAims) {
    gun->Aiming = true;
    Guard& g = AddGuard({0, 0, 1.2f});
    Run(0.5f);
    EXPECT_EQ(g.taken, 0);
    gun->Aiming = false;
    Run(0.3f);
    EXPECT_EQ(g.taken, 150);
}

TEST_F(Gadgets, TheRiotShieldRisesOnlyWithMoreThanTenLeft) {
    struct Case {
        float hp;
        bool raised;
    };
    for (const Case c : {Case{10, false}, Case{11, true}}) {
        SCOPED_TRACE(c.hp);
        Fresh();
        player->RiotShield_Key = KeyCode::Alpha1;
        player->ShieldHp = c.hp;
        Press(KeyCode::Alpha1);
        Run(1.0f);
        EXPECT_EQ(player->ShieldOn, c.raised);
        EXPECT_EQ(player->IsAction, c.raised);
        EXPECT_EQ(GunDrawn(), !c.raised) << "the gun stays away while the shield is up";
    }
}

TEST_F(Gadgets, TheRiotShieldClosesByItselfWhenWornOut) {
    player->RiotShield_Key = KeyCode::Alpha1;
    Press(KeyCode::Alpha1);
    Run(1.0f);
    ASSERT_TRUE(player->ShieldOn);
    player->ShieldHp = 0;
    rt.Frame(kDt);
    EXPECT_FALSE(player->ShieldOn);
    Run(1.1f);
    EXPECT_TRUE(GunDrawn());
}

TEST_F(Gadgets, ThermalVisionRunsOnItsBatteryAndSwitchesTheOutlines) {
    sc::GameObject& guard = scene().CreateObject("Guard");
    sc::GameObject& outline = scene().CreateObject("Outline", &guard.transform());
    guard.AddComponent<ThermalVisionTargets>().Outline = &outline;
    rt.Frame(kDt);
    ASSERT_FALSE(outline.activeSelf());
    player->ThermalVision_Key = KeyCode::Alpha1;
    Press(KeyCode::Alpha1);
    EXPECT_FALSE(player->IsUsingThermalVision) << "no battery: refused";

    player->ThermalVisionAmount = 1.5f;
    Press(KeyCode::Alpha1);
    EXPECT_TRUE(player->IsUsingThermalVision);
    Run(0.55f);
    EXPECT_TRUE(outline.activeSelf());
    Run(1.0f);
    EXPECT_FALSE(player->IsUsingThermalVision) << "the battery ran out";
    EXPECT_LE(player->ThermalVisionAmount, 0);
    Run(0.4f);
    EXPECT_FALSE(outline.activeSelf());
}

TEST_F(Gadgets, GoingDownCancelsAPendingThrowAndTheStockStaysSpent) {
    struct Case {
        const char* name;
        KeyCode Player::*key;
        const char* spawned;
        int Player::*stock;
    };
    const Case cases[] = {
        {"flashbang", &Player::Flashbang_Key, "Flashbang", &Player::FlashAmount},
        {"ammo bag", &Player::AmmoBag_Key, "AmmoBag", &Player::ammoBag_amount},
    };
    for (const Case& c : cases) {
        // Staying up, the same throw leaves the hand: the empty scene of the downed case is
        // the cancelled throw, not a gadget that never spawns.
        for (const bool down : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (down ? ", downed" : ", up"));
            Fresh();
            player->*c.key = KeyCode::Alpha1;
            player->*c.stock = 2;
            Press(KeyCode::Alpha1);
            if (down) player->TakeDamage(500);
            Run(1.5f);
            EXPECT_EQ(player->Downed, down);
            EXPECT_EQ(Spawned(c.spawned).size(), down ? 0u : 1u);
            EXPECT_EQ(player->*c.stock, 1);
            EXPECT_TRUE(!down || !GunDrawn()) << "down: the hands stay empty";
        }
    }
}

// ---- across peers ----

class DevicePeers : public Peers {
protected:
    Player& Spawn(Device& d, Vec3 at) {
        sc::GameObject* body = d.net->NetSpawn(content::kPlayerTemplate, at, sc::Quat::identity());
        EXPECT_NE(body, nullptr);
        Step(3);
        Player* p = body->GetComponentInChildren<Player>();
        EXPECT_NE(p, nullptr);
        d.player = p;
        return *p;
    }
    Room Pair() {
        Room r = HostAndClient();
        for (Device* d : {&r.host, &r.client}) {
            content::RegisterPlayerTemplate(*d->rt);
            content::RegisterDeviceTemplates(*d->rt);
        }
        Step(3);
        return r;
    }
    /// The copy on `d` of a spawned object.
    static sc::GameObject* CopyOn(Device& d, const sc::GameObject& original) {
        const uint32_t id = original.GetComponent<sc::NetView>()->viewId();
        sc::NetView* view = d.net->FindView(id);
        return view ? &view->gameObject() : nullptr;
    }
    /// The device as the pick-up sensor sees it when the body walks over it.
    static void WalkOver(Player& p, sc::GameObject& device) {
        DetectObstruction& reach = *p.MinicamDetect;
        reach.AddObject(device);
        reach.PV = device.GetComponent<sc::NetView>();
    }
};

TEST_F(DevicePeers, OnlyOnesOwnDronesAndMinicamsArePickedUp) {
    auto [host, client] = Pair();
    Player& a = Spawn(host, {-3, 1, 0});
    Player& b = Spawn(client, {3, 1, 0});
    for (Player* p : {&a, &b}) {
        p->ThrowDrone();
        p->ThrowMinicam();
    }
    Step(3);
    sc::GameObject& othersDrone = b.Currentdrone.component()->gameObject();
    sc::GameObject* othersCopy = CopyOn(host, othersDrone);
    ASSERT_NE(othersCopy, nullptr);

    WalkOver(a, *othersCopy);
    Step(3);
    EXPECT_EQ(a.DroneAmount, 0) << "another player's drone is never taken";
    EXPECT_FALSE(a.IsAction);
    EXPECT_NE(CopyOn(host, othersDrone), nullptr);
    a.MinicamDetect->RemoveObject(*othersCopy);

    struct Case {
        const char* name;
        Ref<RemoteDevice> Player::*device;
        bool Player::*active;
        float Player::*stock;
    };
    const Case cases[] = {
        {"drone", &Player::Currentdrone, &Player::DroneActive, &Player::DroneAmount},
        {"mini-camera", &Player::CurrentMinicam, &Player::MinicamActive, &Player::MinicamAmount},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE((a.*c.device).component(), nullptr);
        sc::GameObject& own = (a.*c.device).component()->gameObject();
        const uint32_t id = own.GetComponent<sc::NetView>()->viewId();
        ASSERT_NE(client.net->FindView(id), nullptr);
        const float before = a.*c.stock;
        WalkOver(a, own);
        Step(3);
        EXPECT_EQ(a.*c.stock, before + 1);
        EXPECT_FALSE(a.*c.active);
        EXPECT_EQ(client.net->FindView(id), nullptr) << "gone on every peer";
        Step(60);  // the gun comes back before the next walk-over
    }
    EXPECT_TRUE(b.DroneActive) << "the other player's devices are untouched";
    EXPECT_TRUE(b.MinicamActive);
}

}  // namespace
}  // namespace game::test
