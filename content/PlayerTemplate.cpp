// The networked player template ("Player"): a body that every peer holds, and the
// first-person controller inside it that runs on the owner's peer only.
//
//   Player (root, tag "Player")      Rigidbody, CapsuleCollider, NetView, NetTransformSync,
//   |                                PlayerGFX, SpringJoint (the rope, to SpringObject)
//   +- ThirdPerson (GFX)             Animator (GFXAnim), sensor Rappel_ForwardDetectGFX
//   |  +- Model (GFXMesh)            SkinnedMeshRenderer, CapsuleCollider (off: the other
//   |  |                             peers' hit volume, switched on by the presentation)
//   |  +- Weapons (thirdperson_GFX)  Muzzle; the third-person gun models go here
//   |  +- NameTag                    TextMesh
//   |  +- RopeStart, RiotShieldCollider (off)
//   +- Rope                          LineRenderer (off): the rope others see
//   +- Controller (off)              Player, FirstPersonController
//      +- Sensors                    DetectGround, vault_obs, forward_obs, ... (triggers)
//      +- CamRotation (pitch pivot)
//      |  +- LeanCamera              Animator ("Lean"; "Lean", "Vault", "Die")
//      |     +- Main Camera          Camera, CameraShaker, AudioListener; flash sensors
//      |        +- LeanWeapon        Animator ("Lean")
//      |        |  +- WeaponHolder   the first-person guns go here
//      |        |  +- Gadgets (off)  Animator (GadgetsAnim), the held models, Knife
//      |        +- flashbanglaunch, dronelaunch, HookLaunchPos, hookstart
//      +- vaultposref, FootstepAudio (SoundManager), HookRope (LineRenderer, off)
//      +- SpringObject               springObjDetection; detached at creation
//      +- HookHead (HookTemplate)    detached at creation, hidden
//
// The controller object starts inactive: the presentation switches it on for the owner.
// Every value (speeds, drags, sizes, placements, state machines) comes from
// data/player.json, read once when the template is registered.
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/Content.h"
#include "common/Layers.h"
#include "frontend/SoundManager.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/app/Runtime.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/camshake/CameraShaker.h"
#include "platform/net/NetTransformSync.h"
#include "platform/net/NetView.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SpringJoint.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Graphic.h"
#include "common/DetectObstruction.h"
#include "player/FirstPersonController.h"
#include "player/Player.h"
#include "player/PlayerGFX.h"
#include "player/ReviveCollider.h"

namespace game::content {
namespace {

using json = nlohmann::json;

struct SensorSpec {
    sc::Vec3 center;
    sc::Vec3 size{0.1f, 0.1f, 0.1f};
    std::string tag;
    std::string tag2;
    bool checkPV = false;
};

/// Everything the template reads from its data file, checked once.
struct PlayerData {
    /// Field texts per component type name, in file order; every entry names a field of
    /// that type and has a value of its kind.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> fields;
    std::map<std::string, sc::Vec3> points;
    std::map<std::string, SensorSpec> sensors;
    std::map<std::string, std::shared_ptr<const sc::AnimatorController>> animators;
    std::vector<std::pair<std::string, float>> footsteps;  // clip name, length
};

// The component types the file may configure, one instance of each in the template
// (CapsuleCollider: the body's and the model's hit volume alike).
const sc::TypeInfo* ConfigurableType(const std::string& name) {
    if (name == "Player") return &Player::StaticType();
    if (name == "FirstPersonController") return &FirstPersonController::StaticType();
    if (name == "Rigidbody") return &sc::Rigidbody::StaticType();
    if (name == "CapsuleCollider") return &sc::CapsuleCollider::StaticType();
    if (name == "Camera") return &sc::Camera::StaticType();
    if (name == "SpringJoint") return &sc::SpringJoint::StaticType();
    return nullptr;
}

// Values that would break a rule of the body rather than just tune it.
struct Limit {
    const char* type;
    const char* field;
    float min;
    bool inclusive;
};
constexpr Limit kLimits[] = {
    {"Player", "vault_time", 0, false},    // a vault must end
    {"Player", "dragAir", 0, true},        // negative drag speeds the body up without end
    {"Player", "dragGround", 0, true},
    {"Rigidbody", "mass", 0, false},
    {"CapsuleCollider", "radius", 0, false},
    {"CapsuleCollider", "height", 0, false},
};

// The entries the template looks up by name; a file without one of them is reported once
// when it is read, and the part is built with a small default.
constexpr const char* kSensorNames[] = {
    "DetectGround", "vault_obs", "forward_obs", "rappel_up_detect", "Wall_Above", "Rappel_ForwardDetect",
    "Rappel_GroundDetect", "Rappel_ForwardDetectGFX", "springObjDetection", "flash_detect",
    "flash_lamp_detect", "detectRevive", "KnifeDetect", "MinicamDetect"};
constexpr const char* kPointNames[] = {"CamRotation", "vaultposref", "flashbanglaunch", "dronelaunch",
                                       "HookLaunchPos", "hookstart", "Muzzle", "RopeStart", "NameTag"};
constexpr const char* kRigNames[] = {"LeanCamera", "LeanWeapon", "GadgetsAnim", "KnifeAnim", "GFXAnim"};

class Reader {
public:
    Reader(sc::Log& log, std::string file) : log_(log), file_(std::move(file)) {}

