/*
 * Stores material values by property name and reads them back by type. Neither the setters nor the
 * getters consult the shader, so a value can sit under a name the shader does not declare.
 */
#include "platform/render/Material.h"

#include <algorithm>

namespace sc {

bool Shader::HasProperty(std::string_view p) const {
    return std::find(properties.begin(), properties.end(), p) != properties.end();
}

Material::Material(std::shared_ptr<const Shader> s) : shader(std::move(s)) {
    if (shader) name = shader->name;
}

bool Material::HasProperty(std::string_view property) const { return shader && shader->HasProperty(property); }

// Writing replaces the kind along with the value: after SetColor and then SetFloat on one name,
// GetColor returns its fallback.
void Material::Set(std::string_view property, Property v) {
    auto it = props_.find(property);
    // The lookup compares the view directly through std::less<>; a std::string key is built just
    // for a new name.
    if (it == props_.end())
        props_.emplace(std::string(property), v);
    else
        it->second = v;
}

namespace {
template <class T>
T Get(const std::map<std::string, Material::Property, std::less<>>& props, std::string_view p, T fallback) {
    auto it = props.find(p);
    if (it == props.end()) return fallback;
    if (auto* v = std::get_if<T>(&it->second)) return *v;
    return fallback;
}
}  // namespace

float Material::GetFloat(std::string_view p, float fallback) const { return Get(props_, p, fallback); }
Color Material::GetColor(std::string_view p, Color fallback) const { return Get(props_, p, fallback); }
Vec3 Material::GetVector(std::string_view p, Vec3 fallback) const { return Get(props_, p, fallback); }

}  // namespace sc
