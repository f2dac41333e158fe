// The online end-to-end run needs two programs and a paced client; its scripts are checked
// here on every build, so that a typo fails at once rather than when the run is possible.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/app/Runtime.h"
#include "platform/script/Script.h"

namespace game::testing {
namespace {

TEST(OnlineScripts, EveryScriptOfTheOnlineRunIsWellFormed) {
    for (const char* name : {"host.txt", "guest.txt", "other.txt"}) {
        const std::filesystem::path path = std::filesystem::path(SC_CONNECTION_E2E_DIR) / name;
        std::ifstream in(path);
        ASSERT_TRUE(in) << path;
        std::stringstream text;
        text << in.rdbuf();
        sc::Runtime rt;
        std::string error;
        EXPECT_TRUE(sc::CheckScript(rt, text.str(), name, &error)) << error;
    }
}

}  // namespace
}  // namespace game::testing
