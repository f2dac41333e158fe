// The gadgets' templates, from data/gadgets.json.
//
//   <effect>                DestroyIn, a drawn dot or a pooled look (EffectCue), a sound
//                           played on awake (local copies)
//   Gadgets/<thrown>        Rigidbody, SphereCollider, SoundCamshakeRadius and the component
//                           its row names ("component": Grenade, Flashbang, EMP, NoiseMaker,
//                           registered by type name); networked unless "networked": false
//   Gadgets/<charge>        BreachCharge on a flat box; forward is the surface normal
//   Gadgets/<bag>           NetView, NetTransformSync, Rigidbody, BoxCollider, AmmoBag with its
//                           PlayerDetect (a trigger listing "Player" bodies) around it
//   Spawnables/<mine>       Mine on a solid box tagged "Mine"; PlayerDetect (a trigger
//                           listing "Player" bodies) in front of it, or for a trip wire a unit
//                           box stretched along the wire from Wire (the start, a line) to
//                           EndWire, which starts at the wire's start
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/DetectObstruction.h"
#include "common/GadgetTable.h"
#include "common/Layers.h"
#include "common/Messages.h"
#include "common/Tags.h"
#include "content/Builders.h"
#include "content/Content.h"
#include "content/Sensors.h"
#include "enemies/SoundCamshakeRadius.h"
#include "gadgets/BreachCharge.h"
#include "gadgets/EMP.h"
#include "gadgets/Flashbang.h"
#include "gadgets/Grenade.h"
#include "gadgets/Mine.h"
#include "gadgets/NoiseMaker.h"
#include "platform/app/Runtime.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/DataReader.h"
#include "platform/net/NetTransformSync.h"
#include "platform/net/NetView.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Scene.h"
#include "scenery/EffectCue.h"
#include "weapons/DestroyIn.h"
#include "weapons/WeaponManager.h"

