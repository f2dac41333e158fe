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
#include "tests/player/GadgetAccess.h"

namespace game::test {
namespace {

using sc::KeyCode;
using sc::Vec3;

/// The live gadgets spawned under `name`: every thrown or placed gadget is a root object
/// named after its template.
std::vector<sc::GameObject*> Spawned(sc::Scene& s, const std::string& name) {
    std::vector<sc::GameObject*> out;
    // A destroyed object can still be among the roots until it is freed, so the flag has to be
    // tested as well as the name.
    for (sc::GameObject* o : s.roots())
        if (o->name == name && !o->destroyed()) out.push_back(o);
    return out;
}

/// Live copies of the local effect `name` (an explosion, a flash).
int Effects(sc::Scene& s, const std::string& name) {
    int n = 0;
    // Adds the comparison itself, 1 for a match and 0 otherwise. Copies are found by their
    // DestroyIn component, so an effect without one would not be counted.
    for (DestroyIn* e : s.FindObjectsOfType<DestroyIn>()) n += e->gameObject().name == name;
    return n;
}

// A player on a floor with the shipped gadgets, every gadget key free.
class Gadgets : public PlayerWorld {
protected:
    // The templates are registered once, before the first Fresh; later calls of Fresh load the
    // scene again and still find them.
    void SetUp() override {
        PlayerWorld::SetUp();
        content::RegisterGadgetTemplates(rt);
        content::RegisterDeviceTemplates(rt);
        Fresh();
    }
    /// A new scene with the player on its floor: each case of a table starts from here.
    void Fresh() {
        // Keys come up first, or one held by the previous case would start a gadget in the new
        // scene.
        script.ReleaseAll();
        rt.LoadScene(0);
        Floor();
        Spawn();
        // Gives the player time to land and draw the gun. The tests take a drawn gun and a free
        // player as their starting point.
        Run(0.2f);
        ASSERT_TRUE(GunDrawn());
        ASSERT_FALSE(player->IsAction);
    }

