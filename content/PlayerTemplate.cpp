// The networked player template ("Player"): a body that every peer holds, and the
// first-person controller inside it that runs on the owner's peer only.
//
//   Player (root, tag "Player")      Rigidbody, CapsuleCollider, NetView, NetTransformSync,
//   |                                PlayerGFX, SpringJoint (the rope, to SpringObject)
//   +- ThirdPerson (GFX)             Animator (GFXAnim), NetTransformSync (the owner's pose
//   |  |                             of the model), sensor Rappel_ForwardDetectGFX
//   |  +- Model (GFXMesh)            BodyPose, CapsuleCollider (off: the other peers' hit
//   |  |  |                          volume, switched on by the presentation)
//   |  |  +- Rig                     torso, head (its face: OtherGFX), arms, legs (Body.h)
//   |  |     +- ...Hands
//   |  |        +- Weapons (thirdperson_GFX)  Muzzle; one gun model per gun index (CurrentWeapon)
//   |  +- NameTag                    TextMesh
//   |  +- RopeStart, RiotShieldCollider (off, tag "RiotShield")
//   +- Rope                          LineRenderer (off): the rope others see
//   +- Controller (off)              Player, FirstPersonController
//      +- Sensors                    DetectGround, vault_obs, forward_obs, ... (triggers)
//      +- CamRotation (pitch pivot)
//      |  +- LeanCamera              Animator ("Lean"; "Lean", "Vault", "Die")
//      |     +- Main Camera          Camera, CameraShaker, AudioListener; flash sensors
//      |        +- LeanWeapon        Animator ("Lean")
//      |        |  +- WeaponHolder   the first-person guns go here
//      |        |  +- Gadgets (off)  Animator (GadgetsAnim), the held models (off)
//      |        |  +- Knife (off)    Animator (KnifeAnim); beside the rig, which a knife
//      |        |                    attack leaves hidden
//      |        +- flashbanglaunch, dronelaunch, HookLaunchPos, hookstart
//      +- vaultposref, FootstepAudio (SoundManager), HookRope (LineRenderer, off; GrappleJiggle)
//      +- SpringObject               springObjDetection; detached at creation
//      +- HookHead (HookTemplate)    detached at creation, hidden
//
// The controller object starts inactive: the presentation switches it on for the owner.
// Every value (speeds, drags, sizes, placements, state machines) comes from
// data/player.json, read once when the template is registered.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/Body.h"
#include "content/Builders.h"
#include "content/Content.h"
#include "content/GunRecords.h"
#include "content/WeaponTemplates.h"
#include "common/GadgetTable.h"
#include "common/Layers.h"
#include "frontend/SoundManager.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/app/Runtime.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/camshake/CameraShaker.h"
#include "platform/core/DataReader.h"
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
#include "content/Sensors.h"
#include "common/Messages.h"
#include "player/FirstPersonController.h"
#include "player/GadgetActions.h"
#include "player/GadgetBelt.h"
#include "player/Player.h"
#include "player/PlayerGFX.h"
#include "player/ReviveCollider.h"
#include "weapons/GrappleJiggle.h"
#include "weapons/WeaponManager.h"

