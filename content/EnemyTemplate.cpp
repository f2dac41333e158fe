// The guard templates ("Spawnables/Enemy", the rifle guard, and "Spawnables/EnemyShotgun")
// and the intel bag ("Spawnables/BagIntel"), room objects the host places in the chosen map.
//
//   Enemy (root, tag "enemy")     NetView, NetTransformSync (position), Rigidbody (kinematic
//   |                             while alive: walks set its position), CapsuleCollider, EnemyAI,
//   |                             EnemyHealth, GuardPatrol, Animator
//   +- GFXRotation                NetTransformSync (rotation): the facing body
//   |  +- Body                    ragdoll part: Rigidbody, CapsuleCollider "EnemyCollider"
//   |  +- Head                    ragdoll part: Rigidbody, SphereCollider "EnemyHeadCollider"
//   |  +- Model                   BodyPose: the drawn guard, its gun in its hands (Body.h)
//   |  +- Muzzle                  AudioSource (the shot)
//   |  +- Vision1..3              the vision volumes (DetectObsParent on GFXRotation)
//   |  +- DetectGroundForward, DetectWallForward
//   +- DetectGround, Footsteps (SoundManager)
//
// The hit colliders enclose the root's capsule, so a gun ray meets a tagged part first. They
// are not drawn: the model is, and a dead guard's model falls and lies while the colliders
// do as the ragdoll does. All values come from data/enemy.json (the motion from
// data/poses.json, the held gun from data/guns.json); guard and bag placements per map from
// data/guards.json.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/DetectObstruction.h"
#include "common/Layers.h"
#include "common/Tags.h"
#include "content/Body.h"
#include "content/Builders.h"
#include "content/GunRecords.h"
#include "content/WeaponTemplates.h"
#include "content/Content.h"
#include "content/Maps.h"
#include "enemies/BagIntel.h"
#include "enemies/EnemyAI.h"
#include "frontend/ThermalVisionTargets.h"
#include "enemies/EnemyHealth.h"
#include "enemies/GuardFootsteps.h"
#include "enemies/GuardPatrol.h"
#include "frontend/SoundManager.h"
#include "mission/LevelHolder.h"
#include "mission/Manager.h"
#include "mission/MapTable.h"
#include "common/Messages.h"
#include "platform/anim/Animator.h"
#include "platform/app/Runtime.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/DataReader.h"
#include "platform/core/Log.h"
#include "platform/net/NetTransformSync.h"
#include "platform/net/NetView.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/Scene.h"

