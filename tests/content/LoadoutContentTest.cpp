// The shipped data files agree with each other: every class names a gun record and
// gadgets whose templates are registered, every gun's spawns are registered, and the gun
// a class shows in the menu is the gun its player carries, in first and third person.
#include <gtest/gtest.h>

#include <set>

#include "content/Content.h"
#include "content/GunRecords.h"
#include "frontend/ManagerMenu.h"
#include "frontend/StoredKeys.h"
#include "mission/ClassTable.h"
#include "platform/app/Runtime.h"
#include "platform/net/NetHub.h"
#include "platform/scene/Scene.h"
#include "player/GadgetBelt.h"
#include "player/Player.h"
#include "player/PlayerGFX.h"
#include "weapons/GunScript.h"
#include "weapons/WeaponManager.h"

namespace game::content {
namespace {

// Sets up the complete game on the shipped data with capture running from the start, but loads no
// scene, so each test chooses its own.
class ShippedLoadout : public ::testing::Test {
protected:
    // Declared before the runtime and therefore destroyed after it, so the address given to
    // InstallServices stays valid for the runtime's whole life.
    sc::NetHub hub{sc::NetHubSettings::Accepting({})};
    sc::Runtime rt;

    void SetUp() override {
        rt.log().SetSink(nullptr);
        rt.log().StartCapture();
        InstallServices(rt, &hub);
        RegisterGame(rt);
    }
    // Joined into one string, so comparing it with "" prints the offending lines when it fails.
    std::string Problems() {
        std::string out;
        for (const sc::LogEntry& e : rt.log().captured())
            if (e.level >= sc::LogLevel::Warning) out += e.text + "\n";
        return out;
    }
};

// Follows the references from file to file: class to gun record, class to gadget, gadget to the
// behaviour on the player and to the template it spawns.
TEST_F(ShippedLoadout, EveryClassNamesAGunAndGadgetsWhoseTemplatesAreRegistered) {
    const GunRecords& guns = *Guns(rt);
    const std::vector<ClassObject> classes = LoadClasses(rt);
    ASSERT_FALSE(classes.empty());
    // Checked after both the guns and the classes have been read, so it covers the complaints of
    // either reader.
    EXPECT_EQ(Problems(), "");
    // The mission's reader of the class table finds the same guns.
    const std::vector<ClassObject> mission = LoadClassTable(DefaultClassTablePath(), rt.log());
    // The two lists are compared entry by entry below, under one index, so they must be equally
    // long.
    ASSERT_EQ(mission.size(), classes.size());

    // The test's own empty scene, so that the player is built without a menu or a mission around
    // it.
    rt.RegisterScene(5, "Test", [](sc::Scene&) {});
    rt.LoadScene(5);
    sc::GameObject* body = rt.scene().Instantiate(kPlayerTemplate, {});
    ASSERT_NE(body, nullptr);
    const Player* p = body->GetComponentInChildren<Player>(true);
    ASSERT_NE(p, nullptr);
    const GadgetBelt* belt = body->GetComponentInChildren<GadgetBelt>(true);
    ASSERT_NE(belt, nullptr);
    const GadgetTable& gadgets = *Gadgets(rt);
    ASSERT_GT(gadgets.size(), 0u);
    for (int g = 0; g < static_cast<int>(gadgets.size()); ++g)
        EXPECT_NE(belt->Action(g), nullptr) << gadgets.At(g)->key << ": its behaviour is on the player";
    // What each carried gadget spawns under "Gadgets/" (adrenaline, shield and thermal
    // vision spawn nothing).
    auto spawns = [&](const ClassObject& c) {
        // A gadget counts only if the class carries at least one of it and it names something to
        // spawn; an empty name has no template to look for.
        std::vector<std::string> out;
        for (int g = 0; g < static_cast<int>(gadgets.size()); ++g)
            if (c.Amount(g) > 0 && !gadgets.At(g)->spawn.empty())
                out.push_back(std::string(spawn::Gadgets) + gadgets.At(g)->spawn);
        return out;
    };
    std::set<int> carried;
    for (size_t i = 0; i < classes.size(); ++i) {
        const ClassObject& c = classes[i];
        SCOPED_TRACE(c.Name);
        // An unknown gun name gives a negative index, so the names are checked before the stored
        // GunIndex is compared.
        ASSERT_GE(guns.IndexOf(c.Gun), 0) << "gun \"" << c.Gun << "\"";
        EXPECT_EQ(c.GunIndex, guns.IndexOf(c.Gun));
        EXPECT_EQ(mission[i].GunIndex, c.GunIndex);
        carried.insert(c.GunIndex);
        for (const std::string& path : spawns(c)) EXPECT_TRUE(rt.templates().Has(path)) << path;
        EXPECT_LE(CarriedGadgets(c, gadgets).size(), 3u) << "more than the loadout's slots";
    }
    // The set holds distinct valid indices, so its size equals the number of records only if every
    // gun is used. With ten records and nine carried, this fails.
    EXPECT_EQ(carried.size(), guns.guns.size()) << "a gun no class carries";
}

// Takes the menu's lists first, then builds a player and selects each gun in turn, comparing menu,
// first-person weapon and third-person model with the same record.
TEST_F(ShippedLoadout, EveryGunsRecordIsWhatTheMenuShowsAndWhatThePlayerCarries) {
    const GunRecords& guns = *Guns(rt);
    ASSERT_FALSE(guns.guns.empty());
    rt.LoadScene(0);
    rt.Run(1);
    const ManagerMenu* shop = rt.scene().FindObjectOfType<ManagerMenu>();
    ASSERT_NE(shop, nullptr);
    // What the menu was configured with, kept past its scene.
    const std::vector<std::string> labels = shop->GunNames, icons = shop->GunImages;
    // Copied by value like the names and icons, because loading the next scene replaces the menu
    // and `shop` must not be used after that.
    const std::vector<bool> scopes = shop->GunTakesScope;
    ASSERT_EQ(labels.size(), guns.guns.size());

    rt.RegisterScene(5, "Test", [](sc::Scene&) {});
    rt.LoadScene(5);
    sc::GameObject* body = rt.scene().Instantiate(kPlayerTemplate, {});
    ASSERT_NE(body, nullptr);
    auto* weapons = body->GetComponentInChildren<WeaponManager>(true);
    const PlayerGFX* gfx = body->GetComponent<PlayerGFX>();
    ASSERT_TRUE(weapons && gfx);
    // All lists are indexed by the record's position, so equal sizes are required before the loop.
    ASSERT_EQ(weapons->Weapons.size(), guns.guns.size());
    ASSERT_EQ(gfx->CurrentWeapon.size(), guns.guns.size());
    for (int i = 0; i < int(guns.guns.size()); ++i) {
        const GunRecord& g = guns.guns[size_t(i)];
        SCOPED_TRACE(g.key);
        EXPECT_EQ(labels[size_t(i)], g.label);
        EXPECT_EQ(icons[size_t(i)], g.icon);
        EXPECT_EQ(scopes[size_t(i)], g.scope);
        // The stored "CurrentGun" of a class shows its record's gun.
        Set(rt.prefs(), keys::CurrentGun, i);
        // The preference has to be stored first: SetWeapon takes no argument, and the stored index
        // is what tells it which gun to show.
        weapons->SetWeapon();
        const sc::GameObject* shown = nullptr;
        for (auto& w : weapons->Weapons)
            if (w && w->activeSelf()) shown = w.get();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->name, g.name);
        const auto* gun = shown->GetComponent<GunScript>();
        // Turns the gun's flags back into a kind, with a rifle as the case where none is set, so
        // that it can be compared with the record.
        const GunKind kind = gun->IsShotgun ? GunKind::Shotgun : gun->IsSniper ? GunKind::BoltSniper
                             : gun->IsSniperNormal ? GunKind::Sniper : GunKind::Rifle;
        EXPECT_EQ(kind, g.kind);
        // Reads as "if the record takes a scope, the gun has iron sights"; a record without a
        // scope passes either way.
        EXPECT_TRUE(!g.scope || gun->ironSights.get()) << "a scope needs sights to mount on";
        ASSERT_NE(gfx->CurrentWeapon[size_t(i)], nullptr);
        // The third-person model is named after the record's key, while the first-person weapon
        // above carries its name. A record with the key "pump" would need "Gun pump" here.
        EXPECT_EQ(gfx->CurrentWeapon[size_t(i)]->name, "Gun " + g.key);
        // Every template a shot spawns.
        for (const std::string& path : {gun->GunSound, gun->SmokeMuzzleClient, gun->BulletImpact, gun->BloodImpact})
            EXPECT_TRUE(rt.templates().Has(path)) << path;
    }
    for (std::string_view path : {spawn::BloodImpact, spawn::ConcreteImpact, spawn::GuardBullet})
        EXPECT_TRUE(rt.templates().Has(std::string(path))) << path;
}

}  // namespace
}  // namespace game::content
