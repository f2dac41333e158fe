#pragma once
// The template toolkit: builders shared by every template and scene (objects, named
// points, sensors, rigs, renderers, solid boxes), the values a template reads once from its
// data file, and components added by type name with their fields.
//
// A template's data file may carry these sections, each read by one function below:
//
//   "points":    {"Muzzle": [0, 0, 0.5]}
//   "sensors":   {"DetectGround": {"center": [..], "size": [..], "tag": "Wall", "tag2": "",
//                                  "checkPV": false}}
//   "animators": {"LeanCamera": {<state machine, as AnimatorController reads it>}}
//   "fields":    {"Player": {"speed": 4}}                       per component type
//   "components": [{"type": "SphereCollider", "fields": {"radius": 2}}]   added by name
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/Sensors.h"
#include "platform/app/Runtime.h"
#include "platform/core/Math.h"
#include "platform/core/Range.h"
#include "platform/render/Renderer.h"
#include "platform/scene/TypeInfo.h"

namespace sc {
class Animator;
class AnimatorController;
class ComponentTypes;
class DataReader;
class GameObject;
class Log;
class Runtime;
class Scene;
class Transform;
}  // namespace sc

namespace game {
class DetectObstruction;
}

namespace game::content {

/// What a template reads from its data file, once, checked; built into any number of
/// instances.
struct TemplateData {
    std::map<std::string, sc::Vec3> points;
    std::map<std::string, SensorShape> sensors;
    std::map<std::string, std::shared_ptr<const sc::AnimatorController>> animators;
    /// Field values per component type name.
    std::map<std::string, sc::FieldValues> fields;
};

/// "points": named positions [x, y, z].
void ReadPoints(sc::DataReader& doc, TemplateData& out);
/// "sensors": named SensorShapes; a size not positive on every axis leaves the entry out.
void ReadSensors(sc::DataReader& doc, TemplateData& out);
/// "animators": named state machines.
void ReadAnimators(sc::DataReader& doc, TemplateData& out);
/// "fields": values per component type. `typeOf` names the types the template may
/// configure (null: not one of them); `limit` adds bounds the template needs beyond the
/// field's own.
void ReadFields(sc::DataReader& doc, TemplateData& out,
                const std::function<const sc::TypeInfo*(const std::string&)>& typeOf,
                const std::function<std::optional<sc::Range>(const std::string& type, const sc::FieldInfo&)>& limit = {});

/// A component added by type name, with its field values.
struct ComponentDef {
    const sc::TypeInfo* type = nullptr;
    sc::FieldValues fields;
};
/// "components": a list of {"type": name, "fields": {...}} over the types registered on
/// the device. An unknown type name or field is one error line and left out.
std::vector<ComponentDef> ReadComponents(sc::DataReader& doc, const sc::ComponentTypes& types);
/// Adds each component to `o` and sets its fields.
void AddComponents(sc::GameObject& o, const std::vector<ComponentDef>& defs, const sc::ComponentTypes& types,
                   sc::Log& log);
/// Registers the component types data files may add by name on this device.
void RegisterComponentTypes(sc::Runtime& runtime);

/// Builds a template's objects from its data.
class TemplateBuilder {
public:
    TemplateBuilder(sc::Scene& scene, const TemplateData& data) : scene_(scene), data_(data) {}

    /// An empty object under `parent` at local `at`, on the parent's layer.
    sc::GameObject& Object(const std::string& name, sc::GameObject& parent, sc::Vec3 at = {});
    /// An object at the data's point `name` (the parent's origin when it has none).
    sc::GameObject& Point(const std::string& name, sc::GameObject& parent);
    /// A trigger sensor shaped by the data's sensor `name` (a small default when none).
    DetectObstruction& Sensor(const std::string& name, sc::GameObject& parent);
    /// An Animator on `on` running the data's state machine `name` (none when absent).
    sc::Animator& Rig(const std::string& name, sc::GameObject& on);
    /// Sets the data's field values for T's type on `c`.
    template <class T> T& Configure(T& c) {
        auto it = data_.fields.find(T::StaticType().name());
        if (it != data_.fields.end()) it->second.ApplyTo(c, Log());
        return c;
    }

private:
    sc::Log& Log();
    sc::Scene& scene_;
    const TemplateData& data_;
};

/// A drawn primitive on `o`.
sc::MeshRenderer& Shape(sc::GameObject& o, sc::PrimitiveType primitive, sc::Color color);
/// A solid box: a unit cube scaled to `size` with a box collider and a drawn cube.
sc::GameObject& SolidBox(sc::Scene& scene, sc::Transform* parent, const std::string& name, sc::Vec3 center,
                         sc::Vec3 size, sc::Vec3 rotation, int layer, const std::string& tag, sc::Color color);

/// One template per definition, at `prefix` + its name, each built from its own copy.
template <class Def>
void RegisterEach(sc::Runtime& rt, std::string_view prefix, std::vector<Def> defs,
                  sc::GameObject& (*build)(sc::Scene&, const Def&)) {
    for (Def& d : defs) {
        auto shared = std::make_shared<const Def>(std::move(d));
        rt.templates().Register(std::string(prefix) + shared->name,
                                [shared, build](sc::Scene& s) -> sc::GameObject& { return build(s, *shared); });
    }
}

}  // namespace game::content
