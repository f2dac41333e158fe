/*
 * Runs CheckScript on each .txt file directly inside SC_E2E_SCRIPTS, without descending into
 * subdirectories.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/app/Runtime.h"
#include "platform/script/Script.h"

namespace sc {
namespace {

TEST(EndToEndScripts, EveryScriptIsWellFormed) {
    namespace fs = std::filesystem;
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(SC_E2E_SCRIPTS)) {
        if (entry.path().extension() != ".txt") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        // Constructed per file, so scripts don't share a Runtime object.
        Runtime rt;
        std::string error;
        // EXPECT rather than ASSERT, so one bad script doesn't stop the rest being checked.
        EXPECT_TRUE(CheckScript(rt, text.str(), entry.path().filename().string(), &error)) << error;
        ++checked;
    }
    // Without this, a directory holding no .txt files would pass.
    EXPECT_GT(checked, 0) << "no scripts in " << SC_E2E_SCRIPTS;
}

}  // namespace
}  // namespace sc
