// The remote cameras' templates, from data/devices.json; both are networked spawns of the
// player who throws them, tagged "Minicam" so that the thrower's pick-up sensor finds them
// (and a shot finds the mini-camera).
//
//   Gadgets/Drone      NetView, NetTransformSync, Rigidbody (turns about y only),
//   |                  BoxCollider, Drone, CameraThrowable, a drawn body with arms,
//   |                  rotors and a lens
//   +- Camera (off)    Camera: shows only while its owner looks through it
//   +- wall            low obstacle sensor in front ("Wall")
//   +- wallforward     the same above it: a hop needs a low obstacle and nothing above
//
//   Gadgets/Minicam    NetView, NetTransformSync, Rigidbody (continuous), SphereCollider,
//   |                  MiniCam, CameraThrowable, a drawn ball with a lens and a light
//   +- Camera (off)    Camera, turned by the owner's look input
#include <memory>
#include <optional>
#include <string>

#include "common/DetectObstruction.h"
#include "common/Layers.h"
#include "common/Messages.h"
#include "common/Tags.h"
#include "content/Builders.h"
#include "content/Content.h"
#include "gadgets/CameraThrowable.h"
#include "gadgets/Drone.h"
#include "gadgets/MiniCam.h"
#include "platform/app/Runtime.h"
#include "platform/core/DataReader.h"
#include "platform/net/NetTransformSync.h"
#include "platform/net/NetView.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Camera.h"
#include "platform/scene/Scene.h"

namespace game::content {
namespace {

struct DeviceDef {
    sc::Vec3 size{0.3f, 0.1f, 0.3f};  // the drone's box; the mini-camera's diameter is size.x
    sc::Color color{0.15f, 0.15f, 0.15f};
    TemplateData data;
};

const sc::TypeInfo* DevicePart(const std::string& name) {
    if (name == "Drone") return &Drone::StaticType();
    if (name == "MiniCam") return &MiniCam::StaticType();
    if (name == "Rigidbody") return &sc::Rigidbody::StaticType();
    if (name == "Camera") return &sc::Camera::StaticType();
    return nullptr;
}

std::optional<sc::Range> DeviceLimit(const std::string& type, const sc::FieldInfo& f) {
    if (type == "Rigidbody" && f.name == "mass") return sc::Range::Above(0);
    if (type == "Rigidbody" && (f.name == "drag" || f.name == "angularDrag")) return sc::Range::AtLeast(0);
    return std::nullopt;
}

/// `sensors` names the sensors the device must have; without one the entry is left out.
std::optional<DeviceDef> ReadDevice(sc::DataReader& doc, std::string_view key,
                                    std::initializer_list<const char*> sensors) {
    sc::DataReader e = doc.Object(key, sc::Required);
    if (!e.ExpectObject()) return std::nullopt;
    DeviceDef d;
    e.Read("size", d.size, sc::Optional, {0.01, 2});
    e.Read("color", d.color);
    ReadPoints(e, d.data);
    ReadSensors(e, d.data);
    ReadFields(e, d.data, DevicePart, DeviceLimit);
    for (const char* s : sensors)
        if (!d.data.sensors.count(s)) {
            e.Error("sensors", std::string("needs a sensor \"") + s + "\"; left out");
            e.Skip();
        }
    if (e.skipped()) return std::nullopt;
    return d;
}

sc::GameObject& DeviceRoot(sc::Scene& scene, const char* name) {
    sc::GameObject& root = scene.CreateObject(name);
    root.SetTag(tags::Minicam);
    root.layer = layers::Props;
    root.AddComponent<sc::NetView>();
    root.AddComponent<sc::NetTransformSync>();
    root.AddComponent<CameraThrowable>();
    return root;
}

sc::Camera& DeviceCamera(TemplateBuilder& b, sc::GameObject& root) {
    sc::GameObject& o = b.Point("Camera", root);
    auto& cam = b.Configure(o.AddComponent<sc::Camera>());
    cam.depth = -1;
    o.SetActive(false);
    return cam;
}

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

sc::GameObject& BuildDrone(sc::Scene& scene, const DeviceDef& d) {
    auto batch = scene.BeginBatch();  // Awake reads the parts wired below
    TemplateBuilder b(scene, d.data);
    sc::GameObject& root = DeviceRoot(scene, "Drone");
    auto& body = b.Configure(root.AddComponent<sc::Rigidbody>());
    // It drives and yaws; rolling over would leave it on its back.
    body.constraints = sc::RigidbodyConstraints::FreezeRotationX | sc::RigidbodyConstraints::FreezeRotationZ;
    auto& box = root.AddComponent<sc::BoxCollider>();
    box.center = {0, d.size.y / 2, 0};
    box.size = d.size;
    sc::GameObject& model = b.Object("Model", root, {0, d.size.y / 2, 0});
    model.transform().localScale = d.size;
    Shape(model, sc::PrimitiveType::Cube, d.color);
    // Four rotors on arms at the corners and a lens at the front: a drone, not a box.
    const sc::Color dark{0.12f, 0.12f, 0.13f}, rotor{0.3f, 0.3f, 0.32f};
    const float top = d.size.y, hx = d.size.x * 0.65f, hz = d.size.z * 0.65f;
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f}) {
            const sc::Vec3 tip{sx * hx, top * 0.8f, sz * hz};
            Part(scene, root, "Arm", sc::PrimitiveType::Cube, tip * 0.5f + sc::Vec3(0, top * 0.4f, 0),
                 {d.size.x * 0.12f, top * 0.15f, sc::Vec3(tip.x, 0, tip.z).magnitude()}, dark,
                 sc::Quat::LookRotation(sc::Vec3(tip.x, 0, tip.z)));
            Part(scene, root, "Rotor", sc::PrimitiveType::Cylinder, tip,
                 {d.size.x * 0.55f, top * 0.04f, d.size.x * 0.55f}, rotor);
        }
    Part(scene, root, "Lens", sc::PrimitiveType::Sphere, {0, top * 0.5f, d.size.z / 2},
         sc::Vec3::one() * (d.size.y * 0.45f), {0.05f, 0.08f, 0.12f});
    auto& drone = root.AddComponent<Drone>();
    drone.rb = &body;
    drone.dronecam = &DeviceCamera(b, root);
    drone.wall = &b.Sensor("wall", root);
    drone.wallforward = &b.Sensor("wallforward", root);
    b.Configure(drone);
    return root;
}

