// The security devices under "Spawnables/": the camera ("SecurityCamera"), the decoy
// ("Decoy") and the minimal guard ("EnemyNEW"), room objects the host places in the chosen
// map from data/security.json, next to the guards.
//
//   SecurityCamera (root)   NetView: the object the host removes; the wall mount
//   +- Camera               NetView, EnemyCam, SoundCamshakeRadius, box collider "EnemyCam",
//      |                    pitched down by "pitch" degrees
//      +- Mesh, Light       the housing; the blinking light (LightEffect)
//      +- View              the view volume (detectplayer), tagged "Player"
//
//   Decoy (root)            NetView, the base
//   +- Body                 NetView, EnemyDecoy, SoundCamshakeRadius, kinematic body, box
//      |                    collider "Wall"; tilted -90 degrees about X, which stands the
//      |                    figure up: the shot swings it to 0, where the figure lies flat
//      +- Figure            the drawn figure, upright in the Body's standing pose
//
//   EnemyNEW (root)         NetView, NetTransformSync (position and rotation), EnemyNEW,
//   |                       EnemyHealth, capsule collider; vision DetectObsParent
//   +- Body, Head           hit colliders "EnemyCollider" / "EnemyHeadCollider"
//   +- Vision1..3           the vision volumes
#include <cmath>
#include <memory>
#include <string>

#include "common/DetectObstruction.h"
#include "common/Layers.h"
#include "common/Messages.h"
#include "common/Tags.h"
#include "content/Builders.h"
#include "content/Content.h"
#include "content/Maps.h"
#include "enemies/EnemyCam.h"
#include "enemies/EnemyDecoy.h"
#include "enemies/EnemyHealth.h"
#include "enemies/EnemyNEW.h"
#include "enemies/SoundCamshakeRadius.h"
#include "mission/LevelHolder.h"
#include "mission/Manager.h"
#include "mission/MapTable.h"
#include "platform/app/Runtime.h"
#include "platform/core/DataReader.h"
#include "platform/core/Log.h"
#include "platform/net/NetTransformSync.h"
#include "platform/net/NetView.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/Scene.h"

