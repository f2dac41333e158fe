// The gun on a real player body: shots through the first-person camera at targets in
// front of it, reloads of both families, aiming, and the gating of fire on the draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "../player/MovementFixture.h"
#include "common/DamageReceiver.h"
#include "common/Tags.h"
#include "common/Targets.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "weapons/GunScript.h"
#include "weapons/Props.h"
#include "weapons/WeaponManager.h"

namespace game::test {
namespace {

// Records the damage a guard would take.
class Dummy : public sc::Component, public DamageReceiver {
    SC_COMPONENT(Dummy)
public:
    // The sum and the count are kept apart so that nine pellets of 10 can be told from a single
    // hit of 90.
    float taken = 0;
    int hits = 0;
    void GetDamage(float damage) override { taken += damage; ++hits; }
};

// Builds the animator states that the tests time themselves against. Each state but the looping
// idle leads back to idle when it ends, and the lengths matter: the 0.5 s of "draw" and "draw2"
// decide how long a gun cannot fire, so a change here shifts the waits in the tests below.
std::shared_ptr<sc::AnimatorController> GunController() {
    using P = sc::AnimatorParameterType;
    auto c = std::make_shared<sc::AnimatorController>("Gun");
    c->AddParameter("Walk", P::Bool).AddParameter("Aim", P::Bool).AddParameter("Sights", P::Float);
    c->AddLayer("Base")
        .AddState({.name = "idle", .length = 1.0f, .loop = true})
        .AddState({.name = "draw", .length = 0.5f, .next = "idle"})
        .AddState({.name = "draw2", .length = 0.5f, .next = "idle"})
        .AddState({.name = "holster", .length = 0.3f, .next = "idle"})
        .AddState({.name = "fire", .length = 0.1f, .next = "idle"})
        .AddState({.name = "Aim", .length = 0.2f, .next = "idle"})
        .AddState({.name = "reload", .length = 0.8f, .next = "idle"})
        .AddState({.name = "reloadfull", .length = 0.8f, .next = "idle"});
    return c;
}

// A fresh device per use, so that a table of cases runs each case on its own world.
struct GunRig : PlayerWorld {
    using PlayerWorld::body;
    using PlayerWorld::player;
    using PlayerWorld::rt;
    using PlayerWorld::Run;
    using PlayerWorld::scene;
    using PlayerWorld::script;
    using PlayerWorld::Spawn;
    // The test framework calls SetUp only on tests it runs itself. A rig is made as a plain local
    // object, so it has to build its world here.
    GunRig() { SetUp(); }
    // The base is a test class whose body is pure virtual; without this empty one a rig could not
    // be created as a variable.
    void TestBody() override {}

    // Both pointers stay null until Arm has run.
    GunScript* gun = nullptr;
    sc::Animator* anim = nullptr;

    // Spawns the player and hangs a rifle with known numbers below the camera. The creation batch
    // stays open until the function returns, so the gun wakes only then, with its fields and those
    // set by configure in place. Values that the gun reads on waking must therefore go through
    // configure, while a test may still change the others on the returned gun. Being a plain
    // function pointer, configure takes only lambdas without captures.
    GunScript& Arm(void (*configure)(GunScript&) = nullptr) {
        Spawn({0, 1, 0});
        // The holder lies below the main camera, so the rifle follows the view.
        sc::Transform* holder = body->transform().Find("Controller/CamRotation/LeanCamera/Main Camera/LeanWeapon/WeaponHolder");
        auto batch = scene().BeginBatch();
        sc::GameObject& o = scene().CreateObject("Rifle", holder);
        anim = &o.AddComponent<sc::Animator>();
        anim->SetController(GunController());
        gun = &o.AddComponent<GunScript>();
        gun->cam = body->transform().Find("Controller/CamRotation/LeanCamera/Main Camera")->gameObject().GetComponent<sc::Camera>();
        gun->enemylayer = sc::LayerMask::Everything();
        gun->FireRate = 0.1f;
        gun->GunDamage = 10;
        // The gun starts with these 5 cartridges loaded, which is why one shot leaves 4 in the
        // tests.
        gun->MagazineSize = 5;
        gun->magazines = 2;
        if (configure) configure(*gun);
        return *gun;
    }