    bool GunDrawn() { return player->currentGun->activeSelf(); }
    // Runs exactly one frame, so a check right after Press sees what the gadget does at once,
    // before any delayed step such as the throw itself.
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
        // Adds up the damage, so that a blow landing twice would show as twice the number.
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
        GadgetAction& (*first)(const sc::Component&);
        GadgetAction& (*second)(const sc::Component&);
        bool (*firstStarted)(const Player&);
        bool (*secondStarted)(const Player&);
    };
    // The number 2 means opposite things in the two columns: for the first gadget it shows that
    // one was spent, for the second that none was.
    const Case cases[] = {
        {"flashbang then breach", &ActionOf<FlashbangThrow>, &ActionOf<BreachPlacing>,
         [](const Player& p) { return Gadget<FlashbangThrow>(p).amount == 2; },
         [](const Player& p) {
             // The amount alone would not do: placing a charge spends nothing, so a placed charge
             // has to be asked for as well.
             return Gadget<BreachPlacing>(p).amount != 2 || Gadget<BreachPlacing>(p).ChargePlaced();
         }},
        {"EMP then grenade", &ActionOf<EMPThrow>, &ActionOf<GrenadeThrow>,
         [](const Player& p) { return Gadget<EMPThrow>(p).amount == 2; },
         [](const Player& p) { return Gadget<GrenadeThrow>(p).holding || Gadget<GrenadeThrow>(p).amount != 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        // A wall in reach: a refused charge is refused by the busy test, not by the ray.
        Box("Wall", {0, 3, 1.5f}, {4, 3, 0.2f});
        c.first(*player).SetKey(KeyCode::Alpha2);
        c.second(*player).SetKey(KeyCode::Alpha2);
        Press(KeyCode::Alpha2);
        // Long enough for a late start of the second gadget to show, not only one in the frame of
        // the press.
        Run(1.0f);
        EXPECT_TRUE(c.firstStarted(*player));
        EXPECT_FALSE(c.secondStarted(*player)) << "refused: the first one made the player busy";
    }
}

TEST_F(Gadgets, ThermalVisionStartsBesideTheRiotShieldOnTheSameKey) {
    // A raised shield makes the player busy, which blocks other gadgets on a shared key. The
    // goggles must start all the same, in the very frame of the press.
    Gadget<RiotShieldCarry>(*player).key = KeyCode::Alpha2;
    Gadget<ThermalGoggles>(*player).key = KeyCode::Alpha2;
    // Without charge the goggles would refuse for that reason, and the test would say nothing
    // about the shared key.
    Gadget<ThermalGoggles>(*player).secondsLeft = 10;
    Press(KeyCode::Alpha2);
    EXPECT_TRUE(Gadget<RiotShieldCarry>(*player).on);
    EXPECT_TRUE(Gadget<ThermalGoggles>(*player).on);
}

TEST_F(Gadgets, TheGrenadeIsCookedInTheHand) {
    struct Case {
        const char* name;
        bool hold;
        float throwsAfter;  // seconds after the press
        float fuse;
    };
    // The two times of a row always add up to 3 s, the whole fuse: 0.5 + 2.5 for the tap and 2.7 +
    // 0.3 for the held key. The held grenade leaves by itself, as the key is still down at 2.7 s.
    const Case cases[] = {
        {"tapped", false, 0.5f, 2.5f},
        {"held", true, 2.7f, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Gadget<GrenadeThrow>(*player).key = KeyCode::Alpha1;
        Gadget<GrenadeThrow>(*player).amount = 2;
        // A held key stays down until the ReleaseKey at the end of the case; a pressed one needs
        // no release.
        if (c.hold)
            script.HoldKey(KeyCode::Alpha1);
        else
            script.PressKey(KeyCode::Alpha1);
        rt.Frame(kDt);
        ASSERT_TRUE(Gadget<GrenadeThrow>(*player).holding);
        // Stops 0.05 s short of the release and then goes 0.05 s past it, so the moment is pinned
        // from both sides. The stock drops at the release, before the grenade exists in the scene.
        Run(c.throwsAfter - 0.05f);
        EXPECT_TRUE(Gadget<GrenadeThrow>(*player).holding) << "still in the hand";
        EXPECT_EQ(Gadget<GrenadeThrow>(*player).amount, 2);
        Run(0.1f);
        EXPECT_FALSE(Gadget<GrenadeThrow>(*player).holding);
        EXPECT_EQ(Gadget<GrenadeThrow>(*player).amount, 1);
        EXPECT_TRUE(Spawned("Grenade").empty()) << "it leaves the hand 0.2 s after the release";
        // Now about 0.3 s past the release, beyond the 0.2 s the hand still needs.
        Run(0.25f);
        auto grenades = Spawned("Grenade");
        ASSERT_EQ(grenades.size(), 1u);
        const Grenade* grenade = grenades[0]->GetComponent<Grenade>();
        ASSERT_NE(grenade, nullptr);
        EXPECT_NEAR(grenade->timer, c.fuse, 0.03f) << "the fuse goes on from what was left in the hand";
        const Vec3 v = grenades[0]->GetComponent<sc::Rigidbody>()->velocity();
        EXPECT_NEAR(v.magnitude(), 20, 0.5f);
        // A dot product above 0.99 of two unit vectors allows an angle of about 8 degrees between
        // the flight and the view.
        EXPECT_GT(Vec3::Dot(v.normalized(), player->cam->transform().forward()), 0.99f);
        script.ReleaseKey(KeyCode::Alpha1);
    }
}

TEST_F(Gadgets, TheDeviceKeyThrowsOpensClosesAndOpensAgainAndAHitEndsTheView) {
    struct Case {
        const char* name;
        DeviceAction& (*device)(const sc::Component&);
        const char* spawned;
        float stockAfterThrow;  // the drone needs none; the mini-camera spends one
        // The action's viewing and the device's own flag are separate states, so every step below
        // checks that they change together.
        bool (*viewActive)(const sc::GameObject&);  // the device's own view flag
    };
    const Case cases[] = {
        {"drone", &DeviceOf<DroneLaunch>, "Drone", 0,
         [](const sc::GameObject& o) { return o.GetComponent<Drone>()->isactive; }},
        {"mini-camera", &DeviceOf<MinicamThrow>, "Minicam", 0,
         [](const sc::GameObject& o) { return o.GetComponent<MiniCam>()->isactive; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        c.device(*player).key = KeyCode::Alpha1;
        // Both start with nothing in stock. The drone flies on this first press; the mini-camera
        // must refuse it and leave the player free.
        c.device(*player).amount = 0;
        Press(KeyCode::Alpha1);
        Run(1.2f);
        // The branch depends on the name in the table, so renaming that case would skip the
        // refusal and the refill.
        const bool needsStock = std::string(c.name) == "mini-camera";
        if (needsStock) {
            EXPECT_TRUE(Spawned(c.spawned).empty()) << "none in stock: refused";
            EXPECT_FALSE(player->IsAction);
            c.device(*player).amount = 1;
            Press(KeyCode::Alpha1);
            Run(1.2f);  // thrown, gun back at 1.1 s
        }
        auto devices = Spawned(c.spawned);
        ASSERT_EQ(devices.size(), 1u);
        sc::GameObject& object = *devices[0];
        auto* device = object.GetComponent<RemoteDevice>();
        ASSERT_NE(device, nullptr);
        // Zero for both rows, by different ways: the drone's amount was never touched, the
        // mini-camera's went from 1 to 0.
        EXPECT_EQ(c.device(*player).amount, c.stockAfterThrow);
        EXPECT_FALSE(c.device(*player).viewing);
        ASSERT_TRUE(GunDrawn());

        // The same key opens the view now, because a device is out. The checks wait 0.6 s for the
        // tablet to come up.
        Press(KeyCode::Alpha1);
        Run(0.6f);
        EXPECT_TRUE(c.device(*player).viewing);
        EXPECT_TRUE(c.viewActive(object));
        EXPECT_FALSE(fpc->canrotate);

        Press(KeyCode::Alpha1);
        // Closing ends the view in the frame of the press, while the look and the gun return only
        // after the wait below.
        EXPECT_FALSE(c.device(*player).viewing);
        EXPECT_FALSE(c.viewActive(object));
        Run(0.6f);
        EXPECT_TRUE(fpc->canrotate);
        ASSERT_TRUE(GunDrawn());

        Press(KeyCode::Alpha1);
        Run(0.6f);
        EXPECT_TRUE(c.device(*player).viewing) << "the device still out: the view opens again";
        EXPECT_TRUE(c.viewActive(object));
        EXPECT_EQ(Spawned(c.spawned).size(), 1u) << "no second device";

        // A hit of 10 does not take the player down. The view must end inside this call: no frame
        // runs before the checks.
        player->TakeDamage(10);
        EXPECT_FALSE(c.device(*player).viewing);
        EXPECT_FALSE(c.viewActive(object));
        Run(0.6f);
        EXPECT_TRUE(GunDrawn()) << "a hit that leaves the player up draws the gun again";

        // Destroyed (shot) while looked through: the view goes with it and the look comes back.
        Press(KeyCode::Alpha1);
        Run(0.6f);
        ASSERT_TRUE(c.device(*player).viewing);
        device->DestroyDevice();
        // Also without a frame in between: the destroyed device has to tell the action at once, or
        // the action would go on viewing something that is gone.
        EXPECT_FALSE(c.device(*player).viewing);
        Run(0.6f);
        EXPECT_TRUE(fpc->canrotate);
        EXPECT_TRUE(GunDrawn());
    }
}

TEST_F(Gadgets, EitherChargeKeySetsOffThePlacedChargeAndStockIsSpentOnlyOnDetonation) {
    struct Case {
        const char* name;
        GadgetAction& (*placeKey)(const sc::Component&);
        GadgetAction& (*detonateKey)(const sc::Component&);
        const char* placed;
        int breachAfterPlacing, wallAfterPlacing;
        int breachAfter, wallAfter;
    };
    // The numbers are the breach and wall stock after placing, then after the blast. Placing
    // leaves both alone. In the first row a wall charge is placed, yet the breach stock pays for
    // it, 1 to 0, and the wall stock stays at 1.
    const Case cases[] = {
        {"wall charge set off by the breach key", &ActionOf<WallBreachPlacing>, &ActionOf<BreachPlacing>,
         "WallBreachCharge", 1, 1, 0, 1},
        {"last breach charge placed and set off", &ActionOf<BreachPlacing>, &ActionOf<BreachPlacing>, "BreachCharge",
         1, 0,
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Box("Wall", {0, 4, 1.5f}, {4, 4, 0.2f});
        Gadget<BreachPlacing>(*player).amount = 1;
        // The amount expected after placing also serves as the starting amount, which holds only
        // because placing spends nothing.
        Gadget<WallBreachPlacing>(*player).amount = c.wallAfterPlacing;
        // Equal function pointers mean the same gadget, so the second row places and detonates
        // with one key and Alpha2 stays unused.
        const bool oneKey = c.placeKey == c.detonateKey;
        c.placeKey(*player).SetKey(KeyCode::Alpha1);
        if (!oneKey) c.detonateKey(*player).SetKey(KeyCode::Alpha2);
        ASSERT_TRUE(player->Grounded());

        Press(KeyCode::Alpha1);
        // The charge is due at 0.66 s: at 0.6 s it must not be there yet, and at 1.5 s in all it
        // must, with the gun drawn again.
        Run(0.6f);
        EXPECT_TRUE(Spawned(c.placed).empty()) << "the charge exists only 0.66 s after the press";
        Run(0.9f);
        auto charges = Spawned(c.placed);
        ASSERT_EQ(charges.size(), 1u);
        EXPECT_TRUE(Gadget<BreachPlacing>(*player).ChargePlaced());
        // The wall is 0.2 thick around z = 1.5, so its near face is at 1.4 and the charge sits
        // 0.02 in front of it.
        EXPECT_NEAR(charges[0]->transform().position().z, 1.38f, 0.01f) << "on the wall's face, just off it";
        EXPECT_EQ(Gadget<BreachPlacing>(*player).amount, c.breachAfterPlacing);
        EXPECT_EQ(Gadget<WallBreachPlacing>(*player).amount, c.wallAfterPlacing);
        ASSERT_TRUE(GunDrawn());
        ASSERT_NE(charges[0]->GetComponent<BreachCharge>(), nullptr);
        // A handle and not the raw pointer, since the object is freed by the blast and the handle
        // can still be asked afterwards.
        const sc::Handle<sc::GameObject> charge = charges[0];
        // No explosion before the second press, so the one counted later must come from this
        // charge.
        ASSERT_EQ(Effects("Explosion"), 0);

        Press(oneKey ? KeyCode::Alpha1 : KeyCode::Alpha2);
        Run(0.4f);
        EXPECT_FALSE(Gadget<BreachPlacing>(*player).ChargePlaced());
        EXPECT_EQ(charge.get(), nullptr) << "set off: gone from the wall";
        EXPECT_EQ(Effects("Explosion"), 1) << "it went off, once";
        EXPECT_EQ(Gadget<BreachPlacing>(*player).amount, c.breachAfter);
        EXPECT_EQ(Gadget<WallBreachPlacing>(*player).amount, c.wallAfter);
    }
}

TEST_F(Gadgets, AChargeWithNoSurfaceInReachDoesNothing) {
    Box("Wall", {0, 4, 3.5f}, {4, 4, 0.2f});  // 3.4 m off: out of reach
    Gadget<BreachPlacing>(*player).key = KeyCode::Alpha1;
    Press(KeyCode::Alpha1);
    // Well past the 0.66 s at which a charge would have appeared, so the empty scene means a
    // refusal and not a check made too early.
    Run(1.5f);
    EXPECT_TRUE(Spawned("BreachCharge").empty());
    EXPECT_FALSE(player->IsAction);
    EXPECT_EQ(Gadget<BreachPlacing>(*player).amount, 2);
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
        // Covers x from 1.4 to 1.6, so a guard at x = 0 stands in the open and one at x = 3 behind
        // it.
        Box("Wall", {1.5f, 3, 1.5f}, {0.2f, 3, 4});
        Guard& a = AddGuard(c.first);
        Guard& b = AddGuard(c.second);
        // No key is pressed: a guard in the sensor's list is enough to start the blow.
        rt.Frame(kDt);
        EXPECT_EQ(a.taken, 0) << "the blow lands 0.2 s later";
        EXPECT_EQ(player->KnifeGO->activeInHierarchy(), c.damage > 0) << "the knife shows in the hand";
        Run(0.25f);
        // Both guards get the same number in either row. In the first the second guard is hurt
        // through the wall; in the second the open guard is spared, because the line is tested to
        // the first alone.
        EXPECT_EQ(a.taken, c.damage);
        EXPECT_EQ(b.taken, c.damage);
    }
}

TEST_F(Gadgets, TheKnifeWaitsWhileTheGunAims) {
    gun->Aiming = true;
    Guard& g = AddGuard({0, 0, 1.2f});
    // Longer than the 0.2 s a blow takes, so no damage here means that the knife waited.
    Run(0.5f);
    EXPECT_EQ(g.taken, 0);
    gun->Aiming = false;
    // The guard was listed once and is still there, so the blow follows without a new contact.
    // Exactly 150 also shows that nothing was stored up while aiming.
    Run(0.3f);
    EXPECT_EQ(g.taken, 150);
}

TEST_F(Gadgets, TheRiotShieldRisesOnlyWithMoreThanTenLeft) {
    struct Case {
        float hp;
        bool raised;
    };
    // The values on either side of the limit: exactly 10 is refused and 11 is enough.
    for (const Case c : {Case{10, false}, Case{11, true}}) {
        SCOPED_TRACE(c.hp);
        Fresh();
        Gadget<RiotShieldCarry>(*player).key = KeyCode::Alpha1;
        Gadget<RiotShieldCarry>(*player).hp = c.hp;
        Press(KeyCode::Alpha1);
        Run(1.0f);
        // All three follow from one answer: a raised shield is on, makes the player busy and puts
        // the gun away; a refused one changes none of them.
        EXPECT_EQ(Gadget<RiotShieldCarry>(*player).on, c.raised);
        EXPECT_EQ(player->IsAction, c.raised);
        EXPECT_EQ(GunDrawn(), !c.raised) << "the gun stays away while the shield is up";
    }
}

TEST_F(Gadgets, TheRiotShieldClosesByItselfWhenWornOut) {
    Gadget<RiotShieldCarry>(*player).key = KeyCode::Alpha1;
    Press(KeyCode::Alpha1);
    Run(1.0f);
    ASSERT_TRUE(Gadget<RiotShieldCarry>(*player).on);
    Gadget<RiotShieldCarry>(*player).hp = 0;
    // One frame without a key press is enough to close a shield with nothing left; the gun takes
    // longer and is checked after 1.1 s.
    rt.Frame(kDt);
    EXPECT_FALSE(Gadget<RiotShieldCarry>(*player).on);
    Run(1.1f);
    EXPECT_TRUE(GunDrawn());
}

TEST_F(Gadgets, ThermalVisionRunsOnItsBatteryAndSwitchesTheOutlines) {
    sc::GameObject& guard = scene().CreateObject("Guard");
    sc::GameObject& outline = scene().CreateObject("Outline", &guard.transform());
    guard.AddComponent<ThermalVisionTargets>().Outline = &outline;
    // The component switches its outline off within this first frame, so the outline seen on later
    // is the work of the goggles.
    rt.Frame(kDt);
    ASSERT_FALSE(outline.activeSelf());
    Gadget<ThermalGoggles>(*player).key = KeyCode::Alpha1;
    Press(KeyCode::Alpha1);
    EXPECT_FALSE(Gadget<ThermalGoggles>(*player).on) << "no battery: refused";

    Gadget<ThermalGoggles>(*player).secondsLeft = 1.5f;
    Press(KeyCode::Alpha1);
    EXPECT_TRUE(Gadget<ThermalGoggles>(*player).on);
    // The outline is checked after a wait and not in the frame of the press, and in the same way
    // after the battery is empty: it may follow the goggles with a delay.
    Run(0.55f);
    EXPECT_TRUE(outline.activeSelf());
    // Together with the 0.55 s before, this passes the 1.5 s of charge, so the goggles must have
    // gone off by themselves.
    Run(1.0f);
    EXPECT_FALSE(Gadget<ThermalGoggles>(*player).on) << "the battery ran out";
    // Not compared with exactly 0, since the last frame may take off more than was left.
    EXPECT_LE(Gadget<ThermalGoggles>(*player).secondsLeft, 0);
    Run(0.4f);
    EXPECT_FALSE(outline.activeSelf());
}

TEST_F(Gadgets, GoingDownCancelsAPendingThrowAndTheStockStaysSpent) {
    struct Case {
        const char* name;
        CountedAction& (*gadget)(const sc::Component&);
        const char* spawned;
    };
    const Case cases[] = {
        {"flashbang", &CountedOf<FlashbangThrow>, "Flashbang"},
        {"ammo bag", &CountedOf<AmmoBagThrow>, "AmmoBag"},
    };
    for (const Case& c : cases) {
        // Staying up, the same throw leaves the hand: the empty scene of the downed case is
        // the cancelled throw, not a gadget that never spawns.
        for (const bool down : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (down ? ", downed" : ", up"));
            Fresh();
            c.gadget(*player).key = KeyCode::Alpha1;
            c.gadget(*player).amount = 2;
            Press(KeyCode::Alpha1);
            // Comes one frame after the press, when the throw has begun and its item is spent but
            // nothing has left the hand.
            if (down) player->TakeDamage(500);
            Run(1.5f);
            EXPECT_EQ(player->Downed, down);
            EXPECT_EQ(Spawned(c.spawned).size(), down ? 0u : 1u);
            // The same in both runs: 2 becomes 1 at the press, and going down does not give the
            // item back.
            EXPECT_EQ(c.gadget(*player).amount, 1);
            // Reads as "if down, then no gun"; for the player who stays up, nothing is asked of
            // the gun here.
            EXPECT_TRUE(!down || !GunDrawn()) << "down: the hands stay empty";
        }
    }
}

// ---- across peers ----

class DevicePeers : public Peers {
protected:
    // Uses EXPECT because the ASSERT macros return without a value and cannot stand in a function
    // that returns a Player. The steps after the spawn let the other peer receive the body, and
    // the player is searched for among its children.
    Player& Spawn(Device& d, Vec3 at) {
        sc::GameObject* body = d.net->NetSpawn(content::kPlayerTemplate, at, sc::Quat::identity());
        EXPECT_NE(body, nullptr);
        Step(3);
        Player* p = body->GetComponentInChildren<Player>();
        EXPECT_NE(p, nullptr);
        d.player = p;
        return *p;
    }
    // Each device has its own templates, so both must be registered: a peer needs them too in
    // order to make its copy of what the other one spawns.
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
        DetectObstruction& reach = *Gadget<DroneLaunch>(p).pickUpReach;
        reach.AddObject(device);
        reach.PV = device.GetComponent<sc::NetView>();
    }
};

TEST_F(DevicePeers, OnlyOnesOwnDronesAndMinicamsArePickedUp) {
    auto [host, client] = Pair();
    Player& a = Spawn(host, {-3, 1, 0});
    Player& b = Spawn(client, {3, 1, 0});
    for (Player* p : {&a, &b}) {
        // Calls the throws directly, past the keys and their delays, so that both players have a
        // drone and a mini-camera out before any pick-up.
        Gadget<DroneLaunch>(*p).ThrowDrone();
        Gadget<MinicamThrow>(*p).ThrowMinicam();
    }
    Step(3);
    sc::GameObject& othersDrone = Gadget<DroneLaunch>(b).device.component()->gameObject();
    sc::GameObject* othersCopy = CopyOn(host, othersDrone);
    ASSERT_NE(othersCopy, nullptr);

    // The host's player walks over the host's copy of the client's drone, so only its ownership
    // can speak against taking it.
    WalkOver(a, *othersCopy);
    Step(3);
    EXPECT_EQ(Gadget<DroneLaunch>(a).amount, 0) << "another player's drone is never taken";
    EXPECT_FALSE(a.IsAction);
    EXPECT_NE(CopyOn(host, othersDrone), nullptr);
    // Without this the other player's drone would stay in the sensor and could get in the way of
    // the pick-ups below.
    Gadget<DroneLaunch>(a).pickUpReach->RemoveObject(*othersCopy);

    struct Case {
        const char* name;
        DeviceAction& (*device)(const sc::Component&);
    };
    const Case cases[] = {
        {"drone", &DeviceOf<DroneLaunch>},
        {"mini-camera", &DeviceOf<MinicamThrow>},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.device(a).device.component(), nullptr);
        sc::GameObject& own = c.device(a).device.component()->gameObject();
        // Taken before the pick-up, because own refers to an object that is destroyed by it;
        // afterwards only the id is used.
        const uint32_t id = own.GetComponent<sc::NetView>()->viewId();
        ASSERT_NE(client.net->FindView(id), nullptr);
        const float before = c.device(a).amount;
        WalkOver(a, own);
        Step(3);
        // Compared with the amount just before, as the direct throw may have left any number in
        // stock. The slot is free again too: active goes back to false.
        EXPECT_EQ(c.device(a).amount, before + 1);
        EXPECT_FALSE(c.device(a).active);
        EXPECT_EQ(client.net->FindView(id), nullptr) << "gone on every peer";
        Step(60);  // the gun comes back before the next walk-over
    }
    EXPECT_TRUE(Gadget<DroneLaunch>(b).active) << "the other player's devices are untouched";
    EXPECT_TRUE(Gadget<MinicamThrow>(b).active);
}

}  // namespace
}  // namespace game::test
