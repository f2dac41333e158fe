#pragma once
// What the desktop and the web entry points share before the first scene: reading the
// configuration files.
#include <string>
#include <vector>

namespace sc {
class Runtime;
}

namespace strikecell {

/// Every *.json of the first folder of `dirs` that exists, in name order, then `extra`
/// (when not empty). False when `extra` cannot be read (already logged): the game then
/// does not start on a configuration other than the one asked for.
bool LoadConfigFiles(sc::Runtime& runtime, const std::vector<std::string>& dirs, const std::string& extra);

}  // namespace strikecell
