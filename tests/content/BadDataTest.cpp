// One bad value in a copy of the shipped data, loaded by the game itself: one error line
// naming the file, the value's path and what was allowed, and the value keeps its default
// (or its entry is left out, where the reader's rule says so).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "bots/BotData.h"
#include "common/GadgetTable.h"
#include "content/Body.h"
#include "content/Content.h"
#include "content/GunRecords.h"
#include "enemies/EnemyAI.h"
#include "enemies/EnemyHealth.h"
#include "enemies/EnemyNEW.h"
#include "frontend/AudioManager.h"
#include "frontend/ManagerMenu.h"
#include "frontend/StoredKeys.h"
#include "mission/LevelHolder.h"
#include "mission/Manager.h"
#include "platform/app/Runtime.h"
#include "player/Player.h"
#include "platform/core/Log.h"
#include "platform/net/NetHub.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/scene/Scene.h"

namespace game::content {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A missing or malformed file makes parse throw, which fails the running test instead of handing
// back an empty document.
json ReadJson(const fs::path& p) { return json::parse(std::ifstream(p)); }

/// The game on a device whose data folder is `dir`, built up to the scene a case looks at.
struct Game {
    // The runtime belongs to this struct, so each Game starts with its own config, log,
    // preferences and scene, and nothing read for one case carries over to the next.
    sc::Runtime rt;
    sc::NetHub hub{sc::NetHubSettings::Accepting({})};

    Game(const fs::path& dir, int scene) {
        rt.log().SetSink(nullptr);
        // Capture starts before the config, the registration and the scenes are touched, so a
        // complaint from any of those steps counts in Problems().
        rt.log().StartCapture();
        rt.config().LoadFile(std::string(SC_DATA_DIR) + "/../config/net.json", rt.log());
        // This is set after net.json is loaded, so nothing in that file can override it, and
        // before the services and the game are registered, so that they find the damaged copy and
        // not the shipped folder.
        rt.config().Set("paths.data", dir.string());
        InstallServices(rt, &hub);
        RegisterGame(rt);
        // The menu is loaded for every case, also for those checked on the mission scene, so a
        // mission case's log holds the lines of both scenes.
        rt.LoadScene(0);
        rt.Run(3);
        if (scene == 1) {
            // The preference must be stored before the mission scene loads, because the scene is
            // built and run for its three frames straight after.
            Set(rt.prefs(), keys::Offline, 1);
            rt.LoadScene(1);
            rt.Run(3);
        }
    }
    // Each text is prefixed with its level, which is why the expected lines of the cases begin
    // with "error: ". The same words logged as a warning would be collected here but would not
    // match.
    std::vector<std::string> Problems() {
        std::vector<std::string> out;
        for (const sc::LogEntry& e : rt.log().captured())
            if (e.level >= sc::LogLevel::Warning) out.push_back(std::string(sc::ToString(e.level)) + ": " + e.text);
        return out;
    }
    // Builds a fresh instance, so a case sees what the template gives after the bad value was
    // read. The result is null both when nothing could be instantiated and when the object has no
    // T, so callers assert on it first.
    template <class T> T* Spawned(const std::string& path) {
        sc::GameObject* o = rt.scene().Instantiate(path, {0, 200, 0});
        return o ? o->GetComponentInChildren<T>(true) : nullptr;
    }
    // The index is a position in the order the scene search returns the maps. Past the end the
    // result is null, not a crash.
    LevelHolder* Map(size_t index) {
        std::vector<LevelHolder*> maps = rt.scene().FindObjectsOfType<LevelHolder>(true);
        return index < maps.size() ? maps[index] : nullptr;
    }
};

// One row of the table: the damage to do, the complaint to expect and the check of what is left.
// `bad` is JSON text, so a string value carries its own quotes, as in "\"lots\"" beside a plain
// -2.
struct Case {
    const char* file;     // under data/
    const char* pointer;  // the JSON pointer of the value replaced
    const char* bad;      // the JSON put there
    // It is looked for inside the reported line, so a row may stop before wording that it does not
    // want to pin down, as "must be" does.
    const char* line;     // the one error line, or a part of it that names path and rule
    int scene;            // 0: checked on the menu, 1: on the mission scene
    // Runs while the game is still alive. The path it gets is the shipped folder and not the
    // damaged copy, so counts taken from it are those of the intact file.
    std::function<void(Game&, const fs::path& shipped)> kept;
};

// Gives every test its own full copy of the shipped data. Tests damage the copy with Write and
// mend it with Restore; the shipped folder is only read.
class BadData : public ::testing::Test {
protected:
    const fs::path shipped = SC_DATA_DIR;
    // The process id keeps test processes running at the same time out of each other's folder.
    // Within one process the tests run in turn, and TearDown removes the folder before the next
    // SetUp copies again.
    const fs::path dir = fs::temp_directory_path() / ("sc-bad-data-" + std::to_string(::getpid()));

