// The shipped content as a whole: both scenes and every registered template build without
// a logged problem, and data files add registered components by name with their fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "content/Content.h"
#include "content/Maps.h"
#include "frontend/AudioManager.h"
#include "frontend/StoredKeys.h"
#include "mission/Manager.h"
#include "platform/app/Runtime.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/DataReader.h"
#include "platform/net/NetClient.h"
#include "platform/net/NetHub.h"
#include "platform/scene/Scene.h"

namespace game::content {
namespace {

// Keeps the captured entries at warning level or above, one per line as "level: text", so an empty
// result means there were none. It sees only what was captured, so StartCapture must run before
// the step under test.
std::string Problems(const sc::Log& log) {
    std::string out;
    for (const sc::LogEntry& e : log.captured())
        if (e.level >= sc::LogLevel::Warning) out += std::string(sc::ToString(e.level)) + ": " + e.text + "\n";
    return out;
}

TEST(ShippedContent, BothScenesAndEveryTemplateBuildWithoutALoggedProblem) {
    sc::Runtime rt;
    rt.log().SetSink(nullptr);
    // Capture starts before the configuration is read, so the one check at the end covers loading,
    // registration, both scenes and every template. Entries are still captured with the sink set
    // to null.
    rt.log().StartCapture();
    // The shipped configuration, as the game reads it.
    ASSERT_TRUE(rt.config().LoadFile(std::string(SC_DATA_DIR) + "/../config/net.json", rt.log()));
    sc::NetHub hub{sc::NetHubSettings::Accepting({})};
    InstallServices(rt, &hub);
    RegisterGame(rt);
    rt.LoadScene(0);
    rt.Run(5);
    ASSERT_EQ(rt.scene().name(), "MenuScene");
    Set(rt.prefs(), keys::Offline, 1);  // after the menu's start, which plays online
    rt.LoadScene(1);
    rt.Run(120);
    ASSERT_EQ(rt.scene().name(), "MissionScene");
    Manager* m = rt.scene().FindObjectOfType<Manager>();
    ASSERT_NE(m, nullptr);
    EXPECT_NE(m->player, nullptr) << "the local player joined the offline room";

    const std::vector<std::string> paths = rt.templates().paths();
    // An empty list would let the loop below pass without building anything.
    EXPECT_GE(paths.size(), 2u);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        EXPECT_NE(rt.scene().Instantiate(path, {0, 200, 0}), nullptr);
    }
    // Runs on after the last Instantiate, so problems the new objects log while running are
    // captured too, not just those from building them.
    rt.Run(5);
    // Comparing with an empty string, rather than counting, makes a failure print the offending
    // lines.
    EXPECT_EQ(Problems(rt.log()), "");
}

// Each test gets a fresh runtime with an empty scene and the shipped spawnables already
// registered. Register then adds one more spawnable from a temporary file and returns the paths
// that file contributed.
class DataComponents : public ::testing::Test {
protected:
    sc::Runtime rt;
    // The process id keeps test processes running side by side from overwriting each other's file.
    std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("sc-components-" + std::to_string(::getpid()) + ".json");

    void SetUp() override {
        rt.log().SetSink(nullptr);
        rt.RegisterScene(0, "Test", [](sc::Scene&) {});
        rt.LoadScene(0);
        RegisterSpawnables(rt);  // the shipped ones, and the component types
        // Started last, so Problems reports what the test's own data file causes and nothing from
        // the setup above.
        rt.log().StartCapture();
    }
    void TearDown() override { std::filesystem::remove(file); }