namespace game::content {
namespace {

/// Everything the template reads from its data file, checked once.
struct PlayerData {
    TemplateData parts;
    std::vector<std::pair<std::string, float>> footsteps;  // clip name, length
    /// The guns' records: their third-person models, by gun index.
    std::shared_ptr<const GunRecords> guns;
    sc::Vec3 headSize{0.3f, 0.3f, 0.3f};
    sc::Color bodyColor{0.3f, 0.35f, 0.3f};
    sc::Color headColor{0.2f, 0.24f, 0.2f};
    /// Shared by every operator's parts; made once the colours are read.
    std::shared_ptr<const BodyLooks> looks;
    /// The held guns' looks, by gun index.
    std::vector<GunLooks> gunLooks;
    PoseTuning poses;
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
    if (name == "GrappleJiggle") return &GrappleJiggle::StaticType();
    return nullptr;
}

// Values that would break a rule of the body rather than just tune it.
struct Limit {
    const char* type;
    const char* field;
    sc::Range range;
};
const Limit kLimits[] = {
    {"Player", "vault_time", sc::Range::Above(0)},  // a vault must end
    {"Player", "dragAir", sc::Range::AtLeast(0)},   // negative drag speeds the body up without end
    {"Player", "dragGround", sc::Range::AtLeast(0)},
    {"Rigidbody", "mass", sc::Range::Above(0)},
    {"CapsuleCollider", "radius", sc::Range::Above(0)},
    {"CapsuleCollider", "height", sc::Range::Above(0)},
};

// The entries the template looks up by name; a file without one of them is reported once
// when it is read, and the part is built with a small default.
constexpr const char* kSensorNames[] = {
    "DetectGround", "vault_obs", "forward_obs", "rappel_up_detect", "Wall_Above", "Rappel_ForwardDetect",
    "Rappel_GroundDetect", "Rappel_ForwardDetectGFX", "springObjDetection", "flash_detect",
    "flash_lamp_detect", "detectRevive", "KnifeDetect", "MinicamDetect"};
constexpr const char* kPointNames[] = {"CamRotation", "vaultposref", "flashbanglaunch", "dronelaunch",
                                       "HookLaunchPos", "hookstart", "Muzzle", "RopeStart", "NameTag", "Head"};
constexpr const char* kRigNames[] = {"LeanCamera", "LeanWeapon", "GadgetsAnim", "KnifeAnim", "GFXAnim"};

std::shared_ptr<const PlayerData> LoadPlayerData(sc::Runtime& rt) {
    auto data = std::make_shared<PlayerData>();
    data->guns = Guns(rt);
    for (const GunRecord& g : data->guns->guns) data->gunLooks.emplace_back(g.model.color);
    sc::DataReader doc = sc::DataReader::Open(DataDir(rt) + "/player.json", rt.log(),
                                              "the player is built with its defaults and small sensors");
    if (!doc.ok()) {
        data->looks = std::make_shared<BodyLooks>(data->bodyColor, data->headColor);
        data->poses = Poses(rt);
        return data;
    }
    // A gadget's own numbers sit under its behaviour's type name (GadgetActions.h).
    std::shared_ptr<const GadgetTable> gadgets = Gadgets(rt);
    const sc::ComponentTypes& types = rt.templates().components();
    auto typeOf = [&](const std::string& name) -> const sc::TypeInfo* {
        if (const sc::TypeInfo* t = ConfigurableType(name)) return t;
        for (const GadgetRecord& r : gadgets->records)
            if (r.behaviour == name) return types.Find(name);
        return nullptr;
    };
    ReadFields(doc, data->parts, typeOf,
               [](const std::string& type, const sc::FieldInfo& f) -> std::optional<sc::Range> {
                   for (const Limit& l : kLimits)
                       if (type == l.type && f.name == l.field) return l.range;
                   return std::nullopt;
               });
    ReadPoints(doc, data->parts);
    ReadSensors(doc, data->parts);
    ReadAnimators(doc, data->parts);
    for (sc::DataReader& e : doc.List("footsteps")) {
        if (!e.ExpectObject()) continue;
        std::string clip;
        float length = 0;
        e.Read("clip", clip, sc::Required);
        e.Read("length", length, sc::Required, sc::Range{0, 3600, true});
        if (!e.skipped()) data->footsteps.emplace_back(clip, length);
    }
    if (sc::DataReader look = doc.Object("thirdPerson"); look.ok()) {
        look.Read("bodyColor", data->bodyColor);
        look.Read("headColor", data->headColor);
        look.Read("headSize", data->headSize, sc::Optional, {0.01, 2});
        look.WarnUnknownKeys();
    }
    doc.WarnUnknownKeys();
    data->looks = std::make_shared<BodyLooks>(data->bodyColor, data->headColor);
    data->poses = Poses(rt);
    std::string missing;
    auto need = [&](const auto& names, const auto& have, const char* group) {
        for (const char* n : names)
            if (!have.count(n)) missing += std::string(missing.empty() ? "" : ", ") + group + "." + n;
    };
    need(kSensorNames, data->parts.sensors, "sensors");
    need(kPointNames, data->parts.points, "points");
    need(kRigNames, data->parts.animators, "animators");
    if (!missing.empty()) rt.log().Warning("player.json: no " + missing + "; those parts are built with small defaults");
    return data;
}

// ---- building ----

/// The parts one piece of the template builds and a later one links to.
struct PlayerParts {
    sc::GameObject* root = nullptr;
    PlayerGFX* gfx = nullptr;
    sc::SpringJoint* rope = nullptr;
    sc::CapsuleCollider* capsule = nullptr;
    // The third-person presentation.
    sc::GameObject* third = nullptr;
    sc::Animator* gfxAnim = nullptr;
    sc::GameObject* model = nullptr;
    sc::CapsuleCollider* hitVolume = nullptr;
    sc::GameObject* weapons = nullptr;
    sc::GameObject* muzzle = nullptr;
    sc::GameObject* nameTag = nullptr;
    sc::GameObject* ropeStart = nullptr;
    sc::GameObject* shield = nullptr;
    DetectObstruction* forwardGfx = nullptr;
    sc::LineRenderer* ropeRenderer = nullptr;
    // The first-person controller.
    sc::GameObject* ctl = nullptr;
    sc::NetView* controllerView = nullptr;
    Player* player = nullptr;
    FirstPersonController* fpc = nullptr;
    sc::GameObject* pivot = nullptr;
    sc::Camera* camera = nullptr;
};

// ---- the body, on every peer ----
void BuildBody(sc::Scene& scene, TemplateBuilder& b, PlayerParts& p) {
    sc::GameObject& root = scene.CreateObject(kPlayerTemplate);
    root.SetTag("Player");
    root.layer = layers::Player;
    auto& body = b.Configure(root.AddComponent<sc::Rigidbody>());
    body.SetFreezeRotation(true);
    // Other peers' copies move only where the network puts them; the owner's controller
    // makes its own body dynamic every frame.
    body.isKinematic = true;
    p.capsule = &b.Configure(root.AddComponent<sc::CapsuleCollider>());
    root.AddComponent<sc::NetView>();
    root.AddComponent<sc::NetTransformSync>();
    p.gfx = &root.AddComponent<PlayerGFX>();
    p.rope = &b.Configure(root.AddComponent<sc::SpringJoint>());
    p.rope->minDistance = 0;
    p.rope->maxDistance = 0;
    p.root = &root;
}

// ---- the third-person presentation ----
void BuildThirdPerson(sc::Scene& scene, TemplateBuilder& b, const PlayerData& data, PlayerParts& p) {
    sc::GameObject& third = b.Object("ThirdPerson", *p.root);
    p.gfxAnim = &b.Rig("GFXAnim", third);
    // The owner places and tilts the model itself (the rope pose); the others follow.
    third.AddComponent<sc::NetTransformSync>();
    sc::GameObject& model = b.Object("Model", third);
    p.hitVolume = &b.Configure(model.AddComponent<sc::CapsuleCollider>());
    p.hitVolume->SetEnabled(false);
    // The body's origin is its middle: the soles are half the capsule below it.
    const float feet = p.capsule->height / 2 - p.capsule->center.y;
    auto headAt = data.parts.points.find("Head");
    const float headY = feet + (headAt != data.parts.points.end() ? headAt->second.y : 0.85f);
    const BodyDims dims = Proportions(headY, data.headSize.y / 2, p.capsule->radius);
    BodyPose& pose = BuildBody(scene, model, dims, *data.looks, data.poses, feet, p.gfxAnim);
    if (sc::GameObject* face = pose.parts.face.get()) p.gfx->OtherGFX.push_back(face->GetComponent<sc::MeshRenderer>());
    sc::GameObject& weapons = b.Object("Weapons", *pose.parts.hands);
    sc::GameObject& muzzle = b.Point("Muzzle", weapons);
    // The grip in the hands; the smoke leaves the shown gun's barrel (WeaponSwitchRPC).
    for (size_t i = 0; i < data.guns->guns.size(); ++i) {
        const GunRecord& g = data.guns->guns[i];
        sc::GameObject& gun = b.Object("Gun " + g.key, weapons);
        GunModel m = BuildGunModel(scene, gun, g, data.gunLooks[i], GunView::Held);
        const float fit = m.length > 0 ? sc::Mathf::Clamp(g.model.size.z / m.length, 0.5f, 1.5f) : 1;
        gun.transform().localScale = sc::Vec3::one() * fit;
        gun.SetActive(false);
        p.gfx->CurrentWeapon.push_back(&gun);
        p.gfx->CurrentMuzzle.push_back(m.muzzle * fit);
    }
    sc::GameObject& nameTag = b.Point("NameTag", third);
    nameTag.AddComponent<sc::TextMesh>();
    nameTag.AddComponent<NameTag>();
    p.ropeStart = &b.Point("RopeStart", third);
    sc::GameObject& shield = b.Object("RiotShieldCollider", third, {0, 0, 0.6f});
    shield.SetTag("RiotShield");
    shield.AddComponent<sc::BoxCollider>().size = {0.8f, 1.6f, 0.1f};
    shield.SetActive(false);
    p.forwardGfx = &b.Sensor("Rappel_ForwardDetectGFX", third);
    sc::GameObject& ropeLine = b.Object("Rope", *p.root);
    p.ropeRenderer = &ropeLine.AddComponent<sc::LineRenderer>();
    p.ropeRenderer->SetWidth(0.03f);
    p.ropeRenderer->SetEnabled(false);
    p.third = &third;
    p.model = &model;
    p.weapons = &weapons;
    p.muzzle = &muzzle;
    p.nameTag = &nameTag;
    p.shield = &shield;
}

// ---- the first-person controller, on the owner's peer: its sensors ----
void BuildController(sc::Scene& scene, TemplateBuilder& b, const PlayerData& data, PlayerParts& p) {
    sc::Runtime& rt = scene.runtime();
    sc::GameObject& ctl = b.Object("Controller", *p.root);
    // The controller's own identity: its "DownedRPC" reaches every copy of the controller,
    // beside the presentation's on the body.
    p.controllerView = &ctl.AddComponent<sc::NetView>();
    Player& player = b.Configure(ctl.AddComponent<Player>());  // before the controller: see UpdateSounds
    FirstPersonController& fpc = b.Configure(ctl.AddComponent<FirstPersonController>());
    // The gadgets of the records read when the body is built, of the types registered then.
    GadgetBelt& belt = ctl.AddComponent<GadgetBelt>();
    belt.Equip(Gadgets(rt), rt.templates().components());
    for (int i = 0; i < static_cast<int>(belt.Table().size()); ++i) {
        auto* action = dynamic_cast<sc::Component*>(belt.Action(i));
        if (!action) continue;
        auto it = data.parts.fields.find(action->typeName());
        if (it != data.parts.fields.end()) it->second.ApplyTo(*action, rt.log());
    }

    sc::GameObject& sensors = b.Object("Sensors", ctl);
    fpc.DetectGround = &b.Sensor("DetectGround", sensors);
    player.vault_obs = &b.Sensor("vault_obs", sensors);
    player.forward_obs = &b.Sensor("forward_obs", sensors);
    player.rappel_up_detect = &b.Sensor("rappel_up_detect", sensors);
    player.Wall_Above = &b.Sensor("Wall_Above", sensors);
    player.Rappel_ForwardDetect = &b.Sensor("Rappel_ForwardDetect", sensors);
    player.Rappel_GroundDetect = &b.Sensor("Rappel_GroundDetect", sensors);
    player.Rappel_ForwardDetectGFX = p.forwardGfx;
    player.detectRevive = &b.Sensor("detectRevive", sensors);
    player.KnifeDetect = &b.Sensor("KnifeDetect", sensors);
    // Either device action picks up both kinds of the player's own devices.
    DetectObstruction& pickUp = b.Sensor("MinicamDetect", sensors);
    for (DeviceAction* device : ctl.GetComponents<DeviceAction>()) device->pickUpReach = &pickUp;
    p.ctl = &ctl;
    p.player = &player;
    p.fpc = &fpc;
}

// ---- the first-person view: camera, guns, the gadget rig and the launch points ----
void BuildFirstPersonView(sc::Scene& scene, TemplateBuilder& b, const PlayerData& data, PlayerParts& p) {
    Player& player = *p.player;
    sc::GameObject& pivot = b.Point("CamRotation", *p.ctl);
    sc::GameObject& leanCam = b.Object("LeanCamera", pivot);
    player.LeanCamera = &b.Rig("LeanCamera", leanCam);
    sc::GameObject& camObj = b.Object("Main Camera", leanCam);
    camObj.SetTag("MainCamera");
    p.camera = &b.Configure(camObj.AddComponent<sc::Camera>());
    player.camshake = &camObj.AddComponent<sc::CameraShaker>();
    camObj.AddComponent<sc::AudioListener>();
    player.flash_detect = &b.Sensor("flash_detect", camObj);
    player.flash_lamp_detect = &b.Sensor("flash_lamp_detect", camObj);

    sc::GameObject& leanWeapon = b.Object("LeanWeapon", camObj);
    player.LeanWeapon = &b.Rig("LeanWeapon", leanWeapon);
    sc::GameObject& holder = b.Object("WeaponHolder", leanWeapon);
    // The guns sway against the look and the body's motion, and settle in a bounded time.
    auto& sway = holder.AddComponent<GunSway>();
    sway.restTime = data.guns->sway.restTime;
    sway.maxOffset = data.guns->sway.maxOffset;
    BuildGuns(scene, holder);
    sc::GameObject& gadgets = b.Object("Gadgets", leanWeapon);
    player.Gadgets = &gadgets;
    player.GadgetsAnim = &b.Rig("GadgetsAnim", gadgets);
    // Held models show only while their gadget is in the hand.
    sc::GameObject& grenade = b.Object("GrenadeMesh", gadgets);
    sc::GameObject& flashbang = b.Object("FlashBangMesh", gadgets);
    sc::GameObject& emp = b.Object("EMPMesh", gadgets);
    for (sc::GameObject* held : {&grenade, &flashbang, &emp}) held->SetActive(false);
    if (auto* a = p.ctl->GetComponent<GrenadeThrow>()) a->heldModel = &grenade;
    if (auto* a = p.ctl->GetComponent<FlashbangThrow>()) a->heldModel = &flashbang;
    if (auto* a = p.ctl->GetComponent<EMPThrow>()) a->heldModel = &emp;
    for (const char* name : {"Tablet", "Syringe", "Charge", "Bag"})
        player.GadgetsInAnimation.push_back(&b.Object(name, gadgets));
    sc::GameObject& knife = b.Object("Knife", leanWeapon);
    player.KnifeGO = &knife;
    player.KnifeAnim = &b.Rig("KnifeAnim", knife);
    knife.SetActive(false);
    player.flashbanglaunch = &b.Point("flashbanglaunch", camObj);
    sc::GameObject& droneLaunch = b.Point("dronelaunch", camObj);
    if (auto* a = p.ctl->GetComponent<DroneLaunch>()) a->launchPoint = &droneLaunch;
    if (auto* a = p.ctl->GetComponent<MinicamThrow>()) a->launchPoint = player.flashbanglaunch;
    player.HookLaunchPos = &b.Point("HookLaunchPos", camObj);
    player.hookstart = &b.Point("hookstart", camObj);
    player.vaultposref = &b.Point("vaultposref", *p.ctl);
    p.pivot = &pivot;
}

// ---- footsteps, and the hook with its rope ----
void BuildFootstepsAndHook(sc::Scene& scene, TemplateBuilder& b, const PlayerData& data, PlayerParts& p) {
    Player& player = *p.player;
    sc::GameObject& steps = b.Object("FootstepAudio", *p.ctl, {0, -1, 0});
    auto& stepSource = steps.AddComponent<sc::AudioSource>();
    stepSource.playOnAwake = false;
    stepSource.spatial = true;
    auto& footsteps = steps.AddComponent<SoundManager>();
    sc::Audio& audio = sc::Audio::Of(scene.runtime());
    for (const auto& [clip, length] : data.footsteps) {
        sc::AudioClipRef c = audio.FindClip(clip);
        footsteps.clips.push_back(c ? c : audio.AddClip(clip, length));
    }
    player.footstepAudio = &footsteps;

    sc::GameObject& hookRope = b.Object("HookRope", *p.ctl);
    player.hookrend = &hookRope.AddComponent<sc::LineRenderer>();
    player.hookrend->SetEnabled(false);
    auto& jiggle = b.Configure(hookRope.AddComponent<GrappleJiggle>());
    player.jiggle = &jiggle;
    sc::GameObject& anchor = b.Object("SpringObject", *p.ctl);
    player.springObject = &anchor;
    player.springObjDetection = &b.Sensor("springObjDetection", anchor);
    sc::GameObject& hookHead = b.Object("HookHead", *p.ctl);
    hookHead.AddComponent<sc::MeshRenderer>().primitive = sc::PrimitiveType::Sphere;
    player.HookTemplate = &hookHead;
    jiggle.rend = player.hookrend;
    jiggle.Hookstart = player.hookstart;
    jiggle.Hook = &hookHead;
    p.rope->SetConnectedObject(&anchor);
}

// ---- links between the pieces ----
void LinkPlayer(PlayerParts& p) {
    Player& player = *p.player;
    PlayerGFX& gfx = *p.gfx;
    player.cam = p.camera;
    player.cc = p.capsule;
    player.playerGFX = &gfx;
    player.pv = p.controllerView;
    player.CamRotation = &p.pivot->transform();
    player.hookspring = p.rope;
    player.thirdperson_GFX = p.weapons;
    player.GFX = p.third;
    player.GFXAnim = p.gfxAnim;
    p.fpc->cam = &p.pivot->transform();
    p.fpc->player = &player;
    gfx.player = &player;
    gfx.GFXAnim = p.gfxAnim;
    gfx.GFXMesh = p.model;
    gfx.cc = p.hitVolume;
    gfx.Controller = p.ctl;
    gfx.nametag = p.nameTag;
    gfx.Name = p.nameTag->GetComponent<sc::TextMesh>();
    gfx.MuzzlePos = p.muzzle;
    gfx.lineRend = p.ropeRenderer;
    gfx.startpos = p.ropeStart;
    gfx.RiotShieldCollider = p.shield;
}

sc::GameObject& BuildPlayer(sc::Scene& scene, const PlayerData& data) {
    TemplateBuilder b(scene, data.parts);
    PlayerParts p;
    BuildBody(scene, b, p);
    BuildThirdPerson(scene, b, data, p);
    BuildController(scene, b, data, p);
    BuildFirstPersonView(scene, b, data, p);
    BuildFootstepsAndHook(scene, b, data, p);
    LinkPlayer(p);
    // PlayerGFX switches it on for the owner once the body is networked.
    p.ctl->SetActive(false);
    return *p.root;
}

// The revive pulse: a short-lived sensor for downed bodies, networked so that every peer
// holds a copy and the downed player's own peer revives it.
sc::GameObject& BuildRevivePulse(sc::Scene& scene, const PlayerData& data) {
    sc::GameObject& root = scene.CreateObject(std::string(spawn::ReviveCollider));
    root.layer = layers::Sensor;
    root.AddComponent<sc::NetView>();
    auto& pulse = root.AddComponent<ReviveCollider>();
    auto it = data.parts.sensors.find("ReviveCollider");
    SensorShape shape = it != data.parts.sensors.end() ? it->second
                                                       : SensorShape{.center = {}, .size = {2, 2, 2}, .tag = "DownedPlayer", .tag2 = "", .checkPV = false};
    pulse.PlayerDetect = &BoxSensor(scene, "PlayerDetect", &root.transform(), shape);
    return root;
}

}  // namespace

void RegisterPlayerTemplate(sc::Runtime& runtime) {
    RegisterGadgetActions(runtime.templates().components());
    std::shared_ptr<const PlayerData> data = LoadPlayerData(runtime);
    runtime.templates().Register(kPlayerTemplate, [data](sc::Scene& scene) -> sc::GameObject& {
        return BuildPlayer(scene, *data);
    });
    runtime.templates().Register(std::string(spawn::ReviveCollider), [data](sc::Scene& scene) -> sc::GameObject& {
        return BuildRevivePulse(scene, *data);
    });
}

}  // namespace game::content