namespace game::content {
namespace {

// Turns data/security.json into three templates and into placement entries for the maps. The file
// is opened separately for each: registration loads looks, sizes and sensors once into a
// SecurityData that the builders share, while placement takes the "maps" section and appends to
// each map's Guards. The two meet in the template names below, since a placement stores the bare
// name as its type and registration puts the Spawnables prefix before the same name. A builder
// creates a root, its children and the links between their components each time its template is
// built.
constexpr const char* kCameraTemplate = "SecurityCamera";
constexpr const char* kDecoyTemplate = "Decoy";
constexpr const char* kAltGuardTemplate = "EnemyNEW";

struct CameraData {
    TemplateData parts;  // points "Camera", "Light"; sensor "View"
    // Degrees about the X axis, applied to the "Camera" object, so the housing, the light and the
    // view volume all tilt together.
    float pitch = 30;
    // Width, height and depth of the housing. The depth runs forward from the pivot, so a longer
    // housing does not reach back into the mount.
    sc::Vec3 size{0.2f, 0.18f, 0.4f};
    sc::Color color{0.85f, 0.85f, 0.82f};
    sc::Color lightColor{1, 0.1f, 0.1f};
    std::string explosion = "SmallExplosion";
};

struct DecoyData {
    sc::Vec3 size{0.6f, 1.75f, 0.35f};  // the upright figure: width, height, depth
    sc::Color color{0.45f, 0.3f, 0.25f};
    sc::Color headColor{0.85f, 0.7f, 0.55f};
};

struct AltGuardData {
    TemplateData parts;  // sensors "Vision1..3"; fields EnemyNEW, EnemyHealth
    // The guard's outer measures. The colliders and meshes are fractions of these two numbers, so
    // changing one rescales them together.
    float radius = 0.3f, height = 1.8f;
    sc::Color color{0.35f, 0.3f, 0.45f};
    sc::Color headColor{0.85f, 0.7f, 0.55f};
};

// Default values make this a complete description already, which is what lets LoadSecurityData
// return it untouched when the file does not open.
struct SecurityData {
    CameraData camera;
    DecoyData decoy;
    AltGuardData guard;
};

// Maps a component name in the file to the type whose fields may be set. Other names give null, so
// a further configurable component on the guard needs a line here as well as a Configure call in
// BuildAltGuard.
const sc::TypeInfo* AltGuardType(const std::string& name) {
    if (name == "EnemyNEW") return &EnemyNEW::StaticType();
    if (name == "EnemyHealth") return &EnemyHealth::StaticType();
    return nullptr;
}

// Overwrites the defaults in `c` with what the section holds. A section that is not ok leaves `c`
// as it was, so the camera can still be built.
void ReadCamera(sc::DataReader doc, CameraData& c) {
    if (!doc.ok()) return;
    ReadPoints(doc, c.parts);
    ReadSensors(doc, c.parts);
    doc.Read("pitch", c.pitch, sc::Optional, {-90, 90});
    doc.Read("size", c.size, sc::Optional, {0.01, 5});
    doc.Read("color", c.color);
    doc.Read("lightColor", c.lightColor);
    doc.Read("explosion", c.explosion, sc::Optional, true);
    doc.WarnUnknownKeys();
}

void ReadDecoy(sc::DataReader doc, DecoyData& d) {
    if (!doc.ok()) return;
    doc.Read("size", d.size, sc::Optional, {0.05, 5});
    doc.Read("color", d.color);
    doc.Read("headColor", d.headColor);
    doc.WarnUnknownKeys();
}

void ReadAltGuard(sc::DataReader doc, AltGuardData& g) {
    if (!doc.ok()) return;
    ReadSensors(doc, g.parts);
    ReadFields(doc, g.parts, AltGuardType);
    doc.Read("radius", g.radius, sc::Optional, sc::Range::Above(0));
    doc.Read("height", g.height, sc::Optional, {0.5, 5});
    doc.Read("color", g.color);
    doc.Read("headColor", g.headColor);
    doc.WarnUnknownKeys();
}

// Never returns null: a file that does not open yields the defaults, and a section that cannot be
// read keeps its own defaults without affecting the others. The top-level keys are checked by hand
// because "maps" is valid here but read elsewhere; a new section must join that list or it is
// reported as ignored.
std::shared_ptr<const SecurityData> LoadSecurityData(sc::Runtime& rt) {
    auto data = std::make_shared<SecurityData>();
    sc::DataReader doc = sc::DataReader::Open(DataDir(rt) + "/security.json", rt.log(),
                                              "cameras, decoys and the minimal guard are built with their defaults");
    // Leaves before the sensor checks, so a file that does not open does not also bring a warning
    // for each absent sensor.
    if (!doc.ok()) return data;
    ReadCamera(doc.Object("camera"), data->camera);
    ReadDecoy(doc.Object("decoy"), data->decoy);
    ReadAltGuard(doc.Object("alternativeGuard"), data->guard);
    // "maps" is the placement's (PlaceSecurity); each section checks its own keys.
    for (const std::string& key : doc.Keys())
        if (key != "camera" && key != "decoy" && key != "alternativeGuard" && key != "maps")
            rt.log().Warning("security.json: unknown key \"" + key + "\"; ignored");
    // Only a warning: BuildCamera asks for the sensor by this name regardless and gets a small
    // one, so the link to EnemyCam is still made.
    if (!data->camera.parts.sensors.count("View"))
        rt.log().Warning("security.json: no camera.sensors.View; the camera's view is built small");
    for (const char* n : {"Vision1", "Vision2", "Vision3"})
        if (!data->guard.parts.sensors.count(n))
            rt.log().Warning(std::string("security.json: no alternativeGuard.sensors.") + n +
                             "; that sensor is built small");
    return data;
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

sc::GameObject& BuildCamera(sc::Scene& scene, const CameraData& data) {
    TemplateBuilder b(scene, data.parts);
    sc::GameObject& root = scene.CreateObject(kCameraTemplate);
    root.layer = layers::Props;
    root.AddComponent<sc::NetView>();
    sc::GameObject& mount = b.Object("Mount", root, {0, 0, -0.05f});
    mount.transform().localScale = {0.08f, 0.08f, 0.1f};
    Shape(mount, sc::PrimitiveType::Cube, sc::Color{0.2f, 0.2f, 0.2f});

    sc::GameObject& head = b.Point("Camera", root);
    head.transform().localRotation = sc::Quat::Euler(data.pitch, 0, 0);
    head.SetTag(tags::EnemyCam);
    head.AddComponent<sc::NetView>();
    auto& box = head.AddComponent<sc::BoxCollider>();
    box.size = data.size;
    box.center = {0, 0, data.size.z / 2};
    sc::GameObject& mesh = b.Object("Mesh", head, {0, 0, data.size.z / 2});
    mesh.transform().localScale = data.size;
    Shape(mesh, sc::PrimitiveType::Cube, data.color);
    // A bracket from the mount, a hood over the front and a lens: a camera, not a box.
    Part(scene, root, "Bracket", sc::PrimitiveType::Cylinder, {0, 0, 0}, {0.03f, 0.06f, 0.03f}, {0.2f, 0.2f, 0.2f},
         sc::Quat::Euler(90, 0, 0));
    Part(scene, head, "Hood", sc::PrimitiveType::Cube, {0, data.size.y * 0.55f, data.size.z * 0.65f},
         {data.size.x * 1.15f, data.size.y * 0.12f, data.size.z * 0.8f}, sc::Color{data.color.r * 0.8f, data.color.g * 0.8f, data.color.b * 0.8f});
    Part(scene, head, "Lens", sc::PrimitiveType::Cylinder, {0, 0, data.size.z},
         {data.size.y * 0.6f, 0.01f, data.size.y * 0.6f}, {0.03f, 0.04f, 0.06f}, sc::Quat::Euler(90, 0, 0));
    sc::GameObject& light = b.Point("Light", head);
    light.transform().localScale = sc::Vec3::one() * 0.06f;
    Shape(light, sc::PrimitiveType::Sphere, data.lightColor);

    auto& cam = head.AddComponent<EnemyCam>();
    head.AddComponent<SoundCamshakeRadius>();
    cam.detectplayer = &b.Sensor("View", head);
    cam.ParentObject = &root;
    cam.LightEffect = &light;
    cam.Explosion = data.explosion;
    return root;
}

// The shape of `size` (an upright box whose base sits at the origin) seen from a frame
// rotated by `r`.
void BoxInFrame(sc::Quat r, sc::Vec3 size, sc::Vec3& center, sc::Vec3& extent) {
    // The inverse takes vectors from the upright frame into the rotated one. The three edges are
    // turned separately and their absolute parts summed per axis, which gives the enclosing box
    // whatever the signs. For a -90 degree turn about X, a size of 0.6 x 1.75 x 0.35 becomes 0.6 x
    // 0.35 x 1.75, with its centre 0.875 along Z. The fit is exact for quarter turns; at other
    // angles the box is larger than the shape.
    const sc::Quat inv = sc::Quat::Inverse(r);
    center = inv * sc::Vec3{0, size.y / 2, 0};
    const sc::Vec3 x = inv * sc::Vec3{size.x, 0, 0};
    const sc::Vec3 y = inv * sc::Vec3{0, size.y, 0};
    const sc::Vec3 z = inv * sc::Vec3{0, 0, size.z};
    extent = {std::fabs(x.x) + std::fabs(y.x) + std::fabs(z.x), std::fabs(x.y) + std::fabs(y.y) + std::fabs(z.y),
              std::fabs(x.z) + std::fabs(y.z) + std::fabs(z.z)};
}

// Gives the Body a tilted frame and undoes the tilt for the drawn figure, so collider and figure
// coincide and swing together when the Body turns.
sc::GameObject& BuildDecoy(sc::Scene& scene, const DecoyData& data) {
    TemplateData none;
    TemplateBuilder b(scene, none);
    sc::GameObject& root = scene.CreateObject(kDecoyTemplate);
    root.layer = layers::Props;
    root.AddComponent<sc::NetView>();

    // Used three times: as the Body's rotation, for the collider's box and, inverted, for the
    // figure. All three must use the same rotation or the collider and the figure come apart.
    const sc::Quat standing = sc::Quat::Euler(-90, 0, 0);
    sc::GameObject& body = b.Object("Body", root);
    body.transform().localRotation = standing;
    body.SetTag(tags::Wall);
    body.AddComponent<sc::NetView>();
    body.AddComponent<sc::Rigidbody>().isKinematic = true;
    auto& box = body.AddComponent<sc::BoxCollider>();
    BoxInFrame(standing, data.size, box.center, box.size);
    body.AddComponent<EnemyDecoy>();
    body.AddComponent<SoundCamshakeRadius>();

    sc::GameObject& figure = b.Object("Figure", body);
    // Cancels the Body's tilt, so the parts below can be laid out with Y as height and the feet at
    // the origin.
    figure.transform().localRotation = sc::Quat::Inverse(standing);
    const float headSize = std::min(data.size.x, data.size.z) * 0.9f;
    // The head takes its share of the height first. With the defaults it is 0.35 * 0.9 = 0.315,
    // the torso is 1.435 and the head's centre is at 1.5925, so the top is at 1.75. The lower
    // limit keeps the torso's scale positive when the height is less than the head.
    const float torso = std::max(0.05f, data.size.y - headSize);
    sc::GameObject& trunk = b.Object("Trunk", figure, {0, torso / 2, 0});
    // The capsule primitive is 2 high and 1 wide at scale 1, hence half the height but the full
    // width and depth.
    trunk.transform().localScale = {data.size.x, torso / 2, data.size.z};
    Shape(trunk, sc::PrimitiveType::Capsule, data.color);
    sc::GameObject& head = b.Object("Head", figure, {0, torso + headSize / 2, 0});
    head.transform().localScale = sc::Vec3::one() * headSize;
    Shape(head, sc::PrimitiveType::Sphere, data.headColor);
    return root;
}

// Builds a root that moves and owns the logic, with separate tagged parts for hits. EnemyNEW and
// EnemyHealth share the root's one NetView.
sc::GameObject& BuildAltGuard(sc::Scene& scene, const AltGuardData& data) {
    TemplateBuilder b(scene, data.parts);
    sc::GameObject& root = scene.CreateObject(kAltGuardTemplate);
    root.SetTag(tags::Enemy);
    root.layer = layers::Enemy;
    auto& view = root.AddComponent<sc::NetView>();
    root.AddComponent<sc::NetTransformSync>();
    auto& cc = root.AddComponent<sc::CapsuleCollider>();
    // Smaller than the Body's collider on purpose: with the defaults, radius 0.24 and height 1.44
    // sit inside radius 0.3 and height 1.62. Both capsules start at the root's origin, so raising
    // these factors to the Body's or above would let the untagged capsule be met first.
    cc.radius = data.radius * 0.8f;
    cc.height = data.height * 0.8f;
    cc.center = {0, cc.height / 2, 0};

    // Hit colliders enclose the root's capsule, so a gun ray meets a tagged part first.
    sc::GameObject& bodyPart = b.Object("Body", root);
    bodyPart.SetTag(tags::EnemyCollider);
    bodyPart.AddComponent<sc::Rigidbody>().isKinematic = true;
    auto& hit = bodyPart.AddComponent<sc::CapsuleCollider>();
    hit.radius = data.radius;
    hit.height = data.height * 0.9f;
    hit.center = {0, hit.height / 2, 0};
    sc::GameObject& mesh = b.Object("Mesh", bodyPart, {0, hit.height / 2, 0});
    mesh.transform().localScale = {data.radius * 2, hit.height / 2, data.radius * 2};
    Shape(mesh, sc::PrimitiveType::Capsule, data.color);
    const float headRadius = data.radius * 0.6f;
    // Sets the top of the head exactly at the guard's height. With the defaults the radius is 0.18
    // and the centre 1.62, so the sphere spans 1.44 to 1.8 and overlaps the Body's top by 0.18,
    // leaving no gap at the neck.
    sc::GameObject& head = b.Object("Head", root, {0, data.height - headRadius, 0});
    head.SetTag(tags::EnemyHeadCollider);
    head.AddComponent<sc::Rigidbody>().isKinematic = true;
    head.AddComponent<sc::SphereCollider>().radius = headRadius;
    sc::GameObject& headMesh = b.Object("Mesh", head);
    headMesh.transform().localScale = sc::Vec3::one() * (headRadius * 2);
    Shape(headMesh, sc::PrimitiveType::Sphere, data.headColor);

    // The sensor merge updates before the guard reads it in the same frame.
    auto& vision = root.AddComponent<DetectObsParent>();
    vision.obs1 = &b.Sensor("Vision1", root);
    vision.obs2 = &b.Sensor("Vision2", root);
    vision.obs3 = &b.Sensor("Vision3", root);

    // Configure comes before the assignments below, so the links made in code stand over anything
    // it writes to the same fields.
    auto& guard = b.Configure(root.AddComponent<EnemyNEW>());
    guard.pv = &view;
    guard.PlayerDetect = &vision;
    guard.WallFloorMask = sc::LayerMask::Layer(layers::Ground);
    auto& health = b.Configure(root.AddComponent<EnemyHealth>());
    health.pv = &view;
    health.cc = &cc;
    // Takes the kinematic bodies added to the two hit parts above, so both must exist by this
    // point.
    health.colliders = {bodyPart.GetComponent<sc::Rigidbody>(), head.GetComponent<sc::Rigidbody>()};
    return root;
}

/// Reads one map's list of placements of `type`.
void ReadPlacements(sc::DataReader& map, const char* key, const std::string& type, LevelHolder& holder) {
    for (sc::DataReader& e : map.List(key)) {
        if (!e.ExpectObject()) continue;
        GuardPlacement p;
        p.type = type;
        e.Read("position", p.position, sc::Required, {-1000, 1000});
        e.Read("facing", p.facing, sc::Optional, {-360, 360});
        e.WarnUnknownKeys();
        // A spoiled entry is dropped whole, and the rest of the list is still read.
        if (e.skipped()) continue;
        holder.Guards.push_back(p);
    }
}

}  // namespace

void RegisterSecurityTemplates(sc::Runtime& runtime) {
    // Each builder captures this pointer by value, so the data outlives this function and lasts as
    // long as any of the three is registered. The file is read once here, not at each build.
    std::shared_ptr<const SecurityData> data = LoadSecurityData(runtime);
    const std::string at(spawn::Spawnables);
    runtime.templates().Register(at + kCameraTemplate, [data](sc::Scene& s) -> sc::GameObject& {
        return BuildCamera(s, data->camera);
    });
    runtime.templates().Register(at + kDecoyTemplate, [data](sc::Scene& s) -> sc::GameObject& {
        return BuildDecoy(s, data->decoy);
    });
    runtime.templates().Register(at + kAltGuardTemplate, [data](sc::Scene& s) -> sc::GameObject& {
        return BuildAltGuard(s, data->guard);
    });
}

void ReadSecurityPlacements(sc::Runtime& runtime, const std::string& path, Manager& m) {
    sc::DataReader doc = sc::DataReader::Open(path, runtime.log(), "the maps hold no cameras, decoys or minimal guards");
    if (!doc.ok()) return;
    for (auto& [key, map] : doc.Members("maps", sc::Required)) {
        LevelHolder* holder = PlacementMap(map, key, m);
        // Without a holder there is nowhere to put the entries, so this map is passed over and the
        // next one is read.
        if (!holder) continue;
        ReadPlacements(map, "cameras", kCameraTemplate, *holder);
        ReadPlacements(map, "decoys", kDecoyTemplate, *holder);
        ReadPlacements(map, "guards", kAltGuardTemplate, *holder);
        map.WarnUnknownKeys();
    }
    // The other sections are the templates' and are checked where those are registered.
}

void PlaceSecurity(sc::Runtime& runtime, Manager& m) {
    ReadSecurityPlacements(runtime, DataDir(runtime) + "/security.json", m);
}

}  // namespace game::content