namespace game::content {
namespace {

struct GuardKind {
    std::string name;
    sc::Color color{0.5f, 0.2f, 0.2f};
    TemplateData parts;
    std::shared_ptr<const BodyLooks> looks;
};

/// A gun a guard holds, and its looks.
struct HeldGun {
    const GunRecord* record = nullptr;
    std::shared_ptr<const GunLooks> looks;
};

struct EnemyData {
    TemplateData shared;  // points, sensors, animators
    std::vector<GuardKind> kinds;
    float bodyRadius = 0.3f, bodyHeight = 1.4f, mass = 70;
    float hitRadius = 0.36f, hitHeight = 1.6f;
    sc::Vec3 headCenter{0, 1.62f, 0};
    float headRadius = 0.2f;
    sc::Color headColor{0.85f, 0.7f, 0.55f};
    std::string gunClip = "EnemyGunshot";
    float gunClipLength = 0.35f;
    sc::Vec3 bagSize{0.5f, 0.35f, 0.3f};
    sc::Color bagColor{0.85f, 0.75f, 0.1f};
    PoseTuning poses;
    /// The guns the guards hold: the first of the players' rifles, or shotguns for a kind
    /// configured as a shotgun guard.
    std::shared_ptr<const GunRecords> guns;
    HeldGun rifle, shotgun;
};

// Only the components that BuildGuard passes to Configure belong here. A type added to this list
// without a matching Configure call would have its values read but not applied.
const sc::TypeInfo* ConfigurableType(const std::string& name) {
    if (name == "EnemyAI") return &EnemyAI::StaticType();
    if (name == "EnemyHealth") return &EnemyHealth::StaticType();
    return nullptr;
}

// The sensor names BuildGuard and BuildBag ask the builder for; keep the list in step with those
// calls, since it decides which missing sensors are reported.
constexpr const char* kSensorNames[] = {"Vision1", "Vision2", "Vision3", "DetectGround",
                                        "DetectGroundForward", "DetectWallForward", "BagPickup"};

const GunRecord* GuardGun(const GunRecords& guns, bool shotgun) {
    for (const GunRecord& g : guns.guns)
        if ((g.form == GunForm::Shotgun) == shotgun && g.form != GunForm::Pistol && g.form != GunForm::Sniper) return &g;
    return guns.At(0);
}

/// The looks, motion and guns every guard of the device shares.
void Dress(sc::Runtime& rt, EnemyData& data) {
    data.poses = Poses(rt);
    data.guns = Guns(rt);
    for (GuardKind& k : data.kinds) k.looks = std::make_shared<BodyLooks>(k.color, data.headColor);
    for (bool shotgun : {false, true}) {
        HeldGun& held = shotgun ? data.shotgun : data.rifle;
        held.record = GuardGun(*data.guns, shotgun);
        if (held.record) held.looks = std::make_shared<GunLooks>(held.record->model.color);
    }
}

std::shared_ptr<const EnemyData> LoadEnemyData(sc::Runtime& rt) {
    auto data = std::make_shared<EnemyData>();
    sc::DataReader doc = sc::DataReader::Open(DataDir(rt) + "/enemy.json", rt.log(),
                                              "guards are built with their defaults and small sensors");
    if (!doc.ok()) {
        data->kinds.push_back({"Enemy", {}, {}, {}});
        Dress(rt, *data);
        return data;
    }
    ReadPoints(doc, data->shared);
    ReadSensors(doc, data->shared);
    ReadAnimators(doc, data->shared);
    for (auto& [name, kind] : doc.Members("kinds", sc::Required)) {
        if (!kind.ExpectObject()) continue;
        GuardKind k;
        k.name = name;
        kind.Read("color", k.color);
        ReadFields(kind, k.parts, ConfigurableType);
        kind.WarnUnknownKeys();
        data->kinds.push_back(std::move(k));
    }
    const sc::Range positive = sc::Range::Above(0);
    if (sc::DataReader body = doc.Object("body"); body.ok()) {
        body.Read("radius", data->bodyRadius, sc::Optional, positive);
        body.Read("height", data->bodyHeight, sc::Optional, positive);
        body.Read("mass", data->mass, sc::Optional, positive);
        body.WarnUnknownKeys();
    }
    if (sc::DataReader hit = doc.Object("hitBody"); hit.ok()) {
        hit.Read("radius", data->hitRadius, sc::Optional, positive);
        hit.Read("height", data->hitHeight, sc::Optional, positive);
        hit.WarnUnknownKeys();
    }
    if (sc::DataReader head = doc.Object("head"); head.ok()) {
        head.Read("center", data->headCenter, sc::Optional, {-5, 5});
        head.Read("radius", data->headRadius, sc::Optional, positive);
        head.WarnUnknownKeys();
    }
    doc.Read("headColor", data->headColor);
    if (sc::DataReader clip = doc.Object("gunClip"); clip.ok()) {
        clip.Read("name", data->gunClip);
        clip.Read("length", data->gunClipLength, sc::Optional, {0, 60});
        clip.WarnUnknownKeys();
    }
    if (sc::DataReader bag = doc.Object("bag"); bag.ok()) {
        bag.Read("size", data->bagSize, sc::Optional, {0.01, 10});
        bag.Read("color", data->bagColor);
        bag.WarnUnknownKeys();
    }
    doc.WarnUnknownKeys();
    for (const char* n : kSensorNames)
        if (!data->shared.sensors.count(n))
            rt.log().Warning(std::string("enemy.json: no sensors.") + n + "; that sensor is built small");
    if (data->kinds.empty()) data->kinds.push_back({"Enemy", {}, {}, {}});
    Dress(rt, *data);
    return data;
}

sc::GameObject& BuildGuard(sc::Scene& scene, const EnemyData& data, const GuardKind& kind) {
    sc::Runtime& rt = scene.runtime();
    TemplateData parts = data.shared;
    parts.fields = kind.parts.fields;
    TemplateBuilder b(scene, parts);

    sc::GameObject& root = scene.CreateObject(kind.name);
    root.SetTag(tags::Enemy);
    root.layer = layers::Enemy;
    auto& view = root.AddComponent<sc::NetView>();
    auto& sync = root.AddComponent<sc::NetTransformSync>();
    sync.syncRotation = false;
    auto& rb = root.AddComponent<sc::Rigidbody>();
    rb.isKinematic = true;
    rb.mass = data.mass;
    rb.SetFreezeRotation(true);
    auto& cc = root.AddComponent<sc::CapsuleCollider>();
    cc.radius = data.bodyRadius;
    cc.height = data.bodyHeight;
    cc.center = {0, data.bodyHeight / 2, 0};
    auto& anim = b.Rig("EnemyAnim", root);
    auto& ai = b.Configure(root.AddComponent<EnemyAI>());
    auto& health = b.Configure(root.AddComponent<EnemyHealth>());
    root.AddComponent<GuardPatrol>();  // the host hands it the placement's route

    sc::GameObject& gfx = b.Point("GFXRotation", root);
    gfx.AddComponent<sc::NetTransformSync>().syncPosition = false;

    sc::GameObject& bodyPart = b.Object("Body", gfx);
    bodyPart.SetTag(tags::EnemyCollider);
    auto& bodyRb = bodyPart.AddComponent<sc::Rigidbody>();
    bodyRb.isKinematic = true;
    auto& bodyCol = bodyPart.AddComponent<sc::CapsuleCollider>();
    bodyCol.radius = data.hitRadius;
    bodyCol.height = data.hitHeight;
    bodyCol.center = {0, data.hitHeight / 2, 0};
    // What thermal vision shows: a glowing shell just outside the body, hidden otherwise.
    sc::GameObject& outline = b.Object("ThermalOutline", bodyPart, {0, data.hitHeight / 2, 0});
    outline.transform().localScale = sc::Vec3{data.hitRadius * 2, data.hitHeight / 2, data.hitRadius * 2} * 1.15f;
    Shape(outline, sc::PrimitiveType::Capsule, {1.0f, 0.45f, 0.1f});
    root.AddComponent<ThermalVisionTargets>().Outline = &outline;

    sc::GameObject& head = b.Object("Head", gfx, data.headCenter);
    head.SetTag(tags::EnemyHeadCollider);
    auto& headRb = head.AddComponent<sc::Rigidbody>();
    headRb.isKinematic = true;
    head.AddComponent<sc::SphereCollider>().radius = data.headRadius;

    // The drawn guard: its head where the head collider is, its body inside the hit capsule.
    sc::GameObject& model = b.Object("Model", gfx);
    const BodyDims dims = Proportions(data.headCenter.y, data.headRadius, data.hitRadius);
    BodyPose& pose = BuildBody(scene, model, dims, *kind.looks, data.poses, 0, &anim);
    if (const HeldGun& gun = ai.IsShotgun ? data.shotgun : data.rifle; gun.record && gun.looks) {
        sc::GameObject& held = b.Object("Gun", *pose.parts.hands);
        const GunModel m = BuildGunModel(scene, held, *gun.record, *gun.looks, GunView::Held);
        if (m.length > 0) held.transform().localScale = sc::Vec3::one() * sc::Mathf::Clamp(gun.record->model.size.z / m.length, 0.5f, 1.5f);
    }

    sc::GameObject& muzzle = b.Point("Muzzle", gfx);
    auto& gunSound = muzzle.AddComponent<sc::AudioSource>();
    gunSound.spatial = true;
    sc::Audio& audio = sc::Audio::Of(rt);
    sc::AudioClipRef clip = audio.FindClip(data.gunClip);
    gunSound.clip = clip ? clip : audio.AddClip(data.gunClip, data.gunClipLength);

    auto& vision = gfx.AddComponent<DetectObsParent>();
    vision.obs1 = &b.Sensor("Vision1", gfx);
    vision.obs2 = &b.Sensor("Vision2", gfx);
    vision.obs3 = &b.Sensor("Vision3", gfx);
    DetectObstruction& ground = b.Sensor("DetectGround", root);
    DetectObstruction& groundAhead = b.Sensor("DetectGroundForward", gfx);
    DetectObstruction& wallAhead = b.Sensor("DetectWallForward", gfx);
    // The sight volumes look for players' bodies only, the probes for floors and walls
    // (crates among them), never for guards: where guards crowd and fire, each volume would
    // otherwise test every other guard's colliders and every round in the air each step.
    auto exclude = [](DetectObstruction* d, sc::LayerMask layers) {
        if (auto* c = d ? d->GetComponent<sc::Collider>() : nullptr) c->excludeLayers = layers;
    };
    for (DetectObstruction* d : {vision.obs1.get(), vision.obs2.get(), vision.obs3.get()})
        exclude(d, ~sc::LayerMask::Layer(layers::Player));
    for (DetectObstruction* d : {&ground, &groundAhead, &wallAhead}) exclude(d, sc::LayerMask::Layer(layers::Enemy));

    sc::GameObject& steps = b.Point("Footsteps", root);
    steps.AddComponent<sc::AudioSource>().spatial = true;
    auto& footsteps = steps.AddComponent<SoundManager>();
    steps.AddComponent<GuardFootsteps>();

    ai.gunSound = &gunSound;
    ai.footstep = &footsteps;
    ai.GFXRotation = &gfx;
    ai.rb = &rb;
    ai.anim = &anim;
    ai.muzzle = &muzzle;
    ai.detect_Ground = &ground;
    ai.detect_Ground_Forward = &groundAhead;
    ai.detect_Wall_Forward = &wallAhead;
    ai.detectPlayer = &vision;
    ai.pv = &view;
    health.colliders = {&bodyRb, &headRb};
    health.anim = &anim;
    health.cc = &cc;
    health.pv = &view;
    health.enemyAI = &ai;
    return root;
}

// Uses the shared data directly, since a bag has no field values of its own. The mesh is raised by
// half its height (0.175 for 0.35) to rest on the root's origin, and its scale does not touch the
// pickup sensor, which hangs from the root.
sc::GameObject& BuildBag(sc::Scene& scene, const EnemyData& data) {
    TemplateBuilder b(scene, data.shared);
    sc::GameObject& root = scene.CreateObject("BagIntel");
    root.layer = layers::Props;
    root.AddComponent<sc::NetView>();
    sc::GameObject& mesh = b.Object("Mesh", root, {0, data.bagSize.y / 2, 0});
    mesh.transform().localScale = data.bagSize;
    Shape(mesh, sc::PrimitiveType::Cube, data.bagColor);
    auto& bag = root.AddComponent<BagIntel>();
    bag.PlayerDetect = &b.Sensor("BagPickup", root);
    return root;
}

}  // namespace

// Reads enemy.json once for all templates; each registered builder shares ownership of the result.
// Must run before ReadGuardPlacements, which accepts only guard types that are already registered.
void RegisterEnemyTemplates(sc::Runtime& runtime) {
    std::shared_ptr<const EnemyData> data = LoadEnemyData(runtime);
    for (const GuardKind& kind : data->kinds) {
        const GuardKind* k = &kind;  // lives as long as `data`, which the builder holds
        runtime.templates().Register(std::string(spawn::Spawnables) + kind.name,
                                     [data, k](sc::Scene& scene) -> sc::GameObject& { return BuildGuard(scene, *data, *k); });
    }
    runtime.templates().Register(std::string(spawn::Spawnables) + kBagTemplate,
                                 [data](sc::Scene& scene) -> sc::GameObject& { return BuildBag(scene, *data); });
}

// Only records placements on each map's LevelHolder and spawns nothing. Entries are appended, so
// reading the same file twice would list its guards and bags twice.
void ReadGuardPlacements(sc::Runtime& runtime, const std::string& path, Manager& m) {
    sc::DataReader doc = sc::DataReader::Open(path, runtime.log(), "the maps hold no guards and no bags");
    if (!doc.ok()) return;
    for (auto& [key, map] : doc.Members("maps", sc::Required)) {
        LevelHolder* holder = PlacementMap(map, key, m);
        // A map entry that resolves to no holder is passed over whole, guards and bags alike.
        if (!holder) continue;
        for (sc::DataReader& g : map.List("guards")) {
            if (!g.ExpectObject()) continue;
            GuardPlacement p;
            g.Read("type", p.type, sc::Required);
            g.Read("position", p.position, sc::Required, {-1000, 1000});
            g.Read("facing", p.facing, sc::Optional, {-360, 360});
            // Points keep the file's order, and one that cannot be read is not added to the route.
            for (sc::DataReader& point : g.List("patrol")) {
                sc::Vec3 at;
                if (point.Get(at, {-1000, 1000})) p.patrol.push_back(at);
            }
            g.WarnUnknownKeys();
            // Tested only after every key has been read, so a single run reports all the problems
            // of an entry, not just the first.
            if (g.skipped()) continue;
            // The type is looked up under the same prefix it was registered with, so
            // "EnemyShotgun" is sought as "Spawnables/EnemyShotgun". A misspelt type is thus
            // reported while loading.
            if (!runtime.templates().Has(std::string(spawn::Spawnables) + p.type)) {
                g.Error("type", "\"" + p.type + "\" is not a guard template; left out");
                continue;
            }
            holder->Guards.push_back(p);
        }
        for (sc::DataReader& bag : map.List("bags")) {
            sc::Vec3 at;
            if (bag.Get(at, {-1000, 1000})) holder->Bags.push_back(at);
        }
        map.WarnUnknownKeys();
    }
    doc.WarnUnknownKeys();
}

void PlaceGuards(sc::Runtime& runtime, Manager& m) { ReadGuardPlacements(runtime, DataDir(runtime) + "/guards.json", m); }

}  // namespace game::content