sc::GameObject& BuildMinicam(sc::Scene& scene, const DeviceDef& d) {
    auto batch = scene.BeginBatch();
    TemplateBuilder b(scene, d.data);
    sc::GameObject& root = DeviceRoot(scene, "Minicam");
    auto& body = b.Configure(root.AddComponent<sc::Rigidbody>());
    body.continuousCollision = true;  // thrown fast at thin walls
    root.AddComponent<sc::SphereCollider>().radius = d.size.x / 2;
    sc::GameObject& model = b.Object("Model", root);
    model.transform().localScale = {d.size.x, d.size.x, d.size.x};
    Shape(model, sc::PrimitiveType::Sphere, d.color);
    // A lens ring and its red record light on the front: which way it looks.
    const float r = d.size.x / 2;
    Part(scene, root, "Lens", sc::PrimitiveType::Cylinder, {0, 0, r * 0.85f}, {r * 0.9f, r * 0.25f, r * 0.9f},
         {0.05f, 0.06f, 0.08f}, sc::Quat::Euler(90, 0, 0));
    Part(scene, root, "Light", sc::PrimitiveType::Sphere, {r * 0.55f, r * 0.55f, r * 0.6f}, sc::Vec3::one() * (r * 0.25f),
         {1.0f, 0.1f, 0.1f});
    auto& cam = root.AddComponent<MiniCam>();
    cam.rb = &body;
    cam.cam = &DeviceCamera(b, root);
    b.Configure(cam);
    return root;
}

void Register(sc::Runtime& rt, const char* name, std::optional<DeviceDef> def,
              sc::GameObject& (*build)(sc::Scene&, const DeviceDef&)) {
    if (!def) return;
    auto shared = std::make_shared<const DeviceDef>(std::move(*def));
    rt.templates().Register(std::string(spawn::Gadgets) + name,
                            [shared, build](sc::Scene& s) -> sc::GameObject& { return build(s, *shared); });
}

}  // namespace

void RegisterDeviceTemplates(sc::Runtime& rt) {
    sc::DataReader doc = sc::DataReader::Open(DataDir(rt) + "/devices.json", rt.log(), "no drone or mini-camera");
    if (!doc.ok()) return;
    std::optional<DeviceDef> drone = ReadDevice(doc, "drone", {"wall", "wallforward"});
    std::optional<DeviceDef> minicam = ReadDevice(doc, "minicam", {});
    doc.WarnUnknownKeys();
    Register(rt, "Drone", std::move(drone), &BuildDrone);
    Register(rt, "Minicam", std::move(minicam), &BuildMinicam);
}

}  // namespace game::content
