// The source folders are layered: a folder includes only folders below it in kLayers, and
// the two programs (client/, server/) stand above every layer and are included by none. A
// new include that reaches up (a cycle in the making) fails here, naming the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Top to bottom. content builds the scenes out of everything; platform is the runtime and
// knows no game; common is the vocabulary the subsystems meet through.
const std::vector<std::string> kLayers = {"content",  "mission", "bots",     "player",  "gadgets", "weapons",
                                          "ads",      "enemies", "frontend", "scenery", "common",  "platform"};
const std::vector<std::string> kPrograms = {"client", "server"};

int LayerOf(std::string_view folder) {
    const auto it = std::find(kLayers.begin(), kLayers.end(), folder);
    return it == kLayers.end() ? -1 : static_cast<int>(it - kLayers.begin());
}
bool IsProgram(std::string_view folder) {
    return std::find(kPrograms.begin(), kPrograms.end(), folder) != kPrograms.end();
}

// The top folder a line includes from ("player" for `  #  include "player/Player.h"`), or
// nothing for a line that is no quoted include of a folder.
std::optional<std::string> IncludedFolder(std::string_view line) {
    size_t i = 0;
    auto skipSpace = [&] {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    };
    skipSpace();
    if (i >= line.size() || line[i] != '#') return std::nullopt;
    ++i;
    skipSpace();
    if (line.substr(i, 7) != "include") return std::nullopt;
    i += 7;
    skipSpace();
    if (i >= line.size() || line[i] != '"') return std::nullopt;
    const size_t start = i + 1;
    const size_t slash = line.find('/', start);
    const size_t close = line.find('"', start);
    if (slash == std::string_view::npos || close == std::string_view::npos || slash > close) return std::nullopt;
    return std::string(line.substr(start, slash - start));
}

// Why `from` may not include `to`, or nothing when it may.
std::optional<std::string> Refusal(const std::string& from, const std::string& to) {
    if (from == to) return std::nullopt;
    if (IsProgram(to)) return to + "/ is a program: nothing includes it";
    if (IsProgram(from)) return std::nullopt;
    const int a = LayerOf(from), b = LayerOf(to);
    if (a < 0 || b < 0) return std::nullopt;  // third-party or generated headers
    if (b <= a) return to + "/ is not below " + from + "/";
    return std::nullopt;
}

struct Include {
    std::string file;  // relative to the source root
    std::string line;
};

// Every quoted include of every source under the layered folders and the programs.
std::vector<Include> SourceIncludes(const fs::path& root) {
    std::vector<Include> out;
    std::vector<std::string> folders = kLayers;
    folders.insert(folders.end(), kPrograms.begin(), kPrograms.end());
    for (const std::string& folder : folders) {
        if (!fs::exists(root / folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".h" && ext != ".cpp") continue;
            std::ifstream in(entry.path());
            std::string line;
            while (std::getline(in, line))
                if (IncludedFolder(line)) out.push_back({fs::relative(entry.path(), root).string(), line});
        }
    }
    return out;
}

std::vector<std::string> Violations(const std::vector<Include>& includes) {
    std::vector<std::string> out;
    for (const Include& inc : includes) {
        const std::optional<std::string> to = IncludedFolder(inc.line);
        if (!to) continue;
        if (auto why = Refusal(inc.file.substr(0, inc.file.find('/')), *to))
            out.push_back(inc.file + ": " + inc.line + ": " + *why);
    }
    return out;
}

TEST(IncludeGraph, EveryFolderIncludesOnlyFoldersBelowIt) {
    const fs::path root = fs::path(SC_DATA_DIR).parent_path();
    const std::vector<Include> includes = SourceIncludes(root);
    ASSERT_GT(includes.size(), 100u) << "no sources found under " << root;
    for (const std::string& v : Violations(includes)) ADD_FAILURE() << v;
}

TEST(IncludeGraph, EachUpwardIncludeIsCaught) {
    struct Case {
        Include include;
        bool refused;
    };
    const Case cases[] = {
        {{"player/Player.cpp", R"(#include "content/MissionScene.h")"}, true},
        {{"platform/core/Log.cpp", R"(#include "player/Player.h")"}, true},
        {{"common/Layers.h", R"(#include "content/Builders.h")"}, true},
        {{"player/Player.cpp", R"(    #include "mission/Manager.h")"}, true},
        {{"player/Player.cpp", "#\tinclude \"mission/Manager.h\""}, true},
        {{"weapons/GunScript.cpp", R"(#include "player/Player.h")"}, true},
        {{"frontend/SoundManager.cpp", R"(#include "enemies/SoundCamshakeRadius.h")"}, true},
        {{"mission/Manager.cpp", R"(#include "client/Client.h")"}, true},
        {{"common/Send.h", R"(#include "common/Ref.h")"}, false},
        {{"content/MissionScene.cpp", R"(#include "player/Player.h")"}, false},
        {{"gadgets/Mine.cpp", R"(#include "enemies/RemoteCaller.h")"}, false},
        {{"client/Client.cpp", R"(#include "content/MenuScene.h")"}, false},
        {{"player/Player.cpp", R"(#include <nlohmann/json.hpp>)"}, false},
        {{"player/Player.cpp", R"(// #include "mission/Manager.h")"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.include.file + ": " + c.include.line);
        EXPECT_EQ(Violations({c.include}).size(), c.refused ? 1u : 0u);
    }
}

}  // namespace