    /// A guard 10 m ahead of the camera: a body collider, and a head collider above it.
    Dummy& Guard(bool head) {
        const sc::Vec3 eye = gun->cam->transform().position();
        sc::GameObject& g = scene().CreateObject("Guard");
        // The head sits 1 m above the guard's origin, so lowering the origin by 1 m brings the
        // head level with the eye. The cubes are 1 m high and meet 0.5 m from either centre, so a
        // ray through the middle of one misses the other.
        g.transform().localPosition = eye + sc::Vec3(0, head ? -1.f : 0.f, 10);
        // The receiver is on the root while the colliders are on its children, so damage arrives
        // only if the gun looks for a receiver above the collider it hit.
        auto& dummy = g.AddComponent<Dummy>();
        sc::GameObject& bodyPart = scene().CreateObject("Body", &g.transform());
        // The tag, not the position, marks a collider as body or head.
        bodyPart.SetTag(tags::EnemyCollider);
        bodyPart.AddComponent<sc::BoxCollider>().size = {1, 1, 1};
        sc::GameObject& headPart = scene().CreateObject("Head", &g.transform());
        headPart.SetTag(tags::EnemyHeadCollider);
        headPart.transform().localPosition = {0, 1, 0};
        headPart.AddComponent<sc::BoxCollider>().size = {1, 1, 1};
        return dummy;
    }

