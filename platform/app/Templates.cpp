/*
 * Keeps two name-keyed registries, component types and template builders, that differ on repeats:
 * a component type's first registration stays, while a later template replaces the earlier one
 * unless it is data meeting code.
 */
#include "platform/app/Templates.h"

#include "platform/core/Log.h"
#include "platform/scene/TypeInfo.h"

namespace sc {

void ComponentTypes::Register(const TypeInfo& type, Adder add) {
    auto it = types_.find(type.name());
    if (it != types_.end()) {
        // Types are compared by address, so each type must hand out one TypeInfo object that
        // outlives this registry.
        if (it->second.type == &type) return;  // the same type again: nothing changes
        log_.Warning("component type \"" + type.name() + "\" is registered twice; the first stays");
        return;
    }
    types_.emplace(type.name(), Entry{&type, std::move(add)});
}

const TypeInfo* ComponentTypes::Find(std::string_view name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : it->second.type;
}

Component* ComponentTypes::Add(GameObject& o, std::string_view name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : &it->second.add(o);
}

std::vector<std::string> ComponentTypes::names() const {
    std::vector<std::string> out;
    for (auto& [n, _] : types_) out.push_back(n);
    return out;
}

bool Templates::Register(std::string path, Builder build, TemplateOrigin origin) {
    auto it = builders_.find(path);
    if (it != builders_.end()) {
        const bool wasData = it->second.origin == TemplateOrigin::Data;
        if (origin == TemplateOrigin::Data && !wasData) {
            log_.Info("template \"" + path + "\": a data stand-in does not replace the built template; left out");
            return false;
        }
        if (origin == TemplateOrigin::Code && wasData)
            log_.Info("template \"" + path + "\": the built template replaces its data stand-in");
        else
            log_.Warning("template \"" + path + "\" is registered twice; the later one replaces the earlier");
    }
    // The path is moved only here because the messages above still need it. An existing entry is
    // assigned in place, so a Builder pointer obtained earlier from Find stays valid and then
    // refers to the new builder.
    builders_[std::move(path)] = Entry{std::move(build), origin};
    return true;
}

}  // namespace sc
