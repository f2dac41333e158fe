// The ammunition bag as the game ships it: thrown by a class that carries one, it refills
// the spare magazines of each player who walks into it, once per player, each peer on its
// own copy. And every gadget the player template throws or places exists as a template.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Messages.h"
#include "content/Content.h"
#include "frontend/StoredKeys.h"
#include "mission/Manager.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/net/NetHub.h"
#include "platform/render/Renderer.h"
#include "player/Player.h"
#include "tests/gadgets/GadgetFixture.h"
#include "weapons/GunScript.h"
#include "weapons/WeaponManager.h"
#include "tests/player/GadgetAccess.h"

namespace game::test {
namespace {

// Follows gadgets from the player template to their effect, first in a single runtime, then on two
// devices whose copies of a bag are matched by network id. The refill tests share one method: set
// the gun's magazines to 0, let time run, and see whether the count is back at default_magazines
// or still 0, with IsTaken showing whether that copy of the bag has been used. The gun is found
// through the player's current gun; the result is null when that is no GunScript, so callers check
// it first.
GunScript* GunOf(const Player& p) { return dynamic_cast<GunScript*>(p.currentGunScript.component()); }

TEST(ShippedGadgets, EveryTemplateThePlayerThrowsOrPlacesIsRegistered) {
    sc::Runtime rt;
    rt.log().SetMinLevel(sc::LogLevel::Error);
    content::RegisterGame(rt);
    // A bare scene with nothing but the layers is enough, as only the player template is
    // instantiated in it.
    rt.RegisterScene(7, "Test", [](sc::Scene& s) { layers::Setup(s); });
    rt.LoadScene(7);
    sc::GameObject* body = rt.scene().Instantiate(content::kPlayerTemplate, {0, 1, 0});
    ASSERT_NE(body, nullptr);
    const Player* p = body->GetComponentInChildren<Player>(true);
    ASSERT_NE(p, nullptr);
    // The names are read from the instantiated player and not typed in, so a gadget renamed in the
    // template is still checked against the registered ones.
    const std::string names[] = {
        Gadget<GrenadeThrow>(*p).spawn,    Gadget<FlashbangThrow>(*p).spawn, Gadget<EMPThrow>(*p).spawn,
        Gadget<NoiseMakerThrow>(*p).spawn, Gadget<BreachPlacing>(*p).spawn,  Gadget<WallBreachPlacing>(*p).spawn,
        Gadget<DroneLaunch>(*p).spawn,     Gadget<MinicamThrow>(*p).spawn,   Gadget<AmmoBagThrow>(*p).spawn,
    };
    // The revive collider is already a full path; the gadget names get their prefix in the next
    // line.
    std::vector<std::string> paths{std::string(spawn::ReviveCollider)};
    for (const std::string& name : names) paths.push_back(std::string(spawn::Gadgets) + name);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(rt.templates().Has(path));
    }
}

// The shipped mission scene, offline, with the class that carries the bag.
TEST(ShippedGadgets, AMedicThrowsTheShippedBagAheadAndItRefillsTheSpareMagazinesOnce) {
    sc::Runtime rt;
    rt.log().SetMinLevel(sc::LogLevel::Error);
    sc::NetHub hub{sc::NetHubSettings::Accepting({})};
    content::InstallServices(rt, &hub);
    content::RegisterGame(rt);
    Set(rt.prefs(), keys::Offline, 1);
    // This first load serves only to read the class table. The index found there is stored as the
    // current class, and the second load then builds the player with it.
    rt.LoadScene(1);
    rt.Run(5);
    Manager* m = rt.scene().FindObjectOfType<Manager>();
    ASSERT_NE(m, nullptr);
    int medic = -1;
    for (size_t i = 0; i < m->classes.size(); ++i)
        if (m->classes[i].Name == "Medic") medic = static_cast<int>(i);
    ASSERT_GE(medic, 0) << "the shipped class table has a Medic";
    Set(rt.prefs(), keys::CurrentClass, medic);
    rt.LoadScene(1);
    rt.Run(120);
    m = rt.scene().FindObjectOfType<Manager>();
    ASSERT_TRUE(m && m->player);
    Player& player = *dynamic_cast<Player*>(m->player.component());
    GunScript* gun = GunOf(player);
    ASSERT_NE(gun, nullptr);
    // With a default of 0, a refilled gun could not be told from an empty one.
    ASSERT_GT(gun->default_magazines, 0);
    ASSERT_EQ(Gadget<AmmoBagThrow>(player).amount, 1);
    ASSERT_NE(Gadget<AmmoBagThrow>(player).key, sc::KeyCode::None) << "the bag is on an ability key";

    gun->magazines = 0;
    sc::ScriptedInput::Of(sc::Input::Of(rt)).PressKey(Gadget<AmmoBagThrow>(player).key);
    // Ten steps end before the 0.2 s are over: the amount has already dropped to 0 with the press,
    // but no bag has reached the player yet.
    rt.Run(10);
    EXPECT_EQ(Gadget<AmmoBagThrow>(player).amount, 0);
    EXPECT_EQ(gun->magazines, 0) << "the bag leaves the hand 0.2 s after the press";
    // Enough steps for the rest of the delay, the flight and the landing.
    rt.Run(80);
    std::vector<AmmoBag*> bags = rt.scene().FindObjectsOfType<AmmoBag>();
    ASSERT_EQ(bags.size(), 1u) << "the shipped template is thrown";
    AmmoBag& bag = *bags[0];
    EXPECT_NE(bag.GetComponentInChildren<sc::MeshRenderer>(), nullptr) << "the bag is drawn";
    sc::Transform& self = player.body().transform();
    const sc::Vec3 offset = bag.transform().position() - self.position();
    // The dot product with the forward vector measures the distance ahead whichever way the player
    // faces.
    EXPECT_GT(sc::Vec3::Dot(offset, self.forward()), 1.5f) << "it lands ahead of the thrower";
    EXPECT_LT(offset.y, -0.5f) << "on the floor";
    // It leaves the hand within reach of its thrower, whose own copy it is.
    EXPECT_TRUE(bag.IsTaken);
    EXPECT_EQ(gun->magazines, gun->default_magazines);

    // Emptied a second time, with the same bag and player, so that another refill would show as a
    // count above 0.
    gun->magazines = 0;
    const sc::Vec3 beside = bag.transform().position() + self.right() * 0.9f;
    // Moves the player level, keeping the body's own height, because the bag's position is down on
    // the floor.
    player.PlaceBody({beside.x, self.position().y, beside.z}, self.rotation());
    rt.Run(10);
    EXPECT_EQ(gun->magazines, 0) << "one refill per bag and player";
}

class AmmoBagPeers : public GadgetPeers {
protected:
    // Spawns through the given device's own network, which makes the player that device's own. The
    // steps let the body start before the Player is searched for in it.
    Player& Spawn(Device& d, sc::Vec3 at) {
        sc::GameObject* body = d.net->NetSpawn(content::kPlayerTemplate, at, sc::Quat::identity());
        EXPECT_NE(body, nullptr);
        Step(3);
        Player* p = body->GetComponentInChildren<Player>();
        EXPECT_NE(p, nullptr);
        return *p;
    }
    static void Beside(Player& p, const sc::GameObject& bag, float side) {
        const sc::Vec3 at = bag.transform().position() + sc::Vec3{side, 0, 0};
        p.PlaceBody({at.x, p.body().transform().position().y, at.z}, sc::Quat::identity());
    }
};

TEST_F(AmmoBagPeers, EachPeersCopyRefillsItsOwnPlayerEvenWithATeamMateInTheBagFirst) {
    auto [host, client] = Two();
    // Both devices need the templates, because each one builds its copies of networked objects
    // from its own.
    for (Device* d : {&host, &client}) {
        content::RegisterPlayerTemplate(*d->rt);
        content::RegisterDeviceTemplates(*d->rt);
    }
    Player& thrower = Spawn(host, kArea + sc::Vec3{0, 1, 0});
    Player& mate = Spawn(client, kArea + sc::Vec3{4, 1, 0});
    GunScript* throwerGun = GunOf(thrower);
    GunScript* mateGun = GunOf(mate);
    ASSERT_TRUE(throwerGun && mateGun);
    throwerGun->magazines = 0;
    mateGun->magazines = 0;

    // Called directly, which skips the key press and the delay of the hand.
    Gadget<AmmoBagThrow>(thrower).InstantiateAmmoBag();
    Run(1.5f);
    std::vector<AmmoBag*> bags = host.scene().FindObjectsOfType<AmmoBag>();
    ASSERT_EQ(bags.size(), 1u);
    sc::GameObject& own = bags[0]->gameObject();
    // The two devices have separate scenes, so the copy is found by the network id it shares with
    // the thrower's bag.
    sc::GameObject* copy = CopyOn(client, IdOf(own));
    ASSERT_NE(copy, nullptr);
    EXPECT_LT(sc::Vec3::Distance(copy->transform().position(), own.transform().position()), 0.2f)
        << "the copy lies where the thrower's bag lies";

    // The thrower stays by its bag: on the team-mate's peer its body copy heads the list.
    Beside(thrower, own, -0.9f);
    Run(0.3f);
    EXPECT_EQ(throwerGun->magazines, throwerGun->default_magazines);
    EXPECT_TRUE(own.GetComponent<AmmoBag>()->IsTaken);
    EXPECT_FALSE(copy->GetComponent<AmmoBag>()->IsTaken) << "a team-mate's copy takes nothing here";

    // Placed on the opposite side, 1.8 from the thrower, so both are in reach of the bag at once
    // without standing in each other.
    Beside(mate, *copy, 0.9f);
    Run(0.3f);
    EXPECT_EQ(mateGun->magazines, mateGun->default_magazines);
    EXPECT_TRUE(copy->GetComponent<AmmoBag>()->IsTaken);
}

}  // namespace
}  // namespace game::test