    void Problem(const std::string& where, const std::string& what) {
        log_.Error(file_ + ": " + where + ": " + what);
    }

    bool Vec3(const json& j, const std::string& where, sc::Vec3& out) {
        if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number()) {
            Problem(where, "must be [x, y, z]; left out");
            return false;
        }
        out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
        return true;
    }

    // The text form of a field value, when the JSON value is of the field's kind.
    bool FieldText(const sc::FieldInfo& f, const json& v, const std::string& where, std::string& out) {
        const std::string& k = f.type;
        bool ok = false;
        if (k == "float") ok = v.is_number();
        else if (k == "int") ok = v.is_number_integer();
        else if (k == "bool") ok = v.is_boolean();
        else if (k == "string") ok = v.is_string();
        else if (k == "KeyCode") ok = v.is_string() && sc::ParseKeyCode(v.get<std::string>()).has_value();
        else if (k == "Vec2" || k == "Vec3") {
            const size_t n = k == "Vec2" ? 2 : 3;
            ok = v.is_array() && v.size() == n;
            for (size_t i = 0; ok && i < n; ++i) ok = v[i].is_number();
            if (ok) {
                out.clear();
                for (size_t i = 0; i < n; ++i) out += (i ? " " : "") + v[i].dump();
                return true;
            }
        }
        if (!ok) {
            Problem(where, "is not a valid " + k + " value; the template keeps its default");
            return false;
        }
        out = v.is_string() ? v.get<std::string>() : v.dump();
        return true;
    }

private:
    sc::Log& log_;
    std::string file_;
};

void ReadFields(Reader& r, const json& doc, PlayerData& data) {
    if (!doc.contains("fields")) return;
    const json& all = doc["fields"];
    if (!all.is_object()) return r.Problem("fields", "must be an object; left out");
    for (auto& [typeName, list] : all.items()) {
        const sc::TypeInfo* type = ConfigurableType(typeName);
        if (!type) {
            r.Problem("fields." + typeName, "is not a configurable part of the player; left out");
            continue;
        }
        if (!list.is_object()) {
            r.Problem("fields." + typeName, "must be an object; left out");
            continue;
        }
        for (auto& [name, value] : list.items()) {
            const std::string where = "fields." + typeName + "." + name;
            const sc::FieldInfo* f = type->FindField(name);
            if (!f) {
                r.Problem(where, "is not a field of " + typeName + "; left out");
                continue;
            }
            std::string text;
            if (!r.FieldText(*f, value, where, text)) continue;
            bool inRange = true;
            for (const Limit& l : kLimits) {
                if (typeName != l.type || name != l.field) continue;
                const float x = value.get<float>();
                inRange = l.inclusive ? x >= l.min : x > l.min;
                if (!inRange)
                    r.Problem(where, std::string("must be ") + (l.inclusive ? "at least " : "above ") +
                                         sc::detail::FormatField(l.min) + "; the template keeps its default");
            }
            if (inRange) data.fields[typeName].emplace_back(name, text);
        }
    }
}

void ReadSensors(Reader& r, const json& doc, PlayerData& data) {
    if (!doc.contains("sensors")) return;
    if (!doc["sensors"].is_object()) return r.Problem("sensors", "must be an object; left out");
    for (auto& [name, e] : doc["sensors"].items()) {
        const std::string where = "sensors." + name;
        if (!e.is_object()) {
            r.Problem(where, "must be an object; left out");
            continue;
        }
        SensorSpec s;
        if (e.contains("center")) r.Vec3(e["center"], where + ".center", s.center);
        if (e.contains("size") && r.Vec3(e["size"], where + ".size", s.size) &&
            !(s.size.x > 0 && s.size.y > 0 && s.size.z > 0)) {
            r.Problem(where + ".size", "must be positive on every axis; left out");
            continue;
        }
        auto text = [&](const char* key, std::string& out) {
            if (!e.contains(key)) return;
            if (e[key].is_string())
                out = e[key].get<std::string>();
            else
                r.Problem(where + "." + key, "must be a string");
        };
        text("tag", s.tag);
        text("tag2", s.tag2);
        if (e.contains("checkPV")) {
            if (e["checkPV"].is_boolean())
                s.checkPV = e["checkPV"].get<bool>();
            else
                r.Problem(where + ".checkPV", "must be true or false");
        }
        data.sensors[name] = s;
    }
}

std::shared_ptr<const PlayerData> LoadPlayerData(sc::Runtime& rt) {
    auto data = std::make_shared<PlayerData>();
    const std::string path = DataDir(rt) + "/player.json";
    Reader r(rt.log(), "player.json");
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const json doc = in ? json::parse(text.str(), nullptr, false) : json();
    if (!in || doc.is_discarded() || !doc.is_object()) {
        rt.log().Error("player.json: cannot read a JSON object at '" + path +
                       "'; the player is built with its defaults and small sensors");
        return data;
    }
    ReadFields(r, doc, *data);
    if (doc.contains("points") && doc["points"].is_object()) {
        for (auto& [name, v] : doc["points"].items()) {
            sc::Vec3 p;
            if (r.Vec3(v, "points." + name, p)) data->points[name] = p;
        }
    }
    ReadSensors(r, doc, *data);
    if (doc.contains("footsteps") && doc["footsteps"].is_array()) {
        const json& list = doc["footsteps"];
        for (size_t i = 0; i < list.size(); ++i) {
            const json& e = list[i];
            if (e.is_object() && e.contains("clip") && e["clip"].is_string() && e.contains("length") &&
                e["length"].is_number() && e["length"].get<float>() > 0)
                data->footsteps.emplace_back(e["clip"].get<std::string>(), e["length"].get<float>());
            else
                r.Problem("footsteps[" + std::to_string(i) + "]", "must be {\"clip\": name, \"length\": seconds > 0}; left out");
        }
    }
    if (doc.contains("animators") && doc["animators"].is_object()) {
        for (auto& [name, c] : doc["animators"].items()) {
            auto controller = sc::AnimatorController::FromJson(c.dump(), rt.log());
            if (controller)
                data->animators[name] = std::move(controller);
            else
                r.Problem("animators." + name, "is not a state machine; that rig has none");
        }
    }
    std::string missing;
    auto need = [&](const auto& names, const auto& have, const char* group) {
        for (const char* n : names)
            if (!have.count(n)) missing += std::string(missing.empty() ? "" : ", ") + group + "." + n;
    };
    need(kSensorNames, data->sensors, "sensors");
    need(kPointNames, data->points, "points");
    need(kRigNames, data->animators, "animators");
    if (!missing.empty()) rt.log().Warning("player.json: no " + missing + "; those parts are built with small defaults");
    return data;
}

// ---- building ----

class Builder {
public:
    Builder(sc::Scene& scene, const PlayerData& data) : scene_(scene), data_(data) {}

