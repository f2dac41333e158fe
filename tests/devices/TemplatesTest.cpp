// A broken data/devices.json: a clear error line; an entry missing a part it needs is left
// out, a bad value keeps its default, and the rest is built.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "content/Content.h"
#include "platform/app/Runtime.h"
#include "platform/core/Config.h"
#include "platform/core/Log.h"

namespace game::test {
namespace {

// Writes each case's text as devices.json in a temporary directory, points a new runtime's data
// path there and registers the device templates from it. The captured log must then hold an error
// with the expected words, and the template registry must hold just the devices the case allows.
TEST(DeviceTemplates, ABrokenEntryIsReportedAndLeftOutWhileTheOtherIsStillRegistered) {
    struct Case {
        const char* what;
        const char* text;
        const char* logged;  // in an error line
        bool drone, minicam;
    };
    const Case cases[] = {
        {"a drone without its upper sensor",
         R"({"drone": {"sensors": {"wall": {"size": [0.2, 0.1, 0.1], "tag": "Wall"}}}, "minicam": {}})",
         "wallforward", false, true},
        {"a mini-camera of negative mass keeps the default mass",
         R"({"drone": {"sensors": {"wall": {"size": [0.2, 0.1, 0.1]}, "wallforward": {"size": [0.2, 0.1, 0.1]}}},
             "minicam": {"fields": {"Rigidbody": {"mass": -1}}}})",
         "mass", true, true},
        {"not JSON", "{drone", "devices.json", false, false},
    };
    // The process id keeps test processes running at the same time out of each other's files.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("sc-devices-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The unnamed stream replaces the previous case's text and closes at the end of this
        // statement, so the file is complete before it is loaded.
        std::ofstream(dir / "devices.json") << c.text;
        sc::Runtime rt;
        rt.log().SetSink(nullptr);
        rt.config().Set("paths.data", dir.string());
        // Capture has to begin before registration, which is when the errors are logged.
        rt.log().StartCapture();
        content::RegisterDeviceTemplates(rt);
        EXPECT_TRUE(rt.log().Contains(c.logged, sc::LogLevel::Error));
        EXPECT_EQ(rt.templates().Has("Gadgets/Drone"), c.drone);
        EXPECT_EQ(rt.templates().Has("Gadgets/Minicam"), c.minicam);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace game::test
