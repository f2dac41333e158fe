// How other peers see a player: the third-person shot stream, reloads, vaults, the phone of
// the remote cameras, the shield, the gun a late joiner sees, and the owner's pose.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "common/Tags.h"
#include "content/BodyPose.h"
#include "content/Content.h"
#include "content/WeaponTemplates.h"
#include "frontend/StoredKeys.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Renderer.h"
#include "tests/mission/MissionFixture.h"
#include "tests/player/GadgetAccess.h"
#include "weapons/GunScript.h"

namespace game::test {
namespace {

using sc::Vec3;

// Puts several devices, each with its own runtime and scene, into one room and compares the
// owner's body with the copies on the others. A test usually makes its peers, spawns a body on
// one, fetches the copy on another, then acts on the owner and steps until the change has crossed.
class Presentation : public Peers {
protected:
    /// A device in the room with the player's and the weapons' templates.
    Device& Peer(uint64_t seed, int playerClass = 0) {
        // Templates and the stored class are in place before Join, because a room may already hold
        // bodies that the new peer has to build, as in the late joiner's test.
        Device& d = AddDevice(seed);
        content::RegisterPlayerTemplate(*d.rt);
        content::RegisterWeaponTemplates(*d.rt);
        Set(d.prefs(), keys::CurrentClass, playerClass);
        Join(d);
        d.manager->SetMap();
        return d;
    }
    /// The device's own body at `at`, facing +z, once its gun is drawn and announced.
    Player& Spawn(Device& d, Vec3 at) {
        sc::GameObject* body = d.net->NetSpawn(content::kPlayerTemplate, at, sc::Quat::identity());
        EXPECT_NE(body, nullptr);
        // One second at 60 frames each: the controller is switched on, the gun is drawn and its
        // announcement reaches the peers. Tests may read the gun and the copy's fire rate straight
        // after Spawn because of this wait.
        Step(60);
        Player* p = body ? body->GetComponentInChildren<Player>() : nullptr;
        EXPECT_NE(p, nullptr) << "the owner's controller is on";
        d.player = p;
        return *p;
    }
    // Finds the same body on another device through its network view id, which is shared between
    // peers. Asked on the owner's own device it returns the owner's body. If there is no copy, the
    // failure is recorded and the owner's presentation stands in, so the caller has an object to
    // go on with.
    static PlayerGFX& CopyOn(Device& d, const Player& owner) {
        const uint32_t id = owner.body().GetComponent<sc::NetView>()->viewId();
        sc::NetView* v = d.net->FindView(id);
        EXPECT_NE(v, nullptr) << "no copy of the body";
        return *(v ? v : owner.body().GetComponent<sc::NetView>())->gameObject().GetComponent<PlayerGFX>();
    }
    static PlayerGFX& Own(const Player& p) { return *p.body().GetComponent<PlayerGFX>(); }
    static sc::ScriptedInput& InputOf(Device& d) { return sc::ScriptedInput::Of(sc::Input::Of(*d.rt)); }
    // Needs a drawn gun: the player holds it through an interface, and the cast gets back to the
    // concrete script.
    static GunScript& GunOf(const Player& p) { return *dynamic_cast<GunScript*>(p.currentGunScript.component()); }