    void SetUp() override { fs::copy(shipped, dir, fs::copy_options::recursive); }
    void TearDown() override { fs::remove_all(dir); }

    // Replaces one value and writes the whole document back. The pointer must name an existing
    // value: for a missing key the lookup adds a new one, and the case would then test an unknown
    // key instead of a bad value.
    void Write(const std::string& file, const std::string& pointer, const std::string& bad) {
        json doc = ReadJson(dir / file);
        doc[json::json_pointer(pointer)] = json::parse(bad);
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before a Game opens it.
        std::ofstream(dir / file) << doc.dump(2);
    }
    // Copies the shipped file over the damaged one, so that the next case again starts with
    // exactly one bad value.
    void Restore(const std::string& file) {
        fs::copy_file(shipped / file, dir / file, fs::copy_options::overwrite_existing);
    }
};

// Expected sizes are counted from the file and not written into the cases, so adding a room or a
// guard to the shipped data needs no change here.
size_t Count(const fs::path& file, const std::string& pointer) {
    return ReadJson(file)[json::json_pointer(pointer)].size();
}

// Each row damages one value, builds a whole game on the copy, demands exactly one line of warning
// level or above, and then lets `kept` look at the built object. Two outcomes are covered: a field
// falls back to its default while its siblings keep their file values, or the whole entry is left
// out of its list.
TEST_F(BadData, OneBadValueIsOneLineNamingFilePathAndRuleAndTheValueKeepsItsDefault) {
    const Case cases[] = {
        {"enemy.json", "/kinds/EnemyShotgun/fields/EnemyAI/walkspeed", "-2",
         "error: enemy.json: kinds.EnemyShotgun.fields.EnemyAI.walkspeed: must be in [0, 100]; the default is kept", 1,
         [](Game& g, const fs::path&) {
             EnemyAI* ai = g.Spawned<EnemyAI>("Spawnables/EnemyShotgun");
             ASSERT_NE(ai, nullptr);
             // The -2 from the file is below the range's 0, so the component's own 1.5 must still
             // be there. The check of ShootDistance after it shows that one refused field does not
             // stop the reading of the others.
             EXPECT_EQ(ai->walkspeed, 1.5f);
             EXPECT_EQ(ai->ShootDistance, 14) << "the kind's other values stay";
         }},
        {"enemy.json", "/kinds/EnemyShotgun/fields/EnemyHealth/Health", "\"lots\"",
         "error: enemy.json: kinds.EnemyShotgun.fields.EnemyHealth.Health: is not a valid float value; the default is kept",
         1,
         [](Game& g, const fs::path&) {
             EnemyHealth* h = g.Spawned<EnemyHealth>("Spawnables/EnemyShotgun");
             ASSERT_NE(h, nullptr);
             // Here the type is wrong and not the range, and the outcome is the same: the field
             // keeps its default.
             EXPECT_EQ(h->Health, 100);
         }},
        {"enemy.json", "/kinds/Enemy/fields/EnemyAI/StandStillChance", "1.5",
         "error: enemy.json: kinds.Enemy.fields.EnemyAI.StandStillChance: must be in [0, 1]; the default is kept", 1,
         [](Game& g, const fs::path&) {
             EnemyAI* ai = g.Spawned<EnemyAI>("Spawnables/Enemy");
             ASSERT_NE(ai, nullptr);
             EXPECT_EQ(ai->StandStillChance, 0.25f);
         }},
        {"guards.json", "/maps/0/guards/1/position", "[0, 5000, 0]",
         "error: guards.json: maps.0.guards[1].position: must be", 1,
         [](Game& g, const fs::path& data) {
             LevelHolder* map = g.Map(0);
             ASSERT_NE(map, nullptr);
             // The map also holds security.json's minimal guards.
             const auto fromGuardsFile = std::count_if(map->Guards.begin(), map->Guards.end(), [](const GuardPlacement& p) {
                 return p.type == "Enemy" || p.type == "EnemyShotgun";
             });
             // A guard without a usable position cannot be placed, so the whole entry goes. If the
             // shipped file lists six guards for this map, five must be counted.
             EXPECT_EQ(size_t(fromGuardsFile), Count(data / "guards.json", "/maps/0/guards") - 1) << "that guard is left out";
         }},
        {"devices.json", "/drone/fields/Camera/fieldOfView", "500",
         "error: devices.json: drone.fields.Camera.fieldOfView: must be in (0, 180]; the default is kept", 1,
         [](Game& g, const fs::path&) {
             sc::GameObject* drone = g.rt.scene().Instantiate("Gadgets/Drone", {0, 200, 0});
             ASSERT_NE(drone, nullptr);
             sc::Camera* cam = drone->GetComponentInChildren<sc::Camera>(true);
             ASSERT_NE(cam, nullptr);
             EXPECT_EQ(cam->fieldOfView, 60);
         }},
        {"maps/spawnables.json", "/spawnables/0/mass", "-5",
         "error: spawnables.json: spawnables[0].mass: must be", 1,
         [](Game& g, const fs::path&) {
             // The crate built is the code template of weapons.json, which replaces this stand-in.
             sc::Rigidbody* rb = g.Spawned<sc::Rigidbody>("Spawnables/Crate");
             ASSERT_NE(rb, nullptr);
             // The complaint comes from spawnables.json, but the 20 is the mass weapons.json gives
             // the crate, so the bad value must not reach the finished object either.
             EXPECT_EQ(rb->mass, 20);
         }},
        {"maps/map0.json", "/rooms/0/size", "\"big\"", "error: map0.json: rooms[0].size: ", 1,
         [](Game& g, const fs::path& data) {
             LevelHolder* map = g.Map(0);
             ASSERT_NE(map, nullptr);
             EXPECT_EQ(map->Rooms.size(), Count(data / "maps/map0.json", "/rooms") - 1) << "that room is left out";
         }},
        {"security.json", "/maps/0/cameras/0/facing", "720",
         "error: security.json: maps.0.cameras[0].facing: must be a finite number in [-360, 360]; ignored", 1,
         [](Game& g, const fs::path&) {
             LevelHolder* map = g.Map(0);
             ASSERT_NE(map, nullptr);
             // Cameras share the Guards list with the other placements, so the first one of this
             // type is taken as the damaged camera.
             auto camera = std::find_if(map->Guards.begin(), map->Guards.end(),
                                        [](const GuardPlacement& p) { return p.type == "SecurityCamera"; });
             ASSERT_NE(camera, map->Guards.end());
             // Unlike a guard without a position, a camera without a facing can still be placed,
             // so the entry stays and only the value falls back to 0.
             EXPECT_EQ(camera->facing, 0) << "placed, facing the default way";
         }},
        {"maps/map0.json", "/traps/0/dir", "3", "error: map0.json: traps[0].dir: must be an integer in [0, 2]", 1,
         [](Game& g, const fs::path& data) {
             LevelHolder* map = g.Map(0);
             ASSERT_NE(map, nullptr);
             EXPECT_EQ(map->Traps.size(), Count(data / "maps/map0.json", "/traps") - 1) << "that rule is left out";
         }},
        {"sounds.json", "/sounds/1/volume", "2",
         "error: sounds.json: sounds[1].volume: must be a finite number in [0, 1]; ignored", 1,
         [](Game& g, const fs::path&) {
             AudioManager* m = g.rt.scene().FindObjectOfType<AudioManager>(true);
             ASSERT_NE(m, nullptr);
             // Guards the index below, and also shows that the sound entries were not dropped
             // along with the bad volume.
             ASSERT_GT(m->sounds.size(), 1u);
             // Compared with a default-built Sound, so the check follows the struct if its default
             // volume changes.
             EXPECT_EQ(m->sounds[1].volume, Sound{}.volume);
         }},
        {"mission.json", "/fields/Manager/CompleteReward", "-200",
         "error: mission.json: fields.Manager.CompleteReward: must be in [0, 100000]; the default is kept", 1,
         [](Game& g, const fs::path&) {
             Manager* m = g.rt.scene().FindObjectOfType<Manager>(true);
             ASSERT_NE(m, nullptr);
             EXPECT_EQ(m->CompleteReward, 0);
             EXPECT_EQ(m->KillReward, 10) << "the other rewards stay";
         }},
        {"menu.json", "/scopes/1/stored", "7", "error: menu.json: scopes[1].stored: must be an integer in [0, 3]", 0,
         [](Game& g, const fs::path& data) {
             ManagerMenu* m = g.rt.scene().FindObjectOfType<ManagerMenu>(true);
             ASSERT_NE(m, nullptr);
             EXPECT_EQ(m->ScopeNames.size(), Count(data / "menu.json", "/scopes") - 1) << "that scope is left out";
         }},
        {"security.json", "/alternativeGuard/fields/EnemyNEW/RotateSpeed", "-1",
         "error: security.json: alternativeGuard.fields.EnemyNEW.RotateSpeed: must be in [0, 100]; the default is kept", 1,
         [](Game& g, const fs::path&) {
             EnemyNEW* guard = g.Spawned<EnemyNEW>("Spawnables/EnemyNEW");
             ASSERT_NE(guard, nullptr);
             EXPECT_EQ(guard->RotateSpeed, 5);
         }},
        {"weapons.json", "/props/0/mass", "-1", "error: weapons.json: props[0].mass: must be", 1,
         [](Game& g, const fs::path&) {
             sc::Rigidbody* rb = g.Spawned<sc::Rigidbody>("Spawnables/Crate");
             ASSERT_NE(rb, nullptr);
             // The crate has 20 when weapons.json is intact, as the spawnables case shows, so 10
             // proves that the refused -1 left the default in place.
             EXPECT_EQ(rb->mass, 10);
         }},
        {"gadgets.json", "/thrown/0/mass", "500", "error: gadgets.json: thrown[0].mass: must be", 1,
         [](Game& g, const fs::path&) {
             sc::Rigidbody* rb = g.Spawned<sc::Rigidbody>("Gadgets/Grenade");
             ASSERT_NE(rb, nullptr);
             EXPECT_EQ(rb->mass, 0.4f);
         }},
        {"guns.json", "/guns/0/barrel", "5", "error: guns.json: guns[0].barrel: must be a finite number in [0, 2]; ignored",
         1,
         [](Game& g, const fs::path&) {
             const GunRecord* gun = Guns(g.rt)->At(0);
             ASSERT_NE(gun, nullptr);
             // The gun is still found at index 0: a bad barrel costs the record that one value and
             // not its place, on which the indices of all later guns depend.
             EXPECT_EQ(gun->barrel, GunRecord{}.barrel);
         }},
        {"classes.json", "/classes/2/Drone_Amount", "500",
         "error: classes.json: classes[2].Drone_Amount: must be an integer in [0, 99]; ignored", 0,
         [](Game& g, const fs::path&) {
             ManagerMenu* m = g.rt.scene().FindObjectOfType<ManagerMenu>(true);
             ASSERT_NE(m, nullptr);
             ASSERT_GT(m->classes.size(), 2u);
             const GadgetTable& gadgets = *Gadgets(g.rt);
             // Amounts are looked up through the gadget table's index for the key, not by a field
             // name. The refused 500 leaves 0, so the class carries none of that gadget.
             EXPECT_EQ(m->classes[2].Amount(gadgets.IndexOf("Drone_Amount")), 0);
             EXPECT_EQ(m->classes[2].Amount(gadgets.IndexOf("Minicam_Amount")), 2) << "the class's other values stay";
         }},
        {"player.json", "/fields/Player/vault_time", "0", "error: player.json: fields.Player.vault_time: must be ", 1,
         [](Game& g, const fs::path&) {
             Player* p = g.Spawned<Player>(kPlayerTemplate);
             ASSERT_NE(p, nullptr);
             EXPECT_EQ(p->vault_time, 0.4f);
         }},
        {"vehicle.json", "/animator/layers/0/states/1/position/3", "[6, 16, 0.35]", "error: vehicle.json: animator.layers[0].states[1].position[3]: ", 1,
         [](Game& g, const fs::path&) {
             // The ride is left out: the vehicle keeps its stand-in states and the mission still builds.
             EXPECT_NE(g.rt.scene().FindObjectOfType<Manager>(true), nullptr);
         }},
        {"poses.json", "/deathTime", "0", "error: poses.json: deathTime: must be", 1,
         [](Game& g, const fs::path&) { EXPECT_EQ(Poses(g.rt).deathTime, 0.5f) << "a death still takes its time"; }},
        {"menu.json", "/scopes/2/price", "\"cheap\"",
         "error: menu.json: scopes[2].price: must be digits followed by M or G; the scope is left out", 0,
         [](Game& g, const fs::path& data) {
             ManagerMenu* m = g.rt.scene().FindObjectOfType<ManagerMenu>(true);
             ASSERT_NE(m, nullptr);
             // A price that cannot be read removes the scope, where falling back to a default
             // number would have put it on sale at that number.
             EXPECT_EQ(m->ScopeNames.size(), Count(data / "menu.json", "/scopes") - 1) << "never sold for nothing";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.pointer + " = " + c.bad);
        Write(c.file, c.pointer, c.bad);
        {
            // The inner block ends the game before the file is restored, so each game sees one
            // state of the folder for its whole life.
            Game g(dir, c.scene);
            // Taken before `kept` runs, because `kept` may instantiate more objects, and anything
            // logged then is not part of this count.
            const std::vector<std::string> problems = g.Problems();
            // A failure here ends the whole test, and later rows are not run. A failed ASSERT
            // inside `kept` only leaves that lambda, and the loop goes on.
            ASSERT_EQ(problems.size(), 1u) << testing::PrintToString(problems);
            EXPECT_NE(problems[0].find(c.line), std::string::npos) << problems[0];
            c.kept(g, shipped);
        }
        Restore(c.file);
    }
}

// The bots' file is read at the first bot, not with the scene.
TEST_F(BadData, ABadBotValueIsOneLineWhenTheFirstBotAsksAndKeepsItsDefault) {
    Write("bots.json", "/turnDegreesPerSecond", "1e9");
    {
        Game g(dir, 1);
        // This call has to come before Problems(): it is what makes the game read bots.json, and
        // until then there is no line to find.
        EXPECT_EQ(BotSettingsOf(g.rt)->turnDegreesPerSecond, 360) << "the shipped turn rate stays";
        const std::vector<std::string> problems = g.Problems();
        ASSERT_EQ(problems.size(), 1u) << testing::PrintToString(problems);
        EXPECT_NE(problems[0].find("error: bots.json: turnDegreesPerSecond: "), std::string::npos) << problems[0];
    }
    Restore("bots.json");
}

}  // namespace
}  // namespace game::content