    // Outlasts the 0.5 s "draw" state by a tenth of a second, after which the gun may fire.
    void WaitForDraw() { Run(0.6f); }
};

struct GunWorld : ::testing::Test {
    GunRig rig;
};

TEST(GunTest, AShotDealsItsDamageToTheBodyItsHeadshotMultipleToTheHeadAndEachShotgunPelletItsOwn) {
    struct Case { const char* name; bool shotgun; bool head; float multiplier; float damage; int hits; };
    // With a GunDamage of 10, the body takes 10, the head 10 * 5 = 50 or 10 * 3 = 30, and the
    // shotgun's nine pellets 9 * 10 = 90 in nine separate calls.
    const Case cases[] = {
        {"body", false, false, 5, 10, 1},
        {"head", false, true, 5, 50, 1},
        {"head, the gun's own multiplier", false, true, 3, 30, 1},
        {"shotgun pellets", true, false, 5, 90, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GunRig r;
        GunScript& g = r.Arm();
        // These fields change after the gun has woken, so the test also relies on the gun reading
        // them when it fires.
        g.IsShotgun = c.shotgun;
        g.HeadshotMultiplier = c.multiplier;
        g.hipfire_error = 0;  // every pellet through the centre
        g.move_error = 0;
        r.WaitForDraw();
        // The guard is placed after the wait because the player's body falls meanwhile, and the
        // guard's height is taken from the eye.
        Dummy& target = r.Guard(c.head);
        // Brings the colliders just created to their places in the physics world, so that the shot
        // in the next frame finds them there.
        r.scene().system<sc::PhysicsWorld>().SyncTransforms();
        r.script.PressButton("Fire1");
        r.rt.Frame(kDt);
        EXPECT_FLOAT_EQ(target.taken, c.damage);
        EXPECT_EQ(target.hits, c.hits);
        // A shot costs one cartridge however many pellets it sends out.
        EXPECT_EQ(g.currentammo, 4);
    }
}

TEST(GunTest, FiringWaitsForTheDrawAndTheFireRate) {
    GunRig r;
    GunScript& g = r.Arm();
    r.Run(0.05f);
    EXPECT_FALSE(g.IsShooting) << "a gun just drawn shows no shot to the other peers";
    r.script.HoldButton("Fire1");
    // 0.35 s have passed in all, less than the 0.5 s of the draw, so the held button must not have
    // fired yet.
    r.Run(0.3f);  // still drawing
    EXPECT_EQ(g.currentammo, 5);
    r.Run(0.4f);  // drawn: fires every 0.1 s
    EXPECT_LT(g.currentammo, 5);
    // At 0.75 s the gun has been ready for about 0.25 s. Shots at 0, 0.1 and 0.2 s make three at
    // most, which leaves 2 of the 5.
    EXPECT_GE(g.currentammo, 2);
    EXPECT_TRUE(g.IsShooting);
}

TEST(GunTest, EachShotKicksTheViewUpByTheBuiltUpRecoilAndTheBodyAtMostSideways) {
    GunRig r;
    GunScript& g = r.Arm([](GunScript& s) {
        s.Recoil_Vertical_Buildup = 0.01f;
        s.Recoil_Vertical_Max = 0.05f;
        s.Recoil_Horizontal_Buildup = 0.01f;
        s.Recoil_Horizontal_Max = 0.05f;
    });
    r.WaitForDraw();
    const sc::Transform& camera = g.cam->transform();
    const float yaw = r.body->transform().eulerAngles().y;
    // The kick is measured from the horizon, so the view must be level before the shot.
    ASSERT_NEAR(camera.forward().y, 0, 1e-4f);
    r.script.PressButton("Fire1");
    r.rt.Frame(kDt);
    // The pitch target's raw x is tan(pitch / 2): 0.01 off it is about 1.15 degrees up.
    const float up = std::asin(camera.forward().y) * sc::Mathf::Rad2Deg;
    // A first shot has built up 0.01, and 2 * atan(0.01) is about 1.15 degrees.
    EXPECT_NEAR(up, 2 * std::atan(0.01f) * sc::Mathf::Rad2Deg, 0.05f);
    float turned = std::fabs(r.body->transform().eulerAngles().y - yaw);
    // Yaw wraps at 360: a turn from 359.5 to 0.5 degrees first reads as 359 and becomes 1 here.
    turned = std::min(turned, 360 - turned);
    // Only an upper bound is checked, so a sideways kick of any smaller size, to either side,
    // passes.
    EXPECT_LE(turned, 2 * std::asin(0.01f) * sc::Mathf::Rad2Deg + 0.05f);
}

TEST(GunTest, AMagazineReloadKeepsTheChamberedCartridgeUnlessTheGunWasEmpty) {
    struct Case { const char* name; float loaded; float expected; };
    // With 3 left, one cartridge stays in the chamber and the new magazine adds 5, making 6. From
    // empty there is nothing to keep, so the result is 5. Either way one of the two spare
    // magazines is used up.
    for (const Case c : {Case{"with cartridges left", 3, 6}, Case{"from empty", 0, 5}}) {
        SCOPED_TRACE(c.name);
        GunRig r;
        GunScript& g = r.Arm();
        r.WaitForDraw();
        g.currentammo = c.loaded;
        r.player->lean_right = true;
        r.script.PressKey(sc::KeyCode::R);
        r.rt.Frame(kDt);
        EXPECT_TRUE(g.Reloading);
        EXPECT_FALSE(r.player->lean_right) << "a reload straightens the body";
        r.Run(3.0f);
        EXPECT_FALSE(g.Reloading);
        EXPECT_EQ(g.currentammo, c.expected);
        EXPECT_EQ(g.magazines, 1);
    }
}

// For a shotgun, magazines counts single cartridges: the one spare goes in, 3 becomes 4, and the
// count falls to 0. The gun still has room for one more, so the reload has to end because the
// spares ran out and not because the gun is full.
TEST(GunTest, AShotgunWithOneSpareCartridgeInsertsItAndEndsTheReload) {
    GunRig r;
    GunScript& g = r.Arm([](GunScript& s) { s.IsShotgun = true; s.magazines = 1; });
    r.WaitForDraw();
    g.currentammo = 3;  // two missing
    r.script.PressKey(sc::KeyCode::R);
    r.Run(2.0f);
    EXPECT_EQ(g.currentammo, 4);
    EXPECT_EQ(g.magazines, 0);
    EXPECT_FALSE(g.Reloading);
}

TEST(GunTest, AShotgunFiresDuringItsReloadAndTheShotEndsIt) {
    GunRig r;
    GunScript& g = r.Arm([](GunScript& s) { s.IsShotgun = true; s.magazines = 3; });
    r.WaitForDraw();
    g.currentammo = 2;
    r.script.PressKey(sc::KeyCode::R);
    // One frame starts the reload but leaves its first cartridge still on the way, which is the
    // moment the shot has to interrupt.
    r.rt.Frame(kDt);
    ASSERT_TRUE(g.Reloading);
    r.script.PressButton("Fire1");
    r.rt.Frame(kDt);
    // The flag clears with the shot itself, before the cartridge on its way has arrived.
    EXPECT_FALSE(g.Reloading);
    // The pending insertion still completes.
    r.Run(0.6f);
    EXPECT_EQ(g.currentammo, 2);  // 2 - 1 shot + 1 inserted
    EXPECT_EQ(g.magazines, 2);
}

TEST(GunTest, ABoltSniperLeavesAimingWhenItFiresAndItsNextShotDeviates) {
    GunRig r;
    // A hip-fire error above zero is needed here, since the test looks for a deviation after the
    // gun has left its aim.
    GunScript& g = r.Arm([](GunScript& s) { s.IsSniper = true; s.hipfire_error = 0.05f; });
    r.WaitForDraw();
    r.script.PressButton("Fire2");
    r.rt.Frame(kDt);
    ASSERT_TRUE(g.Aiming);
    r.script.PressButton("Fire1");
    r.rt.Frame(kDt);
    EXPECT_FALSE(g.Aiming);
    EXPECT_TRUE(g.a != 0.5f || g.b != 0.5f);
}

TEST(GunTest, AimingBlendsTheFieldOfViewFromTheFixedBaseToTheSight) {
    GunRig r;
    GunScript& g = r.Arm([](GunScript& s) { s.ADStime = 0.2f; });
    r.WaitForDraw();
    sc::Camera& camera = *g.cam.get();
    camera.fieldOfView = 70;  // the base of the blend is 60 whatever the camera had
    r.script.PressButton("Fire2");
    // Half of the 0.2 s that aiming takes, so the blend should be about half done.
    r.Run(0.1f);
    EXPECT_NEAR(g.t, 0.5f, 0.06f);
    // The expected angle is computed from the gun's own progress, so it can be checked tightly
    // although the progress itself is only known to 0.06. Half way the formula gives 55; a blend
    // starting from the camera's 70 would give 60.
    EXPECT_NEAR(camera.fieldOfView, 60 + (50 - 60) * g.t, 1e-3f);
    // By now 0.4 s have passed, twice the aiming time, so the blend must have stopped exactly at
    // its end.
    r.Run(0.3f);
    EXPECT_FLOAT_EQ(camera.fieldOfView, 50);
}

TEST(GunTest, TheStoredScopeChoosesTheSightAndItsFieldOfView) {
    struct Case { int scope; int shown; float fov; };
    // Scopes 0 to 3 each show the sight of the same index and replace the field of view. The
    // unknown scope 7 shows no sight and leaves the gun's own 44.
    for (const Case c : {Case{0, 0, 50}, Case{1, 1, 30}, Case{2, 2, 43}, Case{3, 3, 37}, Case{7, -1, 44}}) {
        SCOPED_TRACE(c.scope);
        GunRig r;
        // Stored before any gun is made, because the choice is taken when a gun wakes.
        Set(r.rt.prefs(), keys::CurrentScope, c.scope);
        sc::GameObject* sights[4] = {};
        {
            GunScript& g = r.Arm();  // wakes when the batch of Arm closes
            (void)g;
        }
        GunScript& g = *r.gun;
        // Sights are configured before the gun wakes in a real template; rebuild the
        // creation on a second gun that has them.
        sc::GameObject& holder = g.gameObject();
        // Keeps the second gun asleep until its sights are assigned; they are hidden or shown when
        // this batch closes.
        auto batch = r.scene().BeginBatch();
        sc::GameObject& o = r.scene().CreateObject("Rifle2", holder.transform().parent());
        o.AddComponent<sc::Animator>().SetController(GunController());
        GunScript& g2 = o.AddComponent<GunScript>();
        for (int i = 0; i < 4; ++i) sights[i] = &r.scene().CreateObject("Sight", &o.transform());
        g2.ironSights = sights[0];
        g2.scopeACOG_GO = sights[1];
        g2.ScopeRDS_GO = sights[2];
        g2.ScopeHOLO_GO = sights[3];
        // 44 differs from the four values the scopes bring, so the result shows whether the field
        // was replaced.
        g2.ADS_FOV = 44;
        { auto done = std::move(batch); }
        // For the unknown scope, shown is -1 and equals no index, so all four sights must be
        // hidden.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(sights[i]->activeSelf(), i == c.shown) << i;
        EXPECT_EQ(g2.ADS_FOV, c.fov);
    }
}

TEST(GunTest, TheWeaponManagerShowsTheStoredGunOnly) {
    GunRig r;
    r.Spawn();
    sc::GameObject& manager = r.scene().CreateObject("Weapons");
    auto& wm = manager.AddComponent<WeaponManager>();
    sc::GameObject* guns[3];
    for (auto& g : guns) {
        g = &r.scene().CreateObject("Gun", &manager.transform());
        wm.Weapons.push_back(g);
    }
    Set(r.rt.prefs(), keys::CurrentGun, 2);
    wm.SetWeapon();
    EXPECT_FALSE(guns[0]->activeSelf());
    EXPECT_FALSE(guns[1]->activeSelf());
    EXPECT_TRUE(guns[2]->activeSelf());

    // There are only three guns, so index 5 matches none.
    Set(r.rt.prefs(), keys::CurrentGun, 5);
    const int before = r.rt.log().problems();
    wm.SetWeapon();
    // The bad index is reported once, and the gun shown before is hidden as well instead of
    // staying in the hand.
    EXPECT_EQ(r.rt.log().problems(), before + 1);
    for (auto* g : guns) EXPECT_FALSE(g->activeSelf());
}

TEST(GunTest, ADestroyedGunLeavesThePlayerRunning) {
    GunRig r;
    GunScript& g = r.Arm();
    r.WaitForDraw();
    r.script.PressButton("Fire2");
    r.rt.Frame(kDt);
    ASSERT_TRUE(r.player->GunAiming());
    // The gun goes while the player is aiming with it, so the player's next frames must cope with
    // a gun that no longer exists.
    r.scene().Destroy(g.gameObject());
    r.Run(0.2f);
    EXPECT_FALSE(r.player->GunAiming());
    EXPECT_FALSE(r.player->currentGun);
}

TEST(GunTest, AWallHitDamagesPropsOnlyAndAPropWithItsOwnColliderTwice) {
    GunRig r;
    GunScript& g = r.Arm([](GunScript& s) { s.hipfire_error = 0; s.move_error = 0; });
    r.WaitForDraw();
    const sc::Vec3 eye = g.cam->transform().position();
    // A receiver that is no prop (a camera's, a guard's) behind a wall-tagged collider.
    sc::GameObject& other = r.scene().CreateObject("NotAProp");
    other.transform().localPosition = eye + sc::Vec3(0, 0, 10);
    Dummy& dummy = other.AddComponent<Dummy>();
    sc::GameObject& face = r.scene().CreateObject("Face", &other.transform());
    // The wall tag sends the hit down the path for props, where a receiver of another kind must be
    // left alone.
    face.SetTag(tags::Wall);
    face.AddComponent<sc::BoxCollider>().size = {1, 1, 1};
    r.scene().system<sc::PhysicsWorld>().SyncTransforms();
    r.script.PressButton("Fire1");
    r.rt.Frame(kDt);
    EXPECT_EQ(dummy.hits, 0);

    r.scene().Destroy(other);
    // Gives the destroyed object time to go and lets the 0.1 s between shots pass.
    r.Run(0.2f);
    sc::GameObject& crate = r.scene().CreateObject("Crate");
    crate.transform().localPosition = g.cam->transform().position() + sc::Vec3(0, 0, 8);  // the body falls
    crate.SetTag(tags::Wall);
    crate.AddComponent<sc::BoxCollider>().size = {1, 1, 1};
    Props& prop = crate.AddComponent<Props>();
    const float hp = prop.HP;
    r.scene().system<sc::PhysicsWorld>().SyncTransforms();
    r.script.PressButton("Fire1");
    r.rt.Frame(kDt);
    // With a GunDamage of 10 the prop loses a third of it twice, about 6.67.
    EXPECT_FLOAT_EQ(prop.HP, hp - 2 * g.GunDamage / 3);
}

TEST(GunTest, AReloadCrossFadesForATenthOfASecondWhateverTheStateItLeaves) {
    GunRig r;
    GunScript& g = r.Arm();
    r.rt.Frame(kDt);
    ASSERT_TRUE(r.anim->IsInState(0, "draw"));  // half a second long
    // Leaves room in the magazine for a reload while the gun is still being drawn.
    g.currentammo = 2;
    r.script.PressKey(sc::KeyCode::R);
    r.rt.Frame(kDt);
    // A fade measured as a tenth of the state being left would last 0.05 s of the 0.5 s draw and
    // be over by now. One of a fixed 0.1 s is still running, and until it ends the animator
    // reports the old state.
    r.Run(0.06f);
    EXPECT_TRUE(r.anim->IsInState(0, "draw")) << "still fading out of the draw";
    r.Run(0.08f);
    EXPECT_TRUE(r.anim->IsInState(0, "reload"));
}

TEST(GunTest, HoldingFireThroughAHolsterFiresAgainOnlyAfterTheDraw) {
    GunRig r;
    GunScript& g = r.Arm();
    r.WaitForDraw();
    r.script.HoldButton("Fire1");
    r.Run(0.05f);
    // The count after the first burst is the mark: it must hold through the holster and the new
    // draw, and drop only after that.
    const float afterFirst = g.currentammo;
    ASSERT_LT(afterFirst, 5);
    g.Holster();
    g.gameObject().SetActive(false);
    r.Run(0.3f);
    g.gameObject().SetActive(true);  // drawn again: "draw2", half a second
    // 0.4 s are short of the 0.5 s that "draw2" takes; the 0.3 s below carry the gun past it with
    // the button still held.
    r.Run(0.4f);
    EXPECT_EQ(g.currentammo, afterFirst);
    r.Run(0.3f);
    EXPECT_LT(g.currentammo, afterFirst);
}

}  // namespace
}  // namespace game::test