namespace game::content {
namespace {

// ---- data ----

struct EffectDef {
    std::string name;
    float lifetime = 1;
    float size = 0.5f;  // of the drawn dot
    sc::Color color = sc::Color::white();
    float maxDistance = 40;
    std::string clip;   // empty: silent
    float length = 1;   // of the clip, seconds
    std::string look;   // a pooled look (EffectCue) in place of the dot: "blast", "flash"
};

struct ThrownDef {
    std::string name;
    const sc::TypeInfo* part = nullptr;  // what the thrown object does
    bool networked = true;
    float radius = 0.06f, mass = 0.4f;
    sc::Color color = sc::Color::white();
    TemplateData data;
};

struct ChargeDef {
    std::string name;
    sc::Vec3 size{0.3f, 0.2f, 0.06f};
    sc::Color color = sc::Color::white();
    TemplateData data;
};

struct BagDef {
    std::string name;
    sc::Vec3 size{0.35f, 0.2f, 0.25f};
    float mass = 2;
    sc::Color color = sc::Color::white();
    SensorShape sensor;  // the reach in which a player takes the refill
    TemplateData data;
};

struct MineDef {
    std::string name;
    sc::Vec3 size{0.3f, 0.3f, 0.08f};
    sc::Color color = sc::Color::white();
    SensorShape sensor;      // the plain mine's trigger
    // Local to the mine. Wire, EndWire and the trigger's centre all begin here, so an unstretched
    // wire has no length.
    sc::Vec3 wireStart{0, 0, 0.1f};
    sc::Color wireColor{0.8f, 0.1f, 0.1f};
    TemplateData data;
};

/// Registers each type by its type name, once per device.
template <class... T>
void RegisterOnce(sc::ComponentTypes& types) {
    ((types.Find(T::StaticType().name()) ? void() : types.Register<T>()), ...);
}

// ---- builders ----

// A drawn part of a device's shape: no collider, under `parent`'s pose.
sc::GameObject& Part(sc::Scene& scene, sc::GameObject& parent, const char* name, sc::PrimitiveType shape, sc::Vec3 at,
                     sc::Vec3 size, sc::Color color, sc::Quat rotation = sc::Quat::identity()) {
    sc::GameObject& o = scene.CreateObject(name, &parent.transform());
    o.transform().localPosition = at;
    o.transform().localRotation = rotation;
    o.transform().localScale = size;
    Shape(o, shape, color);
    return o;
}

sc::GameObject& BuildEffect(sc::Scene& scene, const EffectDef& d) {
    sc::GameObject& root = scene.CreateObject(d.name);
    root.AddComponent<DestroyIn>().Timer = d.lifetime;
    if (!d.look.empty()) {
        auto& cue = root.AddComponent<EffectCue>();
        cue.look = d.look;
        cue.size = std::max(d.size, 0.01f);
    } else if (d.size > 0) {
        sc::GameObject& dot = scene.CreateObject("Dot", &root.transform());
        dot.transform().localScale = {d.size, d.size, d.size};
        Shape(dot, sc::PrimitiveType::Sphere, d.color);
    }
    if (!d.clip.empty()) {
        sc::Audio& audio = sc::Audio::Of(scene.runtime());
        auto& source = root.AddComponent<sc::AudioSource>();
        source.clip = audio.FindClip(d.clip);
        if (!source.clip) source.clip = audio.AddClip(d.clip, d.length);
        source.spatial = true;
        source.maxDistance = d.maxDistance;
        source.playOnAwake = true;
    }
    return root;
}

sc::GameObject& BuildThrown(sc::Scene& scene, const ThrownDef& d) {
    TemplateBuilder b(scene, d.data);
    sc::GameObject& root = scene.CreateObject(d.name);
    // A lure lives on its thrower's peer only.
    if (d.networked) root.AddComponent<sc::NetView>();
    root.layer = layers::Props;
    auto& body = root.AddComponent<sc::Rigidbody>();
    body.mass = d.mass;
    body.continuousCollision = true;  // thrown hard at thin walls
    b.Configure(body);
    root.AddComponent<sc::SphereCollider>().radius = d.radius;
    root.AddComponent<SoundCamshakeRadius>();
    if (sc::Component* part = scene.runtime().templates().components().Add(root, d.part->name())) {
        auto values = d.data.fields.find(d.part->name());
        if (values != d.data.fields.end()) values->second.ApplyTo(*part, scene.runtime().log());
    }
    // Each kind its own shape: a grenade's ball with a cap and a lever, a flashbang's can,
    // an EMP's ball with a glowing band, a lure's ball with a speaker.
    const std::string kind = d.part->name();
    const float r = d.radius;
    const bool can = kind == "Flashbang";
    sc::GameObject& model = scene.CreateObject("Model", &root.transform());
    model.transform().localScale = can ? sc::Vec3(r * 1.6f, r * 1.1f, r * 1.6f) : sc::Vec3::one() * (r * 2);
    Shape(model, can ? sc::PrimitiveType::Cylinder : sc::PrimitiveType::Sphere, d.color);
    const sc::Color metal{0.45f, 0.45f, 0.42f};
    Part(scene, root, "Cap", sc::PrimitiveType::Cylinder, {0, r * 1.1f, 0}, {r * 0.7f, r * 0.25f, r * 0.7f}, metal);
    if (kind == "Grenade" || can)
        Part(scene, root, "Lever", sc::PrimitiveType::Cube, {r * 0.45f, r * 0.6f, 0}, {r * 0.18f, r * 1.1f, r * 0.35f},
             metal, sc::Quat::Euler(0, 0, -12));
    if (kind == "EMP")
        Part(scene, root, "Band", sc::PrimitiveType::Cylinder, {}, {r * 2.1f, r * 0.25f, r * 2.1f}, {0.3f, 0.7f, 1.0f});
    if (kind == "NoiseMaker")
        Part(scene, root, "Speaker", sc::PrimitiveType::Cylinder, {0, 0, r * 0.9f}, {r, r * 0.2f, r},
             {0.1f, 0.1f, 0.1f}, sc::Quat::Euler(90, 0, 0));
    return root;
}

sc::GameObject& BuildCharge(sc::Scene& scene, const ChargeDef& d) {
    TemplateBuilder b(scene, d.data);
    sc::GameObject& root = scene.CreateObject(d.name);
    root.AddComponent<sc::NetView>();
    root.layer = layers::Props;
    root.AddComponent<SoundCamshakeRadius>();
    b.Configure(root.AddComponent<BreachCharge>());
    // Flat against the surface behind it (its forward is the surface's normal).
    sc::GameObject& model = scene.CreateObject("Model", &root.transform());
    model.transform().localPosition = {0, 0, d.size.z / 2};
    model.transform().localScale = d.size;
    Shape(model, sc::PrimitiveType::Cube, d.color);
    // A strap across the block, the detonator on it and its armed light.
    const sc::Vec3 s = d.size;
    Part(scene, root, "Strap", sc::PrimitiveType::Cube, {0, 0, s.z / 2}, {s.x * 1.02f, s.y * 0.25f, s.z * 1.05f},
         {0.15f, 0.15f, 0.12f});
    Part(scene, root, "Detonator", sc::PrimitiveType::Cube, {s.x * 0.15f, 0, s.z * 1.2f}, {s.x * 0.3f, s.y * 0.35f, s.z * 0.5f},
         {0.25f, 0.27f, 0.3f});
    Part(scene, root, "Light", sc::PrimitiveType::Sphere, {s.x * 0.15f, s.y * 0.1f, s.z * 1.5f}, sc::Vec3::one() * (s.y * 0.1f),
         {1.0f, 0.1f, 0.1f});
    return root;
}

sc::GameObject& BuildBag(sc::Scene& scene, const BagDef& d) {
    auto batch = scene.BeginBatch();  // Awake reads the network identity
    TemplateBuilder b(scene, d.data);
    sc::GameObject& root = scene.CreateObject(d.name);
    root.AddComponent<sc::NetView>();
    // The room sees the bag where it lies on its thrower's peer.
    root.AddComponent<sc::NetTransformSync>();
    root.layer = layers::Props;
    auto& body = root.AddComponent<sc::Rigidbody>();
    body.mass = d.mass;
    b.Configure(body);
    auto& box = root.AddComponent<sc::BoxCollider>();
    box.size = d.size;
    sc::GameObject& model = scene.CreateObject("Model", &root.transform());
    model.transform().localScale = d.size;
    Shape(model, sc::PrimitiveType::Cube, d.color);
    SensorShape reach = d.sensor;
    reach.tag = tags::Player;
    auto& bag = root.AddComponent<AmmoBag>();
    bag.PlayerDetect = &BoxSensor(scene, "PlayerDetect", &root.transform(), reach);
    return root;
}

sc::GameObject& BuildMine(sc::Scene& scene, const MineDef& d) {
    TemplateBuilder b(scene, d.data);
    sc::GameObject& root = scene.CreateObject(d.name);
    root.AddComponent<sc::NetView>();
    root.layer = layers::Props;
    root.SetTag(tags::Mine);  // shots switch it off
    auto& box = root.AddComponent<sc::BoxCollider>();
    box.size = d.size;
    box.center = {0, 0, d.size.z / 2};
    root.AddComponent<SoundCamshakeRadius>();
    Mine& mine = b.Configure(root.AddComponent<Mine>());
    sc::GameObject& model = scene.CreateObject("Model", &root.transform());
    model.transform().localPosition = box.center;
    model.transform().localScale = d.size;
    Shape(model, sc::PrimitiveType::Cube, d.color);
    // A round pressure plate on its face and a small light: a mine, not a crate.
    Part(scene, root, "Plate", sc::PrimitiveType::Cylinder, {0, 0, d.size.z * 1.05f},
         {d.size.x * 0.6f, d.size.z * 0.2f, d.size.y * 0.6f}, sc::Color{d.color.r * 0.7f, d.color.g * 0.7f, d.color.b * 0.7f}, sc::Quat::Euler(90, 0, 0));
    Part(scene, root, "Light", sc::PrimitiveType::Sphere, {d.size.x * 0.35f, d.size.y * 0.35f, d.size.z * 1.1f},
         sc::Vec3::one() * (d.size.z * 0.35f), {1.0f, 0.15f, 0.1f});
    if (mine.WireTrap) {
        sc::GameObject& start = scene.CreateObject("Wire", &root.transform());
        start.transform().localPosition = d.wireStart;
        auto& line = start.AddComponent<sc::LineRenderer>();
        line.SetWidth(0.01f);
        line.SetColor(d.wireColor);
        mine.rend = &line;
        sc::GameObject& end = scene.CreateObject("EndWire", &root.transform());
        end.transform().localPosition = d.wireStart;
        mine.endwire = &end;
        // Unit length along its forward axis, so that its scale is the wire's length; none
        // until the wire is stretched.
        SensorShape wire;
        wire.center = d.wireStart;
        wire.size = {1, 1, 1};
        wire.tag = tags::Player;
        DetectObstruction& sensor = BoxSensor(scene, "WireSensor", &root.transform(), wire);
        sensor.transform().localScale = {0.1f, 0.1f, 0};
        mine.PlayerDetect = &sensor;
    } else {
        SensorShape s = d.sensor;
        s.tag = tags::Player;
        mine.PlayerDetect = &BoxSensor(scene, "PlayerDetect", &root.transform(), s);
    }
    return root;
}

void ReadLook(sc::DataReader& e, std::string& name, sc::Color& color) {
    e.Read("name", name, sc::Required);
    e.Read("color", color);
}

}  // namespace

void RegisterGadgetTemplates(sc::Runtime& rt) {
    sc::DataReader doc = sc::DataReader::Open(DataDir(rt) + "/gadgets.json", rt.log(),
                                              "no grenades, flashbangs, EMPs, noise makers, charges, ammunition bags "
                                              "or mines registered");
    if (!doc.ok()) return;
    InstallGadgets(rt, ReadGadgetTable(doc));
    sc::ComponentTypes& types = rt.templates().components();
    // The gadgets' parts, for the rows and their "fields" to name.
    RegisterOnce<Grenade, Flashbang, EMP, NoiseMaker, BreachCharge, Mine>(types);
    auto GadgetPart = [&types](const std::string& name) -> const sc::TypeInfo* {
        return name == "Rigidbody" ? &sc::Rigidbody::StaticType() : types.Find(name);
    };
    std::vector<EffectDef> effects;
    for (sc::DataReader& e : doc.List("effects", sc::Required)) {
        if (!e.ExpectObject()) continue;
        EffectDef x;
        ReadLook(e, x.name, x.color);
        e.Read("lifetime", x.lifetime, sc::Required, sc::Range::Above(0));
        e.Read("size", x.size, sc::Optional, {0, 20});
        e.Read("maxDistance", x.maxDistance, sc::Optional, {0, 1000});
        e.Read("clip", x.clip);
        e.Read("length", x.length, sc::Optional, {0.001, 60});
        if (e.Has("look")) e.ReadChoice("look", x.look, {"blast", "flash"});
        if (!e.skipped()) effects.push_back(std::move(x));
    }
    std::vector<ThrownDef> thrown;
    for (sc::DataReader& e : doc.List("thrown", sc::Required)) {
        if (!e.ExpectObject()) continue;
        ThrownDef d;
        std::string part;
        ReadLook(e, d.name, d.color);
        if (e.Read("component", part, sc::Required) && !(d.part = types.Find(part)))
            e.Error("component", "\"" + part + "\" is no registered component type; the row is left out");
        e.Read("networked", d.networked);
        e.Read("radius", d.radius, sc::Optional, {0.01, 1});
        e.Read("mass", d.mass, sc::Optional, {0.01, 100});
        ReadFields(e, d.data, GadgetPart);
        if (e.skipped() || !d.part) continue;
        thrown.push_back(std::move(d));
    }
    std::vector<ChargeDef> charges;
    for (sc::DataReader& e : doc.List("charges", sc::Required)) {
        if (!e.ExpectObject()) continue;
        ChargeDef d;
        ReadLook(e, d.name, d.color);
        e.Read("size", d.size, sc::Optional, {0.01, 5});
        ReadFields(e, d.data, GadgetPart);
        if (!e.skipped()) charges.push_back(std::move(d));
    }
    std::vector<BagDef> bags;
    for (sc::DataReader& e : doc.List("bags", sc::Required)) {
        if (!e.ExpectObject()) continue;
        BagDef d;
        ReadLook(e, d.name, d.color);
        e.Read("size", d.size, sc::Optional, {0.01, 2});
        e.Read("mass", d.mass, sc::Optional, {0.01, 100});
        sc::DataReader s = e.Object("sensor", sc::Required);
        s.Read("center", d.sensor.center, sc::Optional, {-5, 5});
        s.Read("size", d.sensor.size, sc::Required, {0.01, 10});
        ReadFields(e, d.data, GadgetPart);
        if (!e.skipped() && !s.skipped()) bags.push_back(std::move(d));
    }
    std::vector<MineDef> mines;
    for (sc::DataReader& e : doc.List("mines", sc::Required)) {
        if (!e.ExpectObject()) continue;
        MineDef d;
        ReadLook(e, d.name, d.color);
        e.Read("size", d.size, sc::Optional, {0.01, 5});
        if (e.Has("sensor")) {
            sc::DataReader s = e.Object("sensor");
            s.Read("center", d.sensor.center, sc::Optional, {-20, 20});
            s.Read("size", d.sensor.size, sc::Required, {0.01, 40});
        }
        e.Read("wireStart", d.wireStart, sc::Optional, {-5, 5});
        e.Read("wireColor", d.wireColor);
        ReadFields(e, d.data, GadgetPart);
        if (!e.skipped()) mines.push_back(std::move(d));
    }
    doc.WarnUnknownKeys();
    RegisterEach(rt, "", std::move(effects), &BuildEffect);
    RegisterEach(rt, spawn::Gadgets, std::move(thrown), &BuildThrown);
    RegisterEach(rt, spawn::Gadgets, std::move(charges), &BuildCharge);
    RegisterEach(rt, spawn::Gadgets, std::move(bags), &BuildBag);
    RegisterEach(rt, spawn::Spawnables, std::move(mines), &BuildMine);
}

}  // namespace game::content
