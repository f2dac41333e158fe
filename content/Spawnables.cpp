// The stand-in templates under "Spawnables/" that maps place, described by data: a box with
// a layer, a tag, an optional body and any registered components with their fields.
#include <memory>

#include "content/Builders.h"
#include "content/Content.h"
#include "content/Maps.h"
#include "common/Messages.h"
#include "platform/app/Runtime.h"
#include "platform/core/DataReader.h"
#include "platform/core/Log.h"
#include "platform/net/NetView.h"
#include "platform/physics/LayerMask.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Scene.h"

namespace game::content {

namespace {

struct SpawnableDef {
    std::string name, layer = "Props", tag = "Untagged", body = "none";
    sc::Vec3 size{0.5f, 0.5f, 0.5f}, offset;
    sc::Color color = sc::Color::white();
    float mass = 1;
    std::vector<ComponentDef> components;
};

sc::GameObject& BuildSpawnable(sc::Scene& scene, const SpawnableDef& s, const std::string& source) {
    sc::Runtime& rt = scene.runtime();
    sc::GameObject& root = scene.CreateObject(s.name);
    root.AddComponent<sc::NetView>();
    int layer = sc::LayerMask::NameToLayer(scene, s.layer);
    if (layer < 0) {
        rt.log().Warning(source + ": " + s.name + ".layer: no physics layer named \"" + s.layer +
                         "\"; using the default layer");
        layer = 0;
    }
    root.layer = layer;
    root.SetTag(s.tag);
    if (s.body != "none") {
        auto& rb = root.AddComponent<sc::Rigidbody>();
        rb.mass = s.mass;
        rb.isKinematic = s.body == "kinematic";
    }
    AddComponents(root, s.components, rt.templates().components(), rt.log());
    // The box sits off the surface point the root is spawned at, so that it rests on the
    // floor, hangs from the ceiling or stands out of the wall.
    SolidBox(scene, &root.transform(), "Box", s.offset, s.size, {}, layer, s.tag, s.color);
    return root;
}

}  // namespace

std::vector<std::string> RegisterSpawnablesFrom(sc::Runtime& runtime, const std::string& path) {
    std::vector<std::string> registered;
    RegisterComponentTypes(runtime);  // the types the file may name
    sc::DataReader doc = sc::DataReader::Open(path, runtime.log(), "no spawnables registered");
    std::vector<sc::DataReader> list = doc.List("spawnables", sc::Required);
    const std::string source = doc.source();
    for (sc::DataReader& e : list) {
        if (!e.ExpectObject()) continue;
        auto s = std::make_shared<SpawnableDef>();
        e.Read("name", s->name, sc::Required);
        e.Read("size", s->size, sc::Required, {0.01, 100});
        e.Read("offset", s->offset, sc::Optional, {-100, 100});
        e.Read("layer", s->layer);
        e.Read("tag", s->tag);
        e.Read("color", s->color);
        e.Read("mass", s->mass, sc::Optional, {0.01, 10000});
        e.ReadChoice("body", s->body, {"none", "kinematic", "dynamic"});
        s->components = ReadComponents(e, runtime.templates().components());
        if (e.skipped()) continue;
        const std::string templatePath = std::string(spawn::Spawnables) + s->name;
        const bool added = runtime.templates().Register(
            templatePath, [s, source](sc::Scene& scene) -> sc::GameObject& { return BuildSpawnable(scene, *s, source); },
            sc::TemplateOrigin::Data);
        if (added) registered.push_back(templatePath);
    }
    doc.WarnUnknownKeys();
    return registered;
}

void RegisterSpawnables(sc::Runtime& runtime) {
    RegisterSpawnablesFrom(runtime, DataDir(runtime) + "/maps/spawnables.json");
}

}  // namespace game::content
