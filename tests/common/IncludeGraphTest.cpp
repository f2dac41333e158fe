// The game folders reach one another without a cycle, and common/ (the vocabulary every
// subsystem shares) reaches none of them: a new include that closes a loop fails here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::set<std::string> kGameFolders = {"common", "mission", "player", "weapons", "gadgets", "enemies",
                                             "frontend", "ads",    "scenery"};

// folder -> folder -> one file that makes the edge (for the message)
std::map<std::string, std::map<std::string, std::string>> FolderIncludes() {
    const fs::path root = fs::path(SC_DATA_DIR).parent_path();
    std::map<std::string, std::map<std::string, std::string>> edges;
    for (const std::string& folder : kGameFolders) {
        if (!fs::exists(root / folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".h" && ext != ".cpp") continue;
            std::ifstream in(entry.path());
            std::string line;
            while (std::getline(in, line)) {
                const std::string_view prefix = "#include \"";
                if (line.rfind(prefix, 0) != 0) continue;
                const size_t slash = line.find('/', prefix.size());
                if (slash == std::string::npos) continue;
                const std::string to = line.substr(prefix.size(), slash - prefix.size());
                if (to != folder && kGameFolders.count(to))
                    edges[folder].emplace(to, fs::relative(entry.path(), root).string());
            }
        }
    }
    return edges;
}

TEST(IncludeGraph, GameFoldersFormNoCycleAndCommonIncludesNoSubsystem) {
    const auto edges = FolderIncludes();
    ASSERT_FALSE(edges.empty()) << "no game sources found under " << SC_DATA_DIR << "/..";
    if (auto it = edges.find("common"); it != edges.end())
        for (const auto& [to, file] : it->second) ADD_FAILURE() << file << " includes " << to << "/";

    // Depth-first search; a folder met again on the current path closes a cycle.
    std::map<std::string, int> state;  // 0 unseen, 1 on the path, 2 done
    std::vector<std::string> path;
    std::function<void(const std::string&)> visit = [&](const std::string& f) {
        state[f] = 1;
        path.push_back(f);
        if (auto it = edges.find(f); it != edges.end()) {
            for (const auto& [to, file] : it->second) {
                if (state[to] == 1) {
                    std::string loop;
                    for (const auto& p : path) loop += p + " -> ";
                    ADD_FAILURE() << "include cycle: " << loop << to << " (" << file << ")";
                } else if (state[to] == 0) {
                    visit(to);
                }
            }
        }
        path.pop_back();
        state[f] = 2;
    };
    for (const std::string& f : kGameFolders)
        if (state[f] == 0) visit(f);
}

}  // namespace