    /// Calls `seen` each time the copy plays its "Shoot" state.
    static void OnShot(PlayerGFX& copy, std::function<void()> seen) {
        // The callback stays registered on the animator, and the tests capture their local
        // counters by reference, so the room must not be stepped once those are out of scope. The
        // final 0 is the layer that is watched.
        copy.GFXAnim->OnStateEnter("Shoot", [seen = std::move(seen)](const sc::AnimatorStateInfo&) { seen(); }, 0);
    }
    int Count(Device& d, const std::string& name) {
        int n = 0;
        // Looks at root objects with exactly this name; something parented to a body or a gun is
        // not counted.
        for (const sc::GameObject* o : d.scene().roots()) n += o->name == name;
        return n;
    }
    /// Steps until `done` holds, at most `frames`; the frames it took.
    int StepUntil(const std::function<bool()>& done, int frames = 120) {
        // The condition is tested before each step, so 0 means that it held already. Running out
        // of frames gives -1, which fails both a check for at least 0 and one for about 60.
        for (int i = 0; i < frames; ++i) {
            if (done()) return i;
            Step();
        }
        return -1;
    }
};

// Measures the rhythm of shots on the other peer, then downs the owner with the fire button still
// held, so that the silence can only come from the body being down.
TEST_F(Presentation, AFiringBodyShowsShotsAtItsGunsRateAndStopsAtOnceWhenItGoesDown) {
    Device& host = Peer(1);
    Device& client = Peer(2);
    Player& owner = Spawn(host, {0, 1, 0});
    PlayerGFX& copy = CopyOn(client, owner);
    const float rate = GunOf(owner).FireRate;
    ASSERT_FLOAT_EQ(copy.fireRate, rate);
    std::vector<int> shotFrames;
    int frame = 0, shotsWhileDown = 0;
    // `frame` is captured by reference and moves on after each Step, so a shot is stored with the
    // index of the step that showed it.
    OnShot(copy, [&] {
        shotFrames.push_back(frame);
        shotsWhileDown += copy.Downed;
    });

    // Held, not tapped: the copy has to keep the stream going from the fire state and its own
    // countdown.
    InputOf(host).HoldButton("Fire1");
    for (; frame < 40; ++frame) Step();
    EXPECT_TRUE(copy.IsShoot);
    // Three shots give the two gaps needed to call it a rhythm.
    ASSERT_GE(shotFrames.size(), 3u);
    // The countdown is checked once a frame: one shot per whole number of frames covering the rate.
    const int gap = static_cast<int>(std::ceil(rate * 60));
    // A rate of 0.09 s, for example, is 5.4 frames, so the countdown runs out within the sixth and
    // the gap is 6.
    for (size_t i = 1; i < shotFrames.size(); ++i) EXPECT_EQ(shotFrames[i] - shotFrames[i - 1], gap) << "shot " << i;
    EXPECT_GE(Count(client, "MuzzleSmoke"), 1) << "the other peer sees the smoke";
    EXPECT_GE(Count(client, "Sounds/Shot"), 1) << "and hears the shot";
    EXPECT_EQ(Count(host, "Sounds/Shot"), 0) << "the owner hears its first-person gun only";

    // More damage than the player has health, which downs it.
    owner.TakeDamage(500);
    Step(60);
    EXPECT_TRUE(copy.Downed);
    EXPECT_EQ(shotsWhileDown, 0);
}

// Fire is held through the whole test, so the pause and the return of the shots both come from the
// copy's Reloading flag and not from the button.
TEST_F(Presentation, NoThirdPersonShotsForOneSecondAfterAReloadThenTheStreamResumes) {
    Device& host = Peer(1);
    Device& client = Peer(2);
    Player& owner = Spawn(host, {0, 1, 0});
    PlayerGFX& copy = CopyOn(client, owner);
    int shots = 0, shotsWhileReloading = 0;
    OnShot(copy, [&] { ++shots; shotsWhileReloading += copy.Reloading; });

    // The gun keeps reporting fire through the announcement: the owner repeats "IsShootTrue".
    InputOf(host).HoldButton("Fire1");
    Step(20);
    ASSERT_GT(shots, 0);
    // Called on the presentation rather than through the gun, so the gun does not reload and goes
    // on firing meanwhile.
    Own(owner).Reload();
    // The flag needs some frames to reach the copy; counting starts only when it is seen there, so
    // the delay of the network is not part of the measured second.
    ASSERT_GE(StepUntil([&] { return copy.Reloading; }), 0);
    const int reloadFrames = StepUntil([&] { return !copy.Reloading; });
    // Sixty frames are one second. One frame of slack covers the rounding of a timer that is
    // checked once a frame.
    EXPECT_NEAR(reloadFrames, 60, 1);
    EXPECT_EQ(shotsWhileReloading, 0);
    EXPECT_TRUE(copy.IsShoot) << "the owner's gun still fires";
    const int before = shots;
    Step(10);
    // The count was taken after the pause ended, so a shot from before the reload cannot satisfy
    // this.
    EXPECT_GT(shots, before);
}

TEST_F(Presentation, ALateJoinerSeesEachEarlierBodysGunAndFireRate) {
    // The fixture's classes: 0 carries gun 2, 2 carries gun 6.
    Device& host = Peer(1, 0);
    Device& second = Peer(2, 2);
    Player& a = Spawn(host, {-2, 1, 0});
    Player& b = Spawn(second, {2, 1, 0});
    Step(30);
    // Joins after both guns were announced, so it has to receive them as state kept for newcomers;
    // it was not there for the original calls.
    Device& late = Peer(3);
    Step(10);
    for (const Player* p : {&a, &b}) {
        PlayerGFX& copy = CopyOn(late, *p);
        const GunScript& gun = GunOf(*p);
        // Told apart by address: the first body has gun 2 and the second gun 6, so a copy that
        // showed a fixed model would fail for one of them.
        const int index = p == &a ? 2 : 6;
        EXPECT_FLOAT_EQ(copy.fireRate, gun.FireRate);
        EXPECT_EQ(copy.GunSoundObj, "Sounds/" + gun.GunSound);
        for (size_t i = 0; i < copy.CurrentWeapon.size(); ++i)
            EXPECT_EQ(copy.CurrentWeapon[i]->activeSelf(), static_cast<int>(i) == index) << "gun model " << i;
    }
    // The owner's own presentation goes through the same gun switch but must leave the models
    // hidden, since the owner looks through the first-person rig.
    for (sc::GameObject* w : Own(a).CurrentWeapon) EXPECT_FALSE(w->activeSelf()) << "the owner sees no third-person gun";
}

// Calls the handlers directly on the copy, as a message from the network would, with values that
// would index outside the model list or break the shot countdown.
TEST_F(Presentation, AnUnusableGunAnnouncementIsLoggedAndChangesNothing) {
    Device& host = Peer(1);
    Device& client = Peer(2);
    Player& owner = Spawn(host, {0, 1, 0});
    PlayerGFX& copy = CopyOn(client, owner);
    const float rate = copy.fireRate;
    const std::string sound = copy.GunSoundObj;
    const size_t shown = 2;  // class 0's gun
    ASSERT_TRUE(copy.CurrentWeapon[shown]->activeSelf());
    struct Case { const char* name; std::function<void()> call; const char* line; };
    // Not-a-number has a row of its own because it compares false with everything, so a plain test
    // for zero or less would let it pass.
    const Case cases[] = {
        {"a gun index without a model", [&] { copy.WeaponSwitchRPC(12); }, "gun index 12 has no third-person model"},
        {"a negative gun index", [&] { copy.WeaponSwitchRPC(-1); }, "gun index -1 has no third-person model"},
        {"a fire rate of zero", [&] { copy.SetFireRateRPC(0, "Other"); }, "fire rate 0.000000 refused"},
        {"a fire rate that is not a number", [&] { copy.SetFireRateRPC(std::nanf(""), "Other"); }, "refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        client.rt->log().StartCapture();
        c.call();
        EXPECT_TRUE(client.rt->log().Contains(c.line, sc::LogLevel::Warning));
        // The old rate, sound and model are checked after each refusal, so a handler that stored
        // part of the message before refusing it fails here.
        EXPECT_FLOAT_EQ(copy.fireRate, rate);
        EXPECT_EQ(copy.GunSoundObj, sound);
        for (size_t i = 0; i < copy.CurrentWeapon.size(); ++i)
            EXPECT_EQ(copy.CurrentWeapon[i]->activeSelf(), i == shown) << "gun model " << i;
    }

    // A sound without a template leaves the shots silent, said once.
    copy.SetFireRateRPC(rate, "NoSuchSound");
    client.rt->log().StartCapture();
    // The total so far is subtracted below, because the refused calls above already raised it.
    const int problems = client.rt->log().problems();
    InputOf(host).HoldButton("Fire1");
    Step(30);
    EXPECT_TRUE(client.rt->log().Contains("no template \"Sounds/NoSuchSound\"", sc::LogLevel::Warning));
    // Thirty frames of held fire hold more than one shot, yet the missing sound may be reported
    // only once instead of with each shot.
    EXPECT_EQ(client.rt->log().problems() - problems, 1);
    EXPECT_EQ(Count(client, "Sounds/Shot"), 0);
    EXPECT_GE(Count(client, "MuzzleSmoke"), 1) << "the smoke still shows";
}

TEST_F(Presentation, AVaultTurnsLayerOneOffForExactlyOneSecond) {
    Device& host = Peer(1);
    Device& client = Peer(2);
    Player& owner = Spawn(host, {0, 1, 0});
    PlayerGFX& copy = CopyOn(client, owner);
    sc::Animator& anim = *copy.GFXAnim;

    Own(owner).Vault();
    // Waits for the vault to arrive at the copy, then the count below starts from the frame in
    // which the layer went off.
    ASSERT_GE(StepUntil([&] { return anim.GetLayerWeight(1) == 0; }), 0);
    EXPECT_TRUE(anim.IsInState(0, "Vault"));
    EXPECT_EQ(anim.GetLayerWeight(2), 1) << "the upper body keeps aiming";
    // Waits for a weight of exactly 1, so a layer that only faded part of the way back would run
    // into the frame limit and give -1.
    EXPECT_NEAR(StepUntil([&] { return anim.GetLayerWeight(1) == 1; }), 60, 1);
}

TEST_F(Presentation, EnteringADroneViewShowsTheOwnersBodyToItselfAndPlaysThePhoneEverywhere) {
    Device& host = Peer(1);
    Device& client = Peer(2);
    Player& owner = Spawn(host, {0, 1, 0});
    PlayerGFX& mine = Own(owner);
    PlayerGFX& copy = CopyOn(client, owner);
    // The starting state matters: the owner's body is hidden from itself while the copy is
    // visible, so the changes below are real ones.
    ASSERT_FALSE(mine.GFXMesh->activeSelf());
    ASSERT_FALSE(mine.OtherGFX.front()->enabled());
    ASSERT_TRUE(copy.GFXMesh->activeSelf());

    mine.GFXON();
    // Checked before any step, since the owner's own view changes at once; only the phone
    // animation is given frames to reach the other peer.
    EXPECT_TRUE(mine.GFXMesh->activeSelf());
    EXPECT_TRUE(mine.OtherGFX.front()->enabled());
    Step(5);
    for (PlayerGFX* g : {&mine, &copy}) EXPECT_TRUE(g->GFXAnim->IsInState(0, "PhoneOpen"));

    mine.GFXOFF();
    EXPECT_FALSE(mine.GFXMesh->activeSelf());
    EXPECT_FALSE(mine.OtherGFX.front()->enabled());
    Step(5);
    for (PlayerGFX* g : {&mine, &copy}) EXPECT_TRUE(g->GFXAnim->IsInState(0, "PhoneClosed"));
    EXPECT_TRUE(copy.GFXMesh->activeSelf()) << "the other peers always see the body";
}

// The shield's owner is the client while the host fires, so the hit has to be charged to a player
// that the shooting device does not run.
TEST_F(Presentation, TheRaisedShieldIsSolidAtEveryPeerAndAGuardBulletCostsTheOwnerOnePoint) {
    Device& host = Peer(1);
    Device& client = Peer(2, 2);
    Player& owner = Spawn(client, {0, 1, 0});
    const float shield = Gadget<RiotShieldCarry>(owner).hp;
    const int health = owner.health;
    Own(owner).RiotShieldOpen();
    Step(5);
    // For the client, CopyOn returns the owner's own body, so the loop covers both the real shield
    // and its copy.
    for (Device* d : {&host, &client}) {
        EXPECT_TRUE(CopyOn(*d, owner).RiotShieldCollider->activeInHierarchy());
        EXPECT_EQ(CopyOn(*d, owner).RiotShieldCollider->tag(), tags::RiotShield);
    }

    // The body faces +z and the bullet starts 6 units in front of it, so it has to fly towards -z
    // to meet the shield.
    const sc::Quat south = sc::Quat::LookRotation({0, 0, -1}, {0, 1, 0});
    ASSERT_NE(host.net->NetSpawn(spawn::GuardBullet, {0, 1, 6}, south), nullptr);
    Step(30);
    // The shield's points live in the owner's gadget, so the loss is read there and not on the
    // copy that was hit.
    EXPECT_FLOAT_EQ(Gadget<RiotShieldCarry>(owner).hp, shield - 1);
    EXPECT_EQ(owner.health, health) << "the shield took the bullet";

    Own(owner).RiotShieldClose();
    Step(5);
    for (Device* d : {&host, &client}) EXPECT_FALSE(CopyOn(*d, owner).RiotShieldCollider->activeInHierarchy());
    ASSERT_NE(host.net->NetSpawn(spawn::GuardBullet, {0, 1, 6}, south), nullptr);
    Step(30);
    // Still one point below the start: the second bullet must not be charged to a shield that is
    // down.
    EXPECT_FLOAT_EQ(Gadget<RiotShieldCarry>(owner).hp, shield - 1) << "a lowered shield takes nothing";
}

TEST_F(Presentation, TheHookRopeIsDrawnOnTheOtherPeersFromTheModelToTheHookPoint) {
    Device& host = Peer(1);
    Device& client = Peer(2);
    Player& owner = Spawn(host, {0, 1, 0});
    PlayerGFX& copy = CopyOn(client, owner);
    const Vec3 hook{0, 8, 3};
    // The grapple shot plays the animation, and HookStart then carries the point where the rope
    // ends.
    Own(owner).ShootGrapple();
    Own(owner).HookStart(hook);
    Step(5);
    EXPECT_FALSE(Own(owner).lineRend->enabled()) << "the owner sees its first-person rope";
    ASSERT_TRUE(copy.lineRend->enabled());
    EXPECT_TRUE(copy.GFXAnim->IsInState(0, "ShootGrapple"));
    // Exact equality is meant: the rope's first point follows the model's start point, and the
    // second is the hook point as it was sent.
    EXPECT_EQ(copy.lineRend->GetPosition(0), copy.startpos->transform().position());
    EXPECT_EQ(copy.lineRend->GetPosition(1), hook);
    Own(owner).HookEnd();
    Step(5);
    EXPECT_FALSE(copy.lineRend->enabled());
}

TEST_F(Presentation, TheOwnersLeanAndLookReachTheOtherCopiesModel) {
    Device& host = Peer(1);
    Device& client = Peer(2);
    Set(host.prefs(), keys::SensY, 30.0f);  // 3 degrees per unit of look
    Player& owner = Spawn(host, {0, 1, 0});
    PlayerGFX& copy = CopyOn(client, owner);
    sc::Animator& mine = *Own(owner).GFXAnim;

    // Sets the player's lean state directly, so no key binding is involved.
    owner.lean_right = true;
    Step(12);  // 0.2 s: a damped approach, well short of the target
    const float partway = mine.GetFloat("lean");
    EXPECT_GT(partway, 0.3f);
    // The upper limit rules out a jump straight to the target, the lower one a lean that hardly
    // moves.
    EXPECT_LT(partway, 0.95f);
    Step(60);
    EXPECT_NEAR(mine.GetFloat("lean"), 1, 0.02f);
    // The tolerance is wider than the owner's because the copy follows values that arrive over the
    // network.
    EXPECT_NEAR(copy.GFXAnim->GetFloat("lean"), 1, 0.05f);
    // The look is sent as pitch / 180 + 0.5, so a level view gives 0.5.
    EXPECT_NEAR(copy.GFXAnim->GetFloat("chestLook"), 0.5f, 0.02f) << "looking straight ahead";
    EXPECT_FALSE(copy.GFXAnim->GetBool("InAir"));

    // Looking down, then hanging on the rope with the other lean key held.
    InputOf(host).SetAxis("Mouse Y", -1);
    // Five frames of one unit at 3 degrees are about 15 degrees down, which gives 15 / 180 + 0.5,
    // or about 0.58, on the copy.
    Step(5);
    InputOf(host).SetAxis("Mouse Y", 0);
    float pitch = owner.CamRotation->localEulerAngles().x;
    // Euler angles come back between 0 and 360, so a look 10 degrees up reads 350; subtracting 360
    // makes it -10, the signed pitch that the formula below expects.
    if (pitch > 200) pitch -= 360;
    ASSERT_GT(pitch, 5) << "the look pitched down";
    owner.lean_right = false;
    // With the rope state on, the left lean held from here must not pull the value away from the 1
    // reached earlier. The look has to keep coming through all the same.
    owner.OnRappel = true;
    owner.lean_left = true;
    Step(30);
    EXPECT_NEAR(mine.GetFloat("lean"), 1, 0.05f) << "on the rope the lean keeps its value";
    EXPECT_NEAR(copy.GFXAnim->GetFloat("chestLook"), pitch / 180 + 0.5f, 0.02f);
}

TEST_F(Presentation, AnotherPeersCopyOfTheBodyRaisesItsGunWhileFiringAndSitsDownWhenDowned) {
    Device& host = Peer(1);
    Device& client = Peer(2);
    Player& owner = Spawn(host, {0, 1, 0});
    PlayerGFX& copy = CopyOn(client, owner);
    // The posed parts sit below the copy and take their cue from its animator, so the test reads
    // heights of real parts rather than animator states.
    auto* pose = copy.GetComponentInChildren<content::BodyPose>();
    ASSERT_NE(pose, nullptr) << "the other peers see a body of parts";
    ASSERT_EQ(pose->anim.get(), copy.GFXAnim) << "posed by the presentation's own state machine";
    const sc::GameObject& gun = *pose->parts.hands;
    const sc::GameObject& face = *pose->parts.face;
    // A gun just drawn reports firing for a tenth of a second, which the copy shows as a shot.
    Step(120);
    // Both heights are taken from the settled pose, so the later checks are relative and do not
    // depend on the model's measurements.
    const float readyGun = gun.transform().position().y, standingFace = face.transform().position().y;

    InputOf(host).HoldButton("Fire1");
    Step(20);
    EXPECT_GT(gun.transform().position().y, readyGun + 0.1f) << "firing: the gun at the eye";
    // Released before the damage, so the pose that follows is the downed one and not a mix with
    // firing.
    InputOf(host).ReleaseButton("Fire1");

    owner.TakeDamage(500);
    Step(60);
    ASSERT_TRUE(copy.Downed);
    // Read as a drop from the standing height; the check after it sets a lower limit, so a body
    // that sank through the floor would not pass as sitting.
    EXPECT_LT(face.transform().position().y, standingFace - 0.4f) << "down: sitting on the ground";
    EXPECT_GT(face.transform().position().y, copy.transform().position().y - 1) << "above the floor";
}

}  // namespace
}  // namespace game::test
