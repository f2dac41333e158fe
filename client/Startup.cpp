/*
 * Layers JSON settings into the runtime's configuration: the files of one folder first, then the
 * extra file. A folder file that fails to load is passed over, while the extra file alone decides
 * the result.
 */
#include "client/Startup.h"

#include <algorithm>
#include <filesystem>

#include "platform/app/Runtime.h"
#include "platform/core/Config.h"

namespace strikecell {

bool LoadConfigFiles(sc::Runtime& rt, const std::vector<std::string>& dirs, const std::string& extra) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const std::string& dir : dirs) {
        if (!fs::is_directory(dir, ec)) continue;
        std::vector<fs::path> files;
        for (auto& e : fs::directory_iterator(dir, ec))
            if (e.path().extension() == ".json") files.push_back(e.path());
        // Directory iteration has no fixed order; sorting makes the merge order repeatable.
        std::sort(files.begin(), files.end());
        for (auto& f : files) {
            sc::Config part;
            if (part.LoadFile(f.string(), rt.log())) rt.config().Merge(part.GetJson(""), rt.log());
        }
        // The first folder that exists ends the search, even when it holds no JSON file.
        break;
    }
    if (extra.empty()) return true;
    sc::Config part;
    return part.LoadFile(extra, rt.log()) && rt.config().Merge(part.GetJson(""), rt.log());
}

}  // namespace strikecell
