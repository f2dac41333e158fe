#pragma once
// Templates registered by resource path ("Spawnables/Mine", "Gadgets/Grenade"), and the
// component types a data file may add to a template by name. A template is code that
// builds an object tree into a scene; Scene::Instantiate places and awakens it. Both
// registries belong to one device (Runtime::templates()).
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sc {

class Component;
class GameObject;
class Log;
class Scene;
class TypeInfo;

/// Component types by their type name ("Rigidbody", "DetectObstruction").
class ComponentTypes {
public:
    using Adder = std::function<Component&(GameObject&)>;

    /// Registers T under its type name; registering a name again is logged and ignored.
    template <class T> void Register();
    /// The type registered as `name`, or null.
    const TypeInfo* Find(std::string_view name) const;
    /// Adds a component of the type registered as `name` to `o`; null when none is.
    Component* Add(GameObject& o, std::string_view name) const;
    std::vector<std::string> names() const;

    explicit ComponentTypes(Log& log) : log_(log) {}

private:
    struct Entry { const TypeInfo* type; Adder add; };
    void Register(const TypeInfo& type, Adder add);

    Log& log_;
    std::map<std::string, Entry, std::less<>> types_;
};

/// Where a template comes from: code that builds it, or a data file that stands in for
/// one until code does.
enum class TemplateOrigin { Code, Data };

class Templates {
public:
    using Builder = std::function<GameObject&(Scene&)>;

    explicit Templates(Log& log) : log_(log), components_(log) {}

    /// Registers the template at `path`. A second registration of a path is logged: a code
    /// template replaces a data stand-in (info), a data stand-in never replaces a code
    /// template (info, left out), anything else replaces with a warning. False when left out.
    bool Register(std::string path, Builder build, TemplateOrigin origin = TemplateOrigin::Code);
    bool Has(std::string_view path) const { return builders_.find(path) != builders_.end(); }
    const Builder* Find(std::string_view path) const {
        auto it = builders_.find(path);
        return it == builders_.end() ? nullptr : &it->second.build;
    }
    /// Where the template at `path` came from; Code when there is none.
    TemplateOrigin OriginOf(std::string_view path) const {
        auto it = builders_.find(path);
        return it == builders_.end() ? TemplateOrigin::Code : it->second.origin;
    }
    std::vector<std::string> paths() const {
        std::vector<std::string> out;
        for (auto& [p, _] : builders_) out.push_back(p);
        return out;
    }

    ComponentTypes& components() { return components_; }
    const ComponentTypes& components() const { return components_; }

private:
    struct Entry { Builder build; TemplateOrigin origin; };

    Log& log_;
    std::map<std::string, Entry, std::less<>> builders_;
    ComponentTypes components_;
};

}  // namespace sc

#include "platform/scene/Component.h"

template <class T> void sc::ComponentTypes::Register() {
    Register(T::StaticType(), [](GameObject& o) -> Component& { return o.AddComponent<T>(); });
}
