/*
 * Turns the sections of a template's data file into checked values once, then builds any number of
 * objects from them. The Read functions fill a TemplateData, or a list of ComponentDefs, and leave
 * out entries they cannot use. TemplateBuilder looks names up in that data and falls back to a
 * default when one is missing, so a bad entry costs its own setting and not the whole template.
 * Components named in data go through the runtime's type registry, which has to be filled before
 * such a list is read.
 */
#include "content/Builders.h"

#include "common/DetectObstruction.h"
#include "enemies/GuardFootsteps.h"
#include "enemies/SoundCamshakeRadius.h"
#include "frontend/SoundManager.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/app/Runtime.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/DataReader.h"
#include "platform/input/KeyCode.h"
#include "platform/net/NetTransformSync.h"
#include "platform/net/NetView.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/LineRenderer.h"
#include "platform/scene/Scene.h"

namespace game::content {

namespace {
// Bounds point coordinates, sensor centres and sensor sizes alike, on either side of zero for the
// first two.
constexpr double kMaxLocal = 1000;  // metres from a template's root
}

void ReadPoints(sc::DataReader& doc, TemplateData& out) {
    for (auto& [name, v] : doc.Members("points")) {
        sc::Vec3 p;
        // A value that Get turns down is not stored, so Point later puts that object at its
        // parent's origin.
        if (v.Get(p, {-kMaxLocal, kMaxLocal})) out.points[name] = p;
    }
}

void ReadSensors(sc::DataReader& doc, TemplateData& out) {
    for (auto& [name, e] : doc.Members("sensors")) {
        if (!e.ExpectObject()) continue;
        SensorShape s;
        e.Read("center", s.center, sc::Optional, {-kMaxLocal, kMaxLocal});
        // Zero is outside the range, so a flat box such as [2, 0, 2] is refused.
        e.Read("size", s.size, sc::Optional, sc::Range{0, kMaxLocal, true});
        e.Read("tag", s.tag, sc::Optional, true);
        e.Read("tag2", s.tag2, sc::Optional, true);
        e.Read("checkPV", s.checkPV);
        e.Read("detectObjectsUpdate", s.detectObjectsUpdate);
        // Once a read has marked the entry skipped, nothing of it is kept, and Sensor builds the
        // default SensorShape for that name instead.
        if (!e.skipped()) out.sensors[name] = s;
    }
}

void ReadAnimators(sc::DataReader& doc, TemplateData& out) {
    for (auto& [name, c] : doc.Members("animators")) {
        auto controller = sc::AnimatorController::FromData(c);
        // A state machine that fails to load leaves no entry, so Rig never hands an Animator a
        // null controller from here.
        if (controller) out.animators[name] = std::move(controller);
    }
}

void ReadFields(sc::DataReader& doc, TemplateData& out,
                const std::function<const sc::TypeInfo*(const std::string&)>& typeOf,
                const std::function<std::optional<sc::Range>(const std::string&, const sc::FieldInfo&)>& limit) {
    for (auto& [typeName, list] : doc.Members("fields")) {
        const sc::TypeInfo* type = typeOf(typeName);
        if (!type) {
            list.Error("is not a configurable part of this template; ignored");
            list.Skip();
            continue;
        }
        if (!list.ExpectObject()) continue;
        const std::string t = typeName;
        // The limit callback is optional, and calling an empty std::function throws, so it is
        // tested first; no value means no bound beyond the field's own.
        sc::FieldValues values = sc::ReadFieldValues(list, *type, [&](const sc::FieldInfo& f) {
            return limit ? limit(t, f) : std::optional<sc::Range>{};
        });
        // Fields behind accessors are checked when set; key codes are known here, so a bad
        // one is reported once, when the file is read, not on every instance.
        std::erase_if(values.entries, [&](const sc::FieldValues::Entry& e) {
            // Returning false keeps the entry: only key fields without their own parser are tested
            // here.
            if (e.field->parses || (e.field->type != "KeyCode" && e.field->type != "key")) return false;
            if (sc::ParseKeyCode(e.text)) return false;
            doc.log().Error(e.where + ": is not a valid " + e.field->type + " value; the default is kept");
            return true;
        });
        out.fields[typeName] = std::move(values);
    }
}

std::vector<ComponentDef> ReadComponents(sc::DataReader& doc, const sc::ComponentTypes& types) {
    std::vector<ComponentDef> out;
    for (sc::DataReader& e : doc.List("components")) {
        if (!e.ExpectObject()) continue;
        std::string name;
        // Without a type name there is nothing to look up, so the entry is dropped and the loop
        // goes on with the next.
        if (!e.Read("type", name, sc::Required)) continue;
        const sc::TypeInfo* type = types.Find(name);
        if (!type) {
            e.Error("type", "no component type \"" + name + "\" is registered; the component is left out");
            e.Skip();
            continue;
        }
        // The definition holds a pointer to the registered type, so the type must outlive the
        // list. With no usable "fields" object the component is still added, with its defaults.
        ComponentDef def{type, {}};
        sc::DataReader fields = e.Object("fields");
        if (fields.ok()) def.fields = sc::ReadFieldValues(fields, *type);
        out.push_back(std::move(def));
    }
    return out;
}

void AddComponents(sc::GameObject& o, const std::vector<ComponentDef>& defs, const sc::ComponentTypes& types,
                   sc::Log& log) {
    // Components are added in list order, and each gets its fields before the next one is added. A
    // null from Add skips that definition alone.
    for (const ComponentDef& d : defs)
        if (sc::Component* c = types.Add(o, d.type->name())) d.fields.ApplyTo(*c, log);
}

// Run this before ReadComponents: a name not registered by then is reported and its component left
// out.
void RegisterComponentTypes(sc::Runtime& runtime) {
    sc::ComponentTypes& t = runtime.templates().components();
    t.Register<sc::Rigidbody>();
    t.Register<sc::BoxCollider>();
    t.Register<sc::SphereCollider>();
    t.Register<sc::CapsuleCollider>();
    t.Register<sc::MeshRenderer>();
    t.Register<sc::LineRenderer>();
    t.Register<sc::AudioSource>();
    t.Register<sc::Animator>();
    t.Register<sc::NetView>();
    t.Register<sc::NetTransformSync>();
    t.Register<DetectObstruction>();
    t.Register<SoundCamshakeRadius>();
    t.Register<SoundManager>();
    t.Register<GuardFootsteps>();
}

// ---- TemplateBuilder ----

sc::Log& TemplateBuilder::Log() { return scene_.runtime().log(); }

sc::GameObject& TemplateBuilder::Object(const std::string& name, sc::GameObject& parent, sc::Vec3 at) {
    sc::GameObject& o = scene_.CreateObject(name, &parent.transform());
    o.transform().localPosition = at;
    // The layer is copied once, so set the parent's layer before building its children.
    o.layer = parent.layer;
    return o;
}

sc::GameObject& TemplateBuilder::Point(const std::string& name, sc::GameObject& parent) {
    auto it = data_.points.find(name);
    // With "Muzzle": [0, 0, 0.5] in the data, the object sits half a metre along the parent's z
    // axis.
    return Object(name, parent, it == data_.points.end() ? sc::Vec3{} : it->second);
}

DetectObstruction& TemplateBuilder::Sensor(const std::string& name, sc::GameObject& parent) {
    auto it = data_.sensors.find(name);
    return BoxSensor(scene_, name, &parent.transform(), it == data_.sensors.end() ? SensorShape{} : it->second);
}

sc::Animator& TemplateBuilder::Rig(const std::string& name, sc::GameObject& on) {
    auto& anim = on.AddComponent<sc::Animator>();
    auto it = data_.animators.find(name);
    // The Animator is added either way, so callers always get a valid reference; without an entry
    // it just has no controller set here. Instances share the one controller in the data.
    if (it != data_.animators.end()) anim.SetController(it->second);
    return anim;
}

sc::MeshRenderer& Shape(sc::GameObject& o, sc::PrimitiveType primitive, sc::Color color) {
    auto& mesh = o.AddComponent<sc::MeshRenderer>();
    mesh.primitive = primitive;
    mesh.material().color = color;
    return mesh;
}

sc::GameObject& SolidBox(sc::Scene& scene, sc::Transform* parent, const std::string& name, sc::Vec3 center,
                         sc::Vec3 size, sc::Vec3 rotation, int layer, const std::string& tag, sc::Color color) {
    // `center` is the box's middle in the parent's space: a wall 3 high standing on the parent's
    // floor needs y = 1.5. Size {4, 3, 0.2} becomes the object's scale, which children put under
    // it would inherit too.
    sc::GameObject& o = scene.CreateObject(name, parent);
    o.transform().localPosition = center;
    o.transform().localRotation = sc::Quat::Euler(rotation);
    o.layer = layer;
    o.SetTag(tag);
    // A unit cube scaled to size: the collider takes the scale, and so does the drawn cube.
    o.transform().localScale = size;
    o.AddComponent<sc::BoxCollider>();
    Shape(o, sc::PrimitiveType::Cube, color);
    return o;
}

}  // namespace game::content