    sc::GameObject& Object(const std::string& name, sc::GameObject& parent, sc::Vec3 at = {}) {
        sc::GameObject& o = scene_.CreateObject(name, &parent.transform());
        o.transform().localPosition = at;
        o.layer = parent.layer;
        return o;
    }
    // An object at a named point of the data file.
    sc::GameObject& Point(const std::string& name, sc::GameObject& parent) {
        auto it = data_.points.find(name);
        return Object(name, parent, it == data_.points.end() ? sc::Vec3{} : it->second);
    }

    DetectObstruction& Sensor(const std::string& name, sc::GameObject& parent) {
        auto it = data_.sensors.find(name);
        const SensorSpec def = it == data_.sensors.end() ? SensorSpec{} : it->second;
        sc::GameObject& o = Object(name, parent, def.center);
        o.layer = layers::Sensor;
        auto& box = o.AddComponent<sc::BoxCollider>();
        box.isTrigger = true;
        box.size = def.size;
        auto& sensor = o.AddComponent<DetectObstruction>();
        sensor.ObjectTagName = def.tag;
        sensor.ObjectTagName2 = def.tag2;
        sensor.CheckPV = def.checkPV;
        return sensor;
    }

    sc::Animator& Rig(const std::string& name, sc::GameObject& on) {
        auto& anim = on.AddComponent<sc::Animator>();
        auto it = data_.animators.find(name);
        if (it != data_.animators.end()) anim.SetController(it->second);
        return anim;
    }

