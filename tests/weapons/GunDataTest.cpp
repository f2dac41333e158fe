// The shipped guns' file against the gun's ranges: a copy of data/guns.json with one value
// out of range loads with one line naming the file, the path and the allowed range, and the
// gun built from it keeps the gun's own default there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "content/Content.h"
#include "content/GunRecords.h"
#include "content/WeaponTemplates.h"
#include "platform/app/Runtime.h"
#include "platform/scene/Scene.h"
#include "weapons/GunScript.h"
#include "weapons/WeaponManager.h"

namespace game {
namespace {

namespace fs = std::filesystem;

std::string ShippedGuns() {
    sc::Runtime rt;
    std::ifstream in(content::DataDir(rt) + "/guns.json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// `text` with the value of the `nth` (0-based) occurrence of `"key": ` replaced by `value`.
std::string WithValue(std::string text, const std::string& key, int nth, const std::string& value) {
    const std::string quoted = "\"" + key + "\": ";
    size_t at = text.find(quoted);
    for (int i = 0; i < nth && at != std::string::npos; ++i) at = text.find(quoted, at + 1);
    if (at == std::string::npos) return {};
    const size_t from = at + quoted.size();
    const size_t to = text.find_first_of(",}", from);
    return text.replace(from, to - from, value);
}

TEST(GunData, AnOutOfRangeGunValueIsOneLineAndTheGunKeepsItsDefault) {
    struct Case {
        const char* key;
        int nth;  // which gun's value (only rifles list the sights)
        const char* value;
        const char* path;
        const char* range;
        float GunScript::*field;
    };
    const Case cases[] = {
        {"GunDamage", 0, "-25", "guns[0].fields.GunScript.GunDamage", "in [0, 10000]", &GunScript::GunDamage},
        {"MagazineSize", 0, "-3", "guns[0].fields.GunScript.MagazineSize", "in [1, 999]", &GunScript::MagazineSize},
        {"HeadshotMultiplier", 2, "500", "guns[2].fields.GunScript.HeadshotMultiplier", "in [0, 100]",
         &GunScript::HeadshotMultiplier},
        {"ACOG_FOV", 0, "0", ".fields.GunScript.ACOG_FOV", "in [1, 179]", &GunScript::ACOG_FOV},
    };
    const std::string shipped = ShippedGuns();
    ASSERT_FALSE(shipped.empty());
    const GunScript defaults;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const std::string bad = WithValue(shipped, c.key, c.nth, c.value);
        ASSERT_FALSE(bad.empty());
        const fs::path dir = fs::temp_directory_path() / ("sc-gundata-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        std::ofstream(dir / "guns.json") << bad;

        sc::Runtime rt;
        rt.log().SetSink(nullptr);
        rt.config().Set("paths.data", dir.string());
        rt.RegisterScene(0, "Test", [](sc::Scene&) {});
        rt.LoadScene(0);
        rt.log().StartCapture();
        sc::GameObject& holder = rt.scene().CreateObject("WeaponHolder");
        content::BuildGuns(rt.scene(), holder);
        fs::remove_all(dir);

        std::vector<std::string> lines;
        for (const sc::LogEntry& e : rt.log().captured())
            if (e.level >= sc::LogLevel::Warning) lines.push_back(e.text);
        ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
        EXPECT_NE(lines[0].find("guns.json"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.path), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.range), std::string::npos) << lines[0];

        // The refused value belongs to the gun whose path the line names.
        const size_t open = lines[0].find("guns[") + 5;
        const size_t index = std::stoul(lines[0].substr(open));
        auto* manager = holder.GetComponentInChildren<WeaponManager>(true);
        ASSERT_NE(manager, nullptr);
        ASSERT_LT(index, manager->Weapons.size());
        const GunScript* gun = manager->Weapons[index]->GetComponent<GunScript>();
        ASSERT_NE(gun, nullptr);
        EXPECT_FLOAT_EQ(gun->*c.field, defaults.*c.field);
    }
}

}  // namespace
}  // namespace game
