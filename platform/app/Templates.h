#pragma once
// Templates registered by resource path ("Spawnables/Mine", "Gadgets/Grenade"). A
// template is code that builds an object tree into a scene; Scene::Instantiate places and
// awakens it.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sc {

class GameObject;
class Scene;

class Templates {
public:
    using Builder = std::function<GameObject&(Scene&)>;
    /// Registers or replaces the template at `path`.
    void Register(std::string path, Builder build) { builders_[std::move(path)] = std::move(build); }
    bool Has(std::string_view path) const { return builders_.find(path) != builders_.end(); }
    const Builder* Find(std::string_view path) const {
        auto it = builders_.find(path);
        return it == builders_.end() ? nullptr : &it->second;
    }
    std::vector<std::string> paths() const {
        std::vector<std::string> out;
        for (auto& [p, _] : builders_) out.push_back(p);
        return out;
    }

private:
    std::map<std::string, Builder, std::less<>> builders_;
};

}  // namespace sc