    template <class T> T& Configure(T& c) {
        auto it = data_.fields.find(T::StaticType().name());
        if (it == data_.fields.end()) return c;
        for (const auto& [name, text] : it->second)
            if (const sc::FieldInfo* f = c.type().FindField(name)) f->set(c, text);
        return c;
    }

private:
    sc::Scene& scene_;
    const PlayerData& data_;
};

sc::GameObject& BuildPlayer(sc::Scene& scene, const PlayerData& data) {
    Builder b(scene, data);
    sc::Runtime& rt = scene.runtime();

    // ---- the body, on every peer ----
    sc::GameObject& root = scene.CreateObject(kPlayerTemplate);
    root.SetTag("Player");
    root.layer = layers::Player;
    auto& body = b.Configure(root.AddComponent<sc::Rigidbody>());
    body.SetFreezeRotation(true);
    // Other peers' copies move only where the network puts them; the owner's controller
    // makes its own body dynamic every frame.
    body.isKinematic = true;
    auto& capsule = b.Configure(root.AddComponent<sc::CapsuleCollider>());
    auto& view = root.AddComponent<sc::NetView>();
    root.AddComponent<sc::NetTransformSync>();
    auto& gfx = root.AddComponent<PlayerGFX>();
    auto& rope = b.Configure(root.AddComponent<sc::SpringJoint>());
    rope.minDistance = 0;
    rope.maxDistance = 0;

    // ---- the third-person presentation ----
    sc::GameObject& third = b.Object("ThirdPerson", root);
    auto& gfxAnim = b.Rig("GFXAnim", third);
    sc::GameObject& model = b.Object("Model", third);
    auto& mesh = model.AddComponent<sc::SkinnedMeshRenderer>();
    mesh.primitive = sc::PrimitiveType::Capsule;
    auto& hitVolume = b.Configure(model.AddComponent<sc::CapsuleCollider>());
    hitVolume.SetEnabled(false);
    sc::GameObject& weapons = b.Object("Weapons", third);
    b.Point("Muzzle", weapons);
    sc::GameObject& nameTag = b.Point("NameTag", third);
    nameTag.AddComponent<sc::TextMesh>();
    nameTag.AddComponent<NameTag>();
    b.Point("RopeStart", third);
    sc::GameObject& shield = b.Object("RiotShieldCollider", third, {0, 0, 0.6f});
    shield.SetTag("RiotShield");
    shield.AddComponent<sc::BoxCollider>().size = {0.8f, 1.6f, 0.1f};
    shield.SetActive(false);
    DetectObstruction& forwardGfx = b.Sensor("Rappel_ForwardDetectGFX", third);
    sc::GameObject& ropeLine = b.Object("Rope", root);
    ropeLine.AddComponent<sc::LineRenderer>().SetEnabled(false);

    // ---- the first-person controller, on the owner's peer ----
    sc::GameObject& ctl = b.Object("Controller", root);
    auto& player = b.Configure(ctl.AddComponent<Player>());  // before the controller: see UpdateSounds
    auto& fpc = b.Configure(ctl.AddComponent<FirstPersonController>());

    sc::GameObject& sensors = b.Object("Sensors", ctl);
    fpc.DetectGround = &b.Sensor("DetectGround", sensors);
    player.vault_obs = &b.Sensor("vault_obs", sensors);
    player.forward_obs = &b.Sensor("forward_obs", sensors);
    player.rappel_up_detect = &b.Sensor("rappel_up_detect", sensors);
    player.Wall_Above = &b.Sensor("Wall_Above", sensors);
    player.Rappel_ForwardDetect = &b.Sensor("Rappel_ForwardDetect", sensors);
    player.Rappel_GroundDetect = &b.Sensor("Rappel_GroundDetect", sensors);
    player.Rappel_ForwardDetectGFX = &forwardGfx;
    player.detectRevive = &b.Sensor("detectRevive", sensors);
    player.KnifeDetect = &b.Sensor("KnifeDetect", sensors);
    player.MinicamDetect = &b.Sensor("MinicamDetect", sensors);

    sc::GameObject& pivot = b.Point("CamRotation", ctl);
    sc::GameObject& leanCam = b.Object("LeanCamera", pivot);
    player.LeanCamera = &b.Rig("LeanCamera", leanCam);
    sc::GameObject& camObj = b.Object("Main Camera", leanCam);
    camObj.SetTag("MainCamera");
    auto& camera = b.Configure(camObj.AddComponent<sc::Camera>());
    player.camshake = &camObj.AddComponent<sc::CameraShaker>();
    camObj.AddComponent<sc::AudioListener>();
    player.flash_detect = &b.Sensor("flash_detect", camObj);
    player.flash_lamp_detect = &b.Sensor("flash_lamp_detect", camObj);

    sc::GameObject& leanWeapon = b.Object("LeanWeapon", camObj);
    player.LeanWeapon = &b.Rig("LeanWeapon", leanWeapon);
    b.Object("WeaponHolder", leanWeapon);
    sc::GameObject& gadgets = b.Object("Gadgets", leanWeapon);
    player.Gadgets = &gadgets;
    player.GadgetsAnim = &b.Rig("GadgetsAnim", gadgets);
    player.GrenadeMesh = &b.Object("GrenadeMesh", gadgets);
    player.FlashBangMesh = &b.Object("FlashBangMesh", gadgets);
    player.EMPMesh = &b.Object("EMPMesh", gadgets);
    for (const char* name : {"Tablet", "Syringe", "Charge", "Bag"})
        player.GadgetsInAnimation.push_back(&b.Object(name, gadgets));
    sc::GameObject& knife = b.Object("Knife", gadgets);
    player.KnifeGO = &knife;
    player.KnifeAnim = &b.Rig("KnifeAnim", knife);
    player.flashbanglaunch = &b.Point("flashbanglaunch", camObj);
    player.dronelaunch = &b.Point("dronelaunch", camObj);
    player.HookLaunchPos = &b.Point("HookLaunchPos", camObj);
    player.hookstart = &b.Point("hookstart", camObj);

    player.vaultposref = &b.Point("vaultposref", ctl);

    sc::GameObject& steps = b.Object("FootstepAudio", ctl, {0, -1, 0});
    auto& stepSource = steps.AddComponent<sc::AudioSource>();
    stepSource.playOnAwake = false;
    stepSource.spatial = true;
    auto& footsteps = steps.AddComponent<SoundManager>();
    sc::Audio& audio = sc::Audio::Of(rt);
    for (const auto& [clip, length] : data.footsteps) {
        sc::AudioClipRef c = audio.FindClip(clip);
        footsteps.clips.push_back(c ? c : audio.AddClip(clip, length));
    }
    player.footstepAudio = &footsteps;

    sc::GameObject& hookRope = b.Object("HookRope", ctl);
    player.hookrend = &hookRope.AddComponent<sc::LineRenderer>();
    player.hookrend->SetEnabled(false);
    sc::GameObject& anchor = b.Object("SpringObject", ctl);
    player.springObject = &anchor;
    player.springObjDetection = &b.Sensor("springObjDetection", anchor);
    sc::GameObject& hookHead = b.Object("HookHead", ctl);
    hookHead.AddComponent<sc::MeshRenderer>().primitive = sc::PrimitiveType::Sphere;
    player.HookTemplate = &hookHead;
    rope.SetConnectedObject(&anchor);

    // ---- links ----
    player.cam = &camera;
    player.cc = &capsule;
    player.playerGFX = &gfx;
    player.pv = &view;
    player.CamRotation = &pivot.transform();
    player.hookspring = &rope;
    player.thirdperson_GFX = &weapons;
    player.GFX = &third;
    player.GFXAnim = &gfxAnim;
    fpc.cam = &pivot.transform();
    fpc.player = &player;
    gfx.player = &player;
    gfx.GFXAnim = &gfxAnim;
    gfx.GFXMesh = &model;
    gfx.cc = &hitVolume;
    gfx.Controller = &ctl;
    gfx.nametag = &nameTag;
    gfx.Name = nameTag.GetComponent<sc::TextMesh>();

    // PlayerGFX switches it on for the owner once the body is networked.
    ctl.SetActive(false);
    return root;
}

}  // namespace

void RegisterPlayerTemplate(sc::Runtime& runtime) {
    std::shared_ptr<const PlayerData> data = LoadPlayerData(runtime);
    runtime.templates().Register(kPlayerTemplate, [data](sc::Scene& scene) -> sc::GameObject& {
        return BuildPlayer(scene, *data);
    });
}

}  // namespace game::content
