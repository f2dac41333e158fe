// The shipped guns: every gun index of the class table has a model under the player's
// weapon holder, with the state machine, sights, muzzle and renderers the gun relies on,
// and no gun's spread can leave the viewport.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include <unistd.h>

#include "content/Content.h"
#include "content/GunRecords.h"
#include "content/WeaponTemplates.h"
#include "mission/ClassTable.h"
#include "platform/anim/Animator.h"
#include "platform/camshake/CameraShaker.h"
#include "common/DetectObstruction.h"
#include "platform/app/Runtime.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Scene.h"
#include "weapons/GunScript.h"
#include "weapons/WeaponManager.h"

namespace game::content {
namespace {

// Faster than any body moves on foot, on a rope or in a fall it survives.
constexpr float kFastestBody = 12;  // m/s

// Builds the player with only the player and weapon templates registered, then checks each gun
// that the class table refers to. Guns are reached through WeaponManager's list, so the index in
// the table, the order of that list and the gun records must agree.
TEST(ShippedGuns, EveryClassGunIsBuiltWithItsStatesSightsMuzzleAndModel) {
    sc::Runtime rt;
    rt.log().SetSink(nullptr);
    rt.log().StartCapture();
    RegisterPlayerTemplate(rt);
    RegisterWeaponTemplates(rt);
    // An empty scene is enough, since the test only needs somewhere to instantiate the player.
    rt.RegisterScene(0, "Test", [](sc::Scene&) {});
    rt.LoadScene(0);
    sc::GameObject* body = rt.scene().Instantiate(kPlayerTemplate, {});
    ASSERT_NE(body, nullptr);
    auto* manager = body->GetComponentInChildren<WeaponManager>(true);
    ASSERT_NE(manager, nullptr);
    const sc::Camera* camera = body->GetComponentInChildren<sc::Camera>(true);

    // A set, so a gun shared by several classes is checked once.
    std::set<int> indices;
    for (const ClassObject& c : LoadClassTable(DefaultClassTablePath(), rt.log())) indices.insert(c.GunIndex);
    ASSERT_FALSE(indices.empty());
    std::set<std::string> kinds;
    for (int index : indices) {
        SCOPED_TRACE(index);
        // Checked with ASSERT because the next line indexes the list with it.
        ASSERT_LT(index, static_cast<int>(manager->Weapons.size()));
        sc::GameObject* model = manager->Weapons[static_cast<size_t>(index)].get();
        ASSERT_NE(model, nullptr);
        EXPECT_FALSE(model->activeSelf()) << "the manager shows the class's gun";
        auto* gun = model->GetComponent<GunScript>();
        ASSERT_NE(gun, nullptr);
        // The gun must use the camera of the very body it hangs on, not merely some camera.
        EXPECT_EQ(gun->cam.get(), camera);
        EXPECT_NE(gun->camshake.get(), nullptr);
        EXPECT_NE(gun->muzzlePos.get(), nullptr);
        EXPECT_NE(gun->detectEnemy.get(), nullptr);
        ASSERT_FALSE(gun->rend2.empty());
        for (auto& r : gun->rend2) EXPECT_NE(r.get(), nullptr);
        // The flags are tested in turn and a gun with none of them set counts as a rifle, so a
        // rifle has no flag of its own.
        kinds.insert(gun->IsShotgun ? "shotgun" : gun->IsSniper ? "bolt sniper" : gun->IsSniperNormal ? "sniper" : "rifle");
        const bool rifle = !gun->IsShotgun && !gun->IsSniper && !gun->IsSniperNormal;
        // The comparison works both ways: a rifle must have all four sights, and any other kind
        // must have none of them.
        for (auto* sight : {&gun->ironSights, &gun->scopeACOG_GO, &gun->ScopeRDS_GO, &gun->ScopeHOLO_GO})
            EXPECT_EQ(sight->get() != nullptr, rifle);

        auto* anim = model->GetComponentInChildren<sc::Animator>(true);
        ASSERT_NE(anim, nullptr);
        for (const char* state : {"draw", "draw2", "holster", "fire", "Aim", "reload", "reloadfull"})
            EXPECT_TRUE(anim->HasState(0, state)) << state;
        for (const char* parameter : {"Walk", "Aim", "Sights"}) EXPECT_GE(anim->FindParameter(parameter), 0) << parameter;

        // The widest a ray can stray from the centre, hip-fired at full speed.
        EXPECT_LT(gun->hipfire_error + kFastestBody * gun->move_error, 0.5f);
        EXPECT_GT(gun->MagazineSize, 0);
        EXPECT_GT(gun->FireRate, 0);
    }
    // The shipped classes must between them use all four kinds, so removing the last class with a
    // shotgun, say, fails here.
    EXPECT_EQ(kinds, (std::set<std::string>{"rifle", "shotgun", "bolt sniper", "sniper"}));
    // Also covers what was logged while the templates were registered and the class table was
    // read, since capture began before both.
    for (const sc::LogEntry& e : rt.log().captured()) EXPECT_LT(e.level, sc::LogLevel::Warning) << e.text;
}

// Reads a small file of eight records with one fault or two in all but the first, and checks both
// the complaints and the guns that remain. Messages count positions in the file, while the weapon
// list counts only the records kept, so the two numberings drift apart after the first one left
// out.
TEST(ShippedGuns, BadGunRecordsAreALineEachAndOnlyThoseWithoutKeyOrNameAreLeftOut) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("sc-guns-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Every record shares this valid model, so a missing model adds no line to those the test
    // counts.
    const char* model = R"("model": {"size": [0.05, 0.05, 0.5]})";
    std::ofstream(dir / "guns.json") << R"({"holder": [0, 0, 0], "detectEnemy": {"size": [1, 1, 1]},
        "sway": {"restTime": 0, "maxOffset": 0.05}, "guns": [
        {"key": "good", "name": "Good", "kind": "rifle", "scope": true, )" << model << R"(, "fields": {"GunScript": {"FireRate": 0.2}}},
        {"key": "good", "name": "Twin", )" << model << R"(},
        {"key": "ray", "name": "Ray", "kind": "laser", )" << model << R"(},
        {"key": "typo", "name": "Typo", "fields": {"GunScript": {"FireRat": 1}}, )" << model << R"(},
        {"name": "Keyless", )" << model << R"(},
        {"key": "pump", "name": "Pump", "kind": "shotgun", "scope": true, "labl": "x", )" << model << R"(},
        {"key": "odd", "name": "Odd", "kind": "rifle", "form": "sniper", )" << model << R"(},
        {"key": "blunder", "name": "Blunder", "kind": "boltSniper", "form": "cannon", )" << model << R"(}]})";
    sc::Runtime rt;
    rt.log().SetSink(nullptr);
    rt.config().Set("paths.data", dir.string());
    rt.RegisterScene(0, "Test", [](sc::Scene&) {});
    rt.LoadScene(0);
    // Started after the empty scene is loaded, so the captured lines come from building the guns.
    rt.log().StartCapture();
    sc::GameObject& holder = rt.scene().CreateObject("WeaponHolder");
    BuildGuns(rt.scene(), holder);
    BuildGuns(rt.scene(), holder);  // a second player: the file is not read again
    // The folder can go now because the records are held by the runtime: Guns(rt) further down
    // still answers without the file.
    fs::remove_all(dir);
    std::vector<std::string> lines;
    for (const sc::LogEntry& e : rt.log().captured())
        if (e.level >= sc::LogLevel::Warning) lines.push_back(e.text);
    // Counts the lines that hold a fragment. Expecting exactly 1 also shows that the second
    // BuildGuns did not report the same faults again.
    auto has = [&](const char* what) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(what) != std::string::npos; });
    };
    EXPECT_EQ(has("guns[1].key: gun \"good\" is described already"), 1);
    EXPECT_EQ(has("guns[2].kind"), 1);
    EXPECT_EQ(has("FireRat"), 1);
    EXPECT_EQ(has("guns[4].key: missing"), 1);
    EXPECT_EQ(has("guns[5].scope: only a rifle"), 1);
    EXPECT_EQ(has("guns[5].labl"), 1);
    EXPECT_EQ(has("guns[6].form: a rifle mounts"), 1);
    EXPECT_EQ(has("guns[7].form"), 1);
    EXPECT_EQ(has("sway.restTime"), 1);
    // One line for sway and eight for the guns: records 1, 2, 3, 4, 6 and 7 give one each and
    // record 5 gives two, for its scope and its misspelt key. The total catches any complaint not
    // named above.
    EXPECT_EQ(lines.size(), 9u) << ::testing::PrintToString(lines);
    auto* manager = holder.GetComponentInChildren<WeaponManager>(true);
    ASSERT_NE(manager, nullptr);
    std::vector<std::string> names;
    for (auto& w : manager->Weapons) names.push_back(w ? w->name : "-");
    // Of the eight records only the second "good" and the one without a key are missing. The rest
    // keep their file order.
    EXPECT_EQ(names, (std::vector<std::string>{"Good", "Ray", "Typo", "Pump", "Odd", "Blunder"}))
        << "an unknown kind, form or field keeps the gun";
    EXPECT_FLOAT_EQ(manager->Weapons[0]->GetComponent<GunScript>()->FireRate, 0.2f);
    const GunRecords& records = *Guns(rt);
    // "pump" is entry 5 of the file, but entries 1 and 4 were left out before it, so its index is
    // 3.
    EXPECT_EQ(records.IndexOf("pump"), 3);
    EXPECT_FALSE(records.At(3)->scope) << "a shotgun mounts no scope";
    // Index 1 is now "ray", whose unknown kind "laser" falls back to a rifle.
    EXPECT_EQ(records.At(1)->kind, GunKind::Rifle);
    EXPECT_EQ(records.At(1)->label, "Ray") << "no label: the name";
    EXPECT_EQ(records.At(3)->form, GunForm::Shotgun) << "no form: the kind's";
    EXPECT_EQ(records.At(4)->form, GunForm::Rifle) << "a rifle keeps a form with room for its sights";
    EXPECT_EQ(records.At(5)->form, GunForm::Sniper) << "an unknown form: the kind's";
    EXPECT_FLOAT_EQ(records.sway.restTime, GunSwaySettings{}.restTime) << "a rest time of 0 is refused";
    EXPECT_FLOAT_EQ(records.sway.maxOffset, 0.05f);
}

}  // namespace
}  // namespace game::content
