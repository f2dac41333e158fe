#pragma once
// Shaders and materials as state: a shader declares the properties it reads; a material
// holds a shader, a main colour and named property values. The client compiles the real
// programs by shader name.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/Math.h"

namespace sc {

struct Shader {
    std::string name{};
    /// The property names the shader reads ("_Threshold", "_Color", ...).
    std::vector<std::string> properties{};
    bool HasProperty(std::string_view p) const;
};

class Material {
public:
    Material() = default;
    explicit Material(std::string name, Color color = Color::white()) : name(std::move(name)), color(color) {}
    /// A fresh material of `shader`, named after it.
    explicit Material(std::shared_ptr<const Shader> shader);

    std::string name;
    std::shared_ptr<const Shader> shader;
    /// The main colour (tint of meshes, the sky's colour).
    Color color = Color::white();

    /// Whether the shader declares `property` (false without a shader).
    bool HasProperty(std::string_view property) const;

    using Property = std::variant<float, Color, Vec3>;
    void SetFloat(std::string_view property, float v) { Set(property, v); }
    void SetColor(std::string_view property, Color c) { Set(property, c); }
    void SetVector(std::string_view property, Vec3 v) { Set(property, v); }
    /// The value stored under `property`, or `fallback` when none of that kind is.
    float GetFloat(std::string_view property, float fallback = 0) const;
    Color GetColor(std::string_view property, Color fallback = Color::black()) const;
    Vec3 GetVector(std::string_view property, Vec3 fallback = Vec3::zero()) const;
    const std::map<std::string, Property, std::less<>>& properties() const { return props_; }

private:
    void Set(std::string_view property, Property v);
    std::map<std::string, Property, std::less<>> props_;
};

}  // namespace sc