    // The text of `components` is pasted in as raw JSON, so it must be a complete array: "[]"
    // gives a spawnable named Hum of size 1, 1, 1 with no extra components. The name goes in
    // unescaped.
    std::vector<std::string> Register(const std::string& components, const std::string& name = "Hum") {
        // The stream is a temporary, destroyed at the end of this statement. That flushes and
        // closes the file before the next line reads it.
        std::ofstream(file) << R"({"spawnables": [{"name": ")" << name << R"(", "size": [1, 1, 1], "components": )"
                            << components << "}]}";
        return RegisterSpawnablesFrom(rt, file.string());
    }
};

TEST_F(DataComponents, AComponentNamedByADataFileIsAddedWithItsFields) {
    auto paths = Register(R"([{"type": "AudioSource", "fields": {"volume": 0.25, "loop": true, "maxDistance": 7}}])");
    EXPECT_EQ(Problems(rt.log()), "");
    ASSERT_EQ(paths, std::vector<std::string>{"Spawnables/Hum"});
    // The second round shows that building one instance does not use up the fields read from the
    // file.
    for (int i = 0; i < 2; ++i) {
        sc::GameObject* o = rt.scene().Instantiate("Spawnables/Hum", {});
        ASSERT_NE(o, nullptr);
        auto* source = o->GetComponent<sc::AudioSource>();
        ASSERT_NE(source, nullptr);
        // Exact comparison works because 0.25 and 7 have exact binary forms.
        EXPECT_EQ(source->volume, 0.25f);
        EXPECT_TRUE(source->loop);
        EXPECT_EQ(source->maxDistance, 7.0f);
    }
}

TEST_F(DataComponents, AnUnknownComponentOrFieldIsOneLineAndLeftOut) {
    // `line` is a piece of the expected message, and `hasSource` says whether the AudioSource
    // survives. An unknown or missing type loses the component, while a bad field or key loses
    // only itself.
    struct Case { const char* components; const char* line; bool hasSource; };
    const Case cases[] = {
        {R"([{"type": "Jukebox"}])",
         "components[0].type: no component type \"Jukebox\" is registered", false},
        {R"([{"type": "AudioSource", "fields": {"volumne": 0.5}}])",
         "components[0].fields.volumne: is not a field of AudioSource", true},
        {R"([{"type": "AudioSource", "fields": {"loop": "often"}}])",
         "components[0].fields.loop: is not a valid bool value", true},
        {R"([{"type": "AudioSource", "feilds": {}}])", "components[0].feilds: unknown field", true},
        {R"([{"fields": {}}])", "components[0].type: missing", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.components);
        // The capture restarts for each case, so the count of one below covers this case alone.
        rt.log().StartCapture();
        // The cases share one runtime, so each registers a path of its own, Hum1 to Hum5.
        const std::string name = "Hum" + std::to_string(++n);
        auto paths = Register(c.components, name);
        const std::string problems = Problems(rt.log());
        // Problems ends each entry with a newline, so counting newlines counts entries as long as
        // no message contains one.
        EXPECT_EQ(std::count(problems.begin(), problems.end(), '\n'), 1) << problems;
        EXPECT_NE(problems.find(std::string("sc-components-")), std::string::npos) << problems;
        EXPECT_NE(problems.find(c.line), std::string::npos) << problems;
        ASSERT_EQ(paths.size(), 1u) << "the spawnable stays, without what was wrong";
        sc::GameObject* o = rt.scene().Instantiate("Spawnables/" + name, {});
        ASSERT_NE(o, nullptr);
        auto* source = o->GetComponent<sc::AudioSource>();
        EXPECT_EQ(source != nullptr, c.hasSource);
        if (source) {
            // Both the misspelt field and the invalid value "often" must leave loop at false.
            EXPECT_FALSE(source->loop);
        }
    }
}

TEST_F(DataComponents, ADataStandInNeverReplacesATemplateBuiltByCode) {
    // The code template takes the path first. Register must then return no paths, and leaving the
    // data entry out is not logged as a warning or error.
    rt.templates().Register("Spawnables/Hum", [](sc::Scene& s) -> sc::GameObject& { return s.CreateObject("Real"); });
    EXPECT_TRUE(Register("[]").empty());
    EXPECT_EQ(rt.scene().Instantiate("Spawnables/Hum", {})->name, "Real");
    EXPECT_EQ(Problems(rt.log()), "");
}

TEST(SoundTable, ABadSoundIsOneLineAndTheGoodOnesStay) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("sc-sounds-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "sounds.json") << R"({"mixerGroup": "SFX", "sounds": [
        {"name": "Good", "clip": "Sounds/Good"},
        {"name": "NoClip"},
        {"name": "Loud", "clip": "Sounds/Loud", "volume": 3},
        {"name": "Typo", "clip": "Sounds/Typo", "pitchh": 2}]})";
    sc::Runtime rt;
    rt.log().SetSink(nullptr);
    rt.AddService<sc::Audio>(rt);
    // Must be set before BuildAudioManager, which finds sounds.json through this path.
    rt.config().Set("paths.data", dir.string());
    rt.log().StartCapture();
    BuildAudioManager(rt.scene());
    fs::remove_all(dir);
    // Checks exact text and order. A missing clip drops the whole sound, whereas a volume of 3,
    // outside 0 to 1, or an unknown field drops just that value.
    EXPECT_EQ(Problems(rt.log()),
              "error: sounds.json: sounds[1].clip: missing; sounds[1] skipped\n"
              "error: sounds.json: sounds[2].volume: must be a finite number in [0, 1]; ignored\n"
              "warning: sounds.json: sounds[3].pitchh: unknown field; ignored\n");
    auto* m = rt.scene().FindObjectOfType<AudioManager>();
    ASSERT_NE(m, nullptr);
    std::vector<std::string> names;
    for (const Sound& snd : m->sounds) names.push_back(snd.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Good", "Loud", "Typo"}));
    // With NoClip skipped, Loud moves from position 2 in the file to position 1 here. Its rejected
    // volume leaves the default of a fresh Sound.
    EXPECT_EQ(m->sounds[1].volume, Sound{}.volume);
}

}  // namespace
}  // namespace game::content
