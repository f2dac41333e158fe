// The weapons' templates, from data/guns.json and data/weapons.json.
//
//   Weapons/FirstPersonGuns (under WeaponHolder)   WeaponManager
//   +- <gun name> (off)     GunScript, Animator, SoundCamshakeRadius; one per gun index
//      +- Model             the parts of its form (BuildGunModel; rend2), a rifle's four sights
//      +- Muzzle, DetectEnemy (trigger sensor listing guards)
//
//   effects                 ImpactScript (networked impacts) or DestroyIn, a drawn dot, a sound
//   Bullet                  Rigidbody, SphereCollider, BulletScript
//   Spawnables/<prop>       Rigidbody, BoxCollider (tagged: "Wall" takes shots), Props
//   Spawnables/<wall>       BreakableWall; Main (intact) and Pieces (tagged "Fragments", off)
//   Spawnables/<wire>       BarbedWire on a trigger box
#include "content/WeaponTemplates.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/DetectObstruction.h"
#include "common/Layers.h"
#include "common/Tags.h"
#include "content/Builders.h"
#include "content/Content.h"
#include "content/GunRecords.h"
#include "content/Sensors.h"
#include "enemies/SoundCamshakeRadius.h"
#include "frontend/CanvasHolder.h"
#include "common/Messages.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/app/Runtime.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioSource.h"
#include "platform/camshake/CameraShaker.h"
#include "platform/core/DataReader.h"
#include "platform/core/Log.h"
#include "platform/net/NetView.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/LayerMask.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiBuild.h"
#include "scenery/EffectCue.h"
#include "weapons/BarbedWire.h"
#include "weapons/BreakableWall.h"
#include "weapons/BulletScript.h"
#include "weapons/DestroyIn.h"
#include "weapons/GunScript.h"
#include "weapons/ImpactScript.h"
#include "weapons/Props.h"
#include "weapons/WeaponManager.h"

namespace game::content {
namespace {

// ---- data ----

struct Clip {
    std::string name;
    // Used only when ClipOf has to add the clip; if the audio system already knows the name, this
    // length is ignored.
    float length = 0.1f;
};

// Returns the entries that read whole, in file order. An entry that is not an object, or whose
// reader ends up skipped, is left out while the rest of the list still loads.
std::vector<Clip> ReadClips(sc::DataReader& e, std::string_view key) {
    std::vector<Clip> out;
    for (sc::DataReader& c : e.List(key)) {
        if (!c.ExpectObject()) continue;
        Clip clip;
        c.Read("clip", clip.name, sc::Required);
        c.Read("length", clip.length, sc::Required, sc::Range{0.001, 60});
        if (!c.skipped()) out.push_back(clip);
    }
    return out;
}

// Looks the name up before adding, so effects and walls that name the same clip do not add it
// again. The clip found keeps its own length, whatever `c.length` says.
sc::AudioClipRef ClipOf(sc::Runtime& rt, const Clip& c) {
    sc::Audio& audio = sc::Audio::Of(rt);
    sc::AudioClipRef found = audio.FindClip(c.name);
    return found ? found : audio.AddClip(c.name, c.length);
}

// One entry of "effects". `impact` decides which script ends the effect and how the sounds are
// used; `look`, when set, replaces the dot, and `size` then goes to the cue instead.
struct Effect {
    std::string name;
    bool impact = false;  // a networked impact (ImpactScript) rather than a timed effect
    // Becomes the ImpactScript's `despawnTimer` or the DestroyIn's `Timer`; the reader accepts
    // only values above 0.
    float lifetime = 1;
    float size = 0;       // of the drawn dot; 0: nothing drawn
    sc::Color color = sc::Color::white();
    float maxDistance = 30;
    // An impact gets the whole list, but a timed effect uses only the first clip. With an empty
    // list no AudioSource is added and `maxDistance` has no effect.
    std::vector<Clip> sounds;
    /// A pooled look played where the effect spawns, in place of the dot.
    std::string look;
};

// The values here stand for whatever the "bullet" object leaves out; `data` holds field values for
// the components that BuildBullet passes to Configure.
struct BulletDef {
    std::string name = std::string(spawn::GuardBullet);
    float radius = 0.04f, mass = 0.05f;
    sc::Color color = sc::Color::white();
    TemplateData data;
};

// `data` sets fields on the Rigidbody and Props that BuildProp adds itself, while `components`
// lists further components to add after them.
struct PropDef {
    std::string name, tag = tags::Wall;
    // `offset` moves the collider and the drawn model together and leaves the root at the spawn
    // point.
    sc::Vec3 size{0.5f, 0.5f, 0.5f}, offset;
    sc::Color color = sc::Color::white();
    float mass = 10;
    TemplateData data;
    std::vector<ComponentDef> components;
};

struct WallDef {
    std::string name;
    sc::Vec3 size{2, 2.5f, 0.2f}, offset;
    // Columns and rows of the broken wall. BuildWall truncates them to whole numbers, so 2.7 gives
    // 2; the reader's lower bound of 1 keeps the divisions there from meeting zero.
    sc::Vec2 pieces{3, 3};
    bool glass = false;
    sc::Color color = sc::Color::white();
    std::optional<Clip> sound;
};

struct WireDef {
    std::string name;
    // `size` is the box that is drawn and `trigger` the box that senses; both are centred on
    // `offset`, so the sensing zone can reach beyond the visible wire.
    sc::Vec3 size{2, 0.4f, 0.2f}, offset, trigger{2, 1, 1};
    sc::Color color = sc::Color::white();
};

// Resolves the component names under which a bullet or prop entry may set fields. A component
// newly passed to Configure in BuildBullet or BuildProp needs its name here too; other names give
// null.
const sc::TypeInfo* WeaponPart(const std::string& name) {
    if (name == "Props") return &Props::StaticType();
    if (name == "BulletScript") return &BulletScript::StaticType();
    if (name == "Rigidbody") return &sc::Rigidbody::StaticType();
    return nullptr;
}

// Shared by props, walls and wires, so that all three accept the same keys and ranges. The lower
// bound on `size` rules out boxes that are flat or inside out.
void ReadShape(sc::DataReader& e, sc::Vec3& size, sc::Vec3& offset, sc::Color& color) {
    e.Read("size", size, sc::Required, {0.01, 100});
    e.Read("offset", offset, sc::Optional, {-100, 100});
    e.Read("color", color);
}

// ---- builders ----

sc::Color Shade(sc::Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

// `size` is the scale of the sphere and so its diameter, which is why BuildBullet passes twice its
// collider's radius: 0.04 gives a dot of 0.08.
sc::GameObject& Dot(sc::Scene& scene, sc::GameObject& parent, float size, sc::Color color) {
    sc::GameObject& o = scene.CreateObject("Dot", &parent.transform());
    o.transform().localScale = {size, size, size};
    Shape(o, sc::PrimitiveType::Sphere, color);
    return o;
}

// The visual, the sound and the lifetime are chosen separately: a cue, a dot or nothing; a source
// only when there are clips; then ImpactScript or DestroyIn to end it.
sc::GameObject& BuildEffect(sc::Scene& scene, const Effect& e) {
    sc::Runtime& rt = scene.runtime();
    sc::GameObject& root = scene.CreateObject(e.name);
    if (!e.look.empty()) {
        auto& cue = root.AddComponent<EffectCue>();
        cue.look = e.look;
        // An entry that names a look may leave `size` at its default of 0; the floor gives the cue
        // a size above zero even then.
        cue.size = std::max(e.size, 0.01f);
    } else if (e.size > 0) {
        Dot(scene, root, e.size, e.color);
    }
    // Stays null for a silent effect. The impact branch stores the null as it is, and the timed
    // branch tests it before use.
    sc::AudioSource* source = nullptr;
    if (!e.sounds.empty()) {
        source = &root.AddComponent<sc::AudioSource>();
        source->spatial = true;
        source->maxDistance = e.maxDistance;
    }
    if (e.impact) {
        // No NetView of its own: a networked spawn adds one, so that the owner removes that
        // copy everywhere while a local copy just goes.
        auto& impact = root.AddComponent<ImpactScript>();
        impact.despawnTimer = e.lifetime;
        impact.audioSource = source;
        // Every clip is handed over and nothing is set to play on awake here, unlike in the timed
        // branch.
        for (const Clip& c : e.sounds) impact.impactSounds.push_back(ClipOf(rt, c));
    } else {
        root.AddComponent<DestroyIn>().Timer = e.lifetime;
        if (source) {
            // front() has an element to return here, since `source` is set only when the list is
            // not empty.
            source->clip = ClipOf(rt, e.sounds.front());
            source->playOnAwake = true;
        }
    }
    return root;
}

// Builds the bullet as a body, a sphere collider and a script on one object, with the visible dot
// as a child.
sc::GameObject& BuildBullet(sc::Scene& scene, const BulletDef& d) {
    TemplateBuilder b(scene, d.data);
    sc::GameObject& root = scene.CreateObject(d.name);
    auto& body = root.AddComponent<sc::Rigidbody>();
    body.mass = d.mass;
    // Without gravity the shot keeps a straight line instead of dropping on its way.
    body.useGravity = false;
    body.continuousCollision = true;  // a fast, small body must stop at thin walls
    // Runs after the assignments above, so that field values from the data are applied over these
    // defaults and not overwritten by them.
    b.Configure(body);
    root.AddComponent<sc::SphereCollider>().radius = d.radius;
    b.Configure(root.AddComponent<BulletScript>());
    Dot(scene, root, d.radius * 2, d.color);
    return root;
}

// Mass and then the data's fields go on the body, the collider takes the box, and the components
// named in the file come after the prop's own.
sc::GameObject& BuildProp(sc::Scene& scene, const PropDef& d) {
    sc::Runtime& rt = scene.runtime();
    TemplateBuilder b(scene, d.data);
    sc::GameObject& root = scene.CreateObject(d.name);
    root.AddComponent<sc::NetView>();
    root.layer = layers::Props;
    // The collider sits on the prop itself (a shot finds its Props there and on the way up,
    // so a ray costs the prop twice its damage), off the spawn point so that it rests on the
    // floor or hangs from the ceiling.
    root.SetTag(d.tag);
    auto& body = root.AddComponent<sc::Rigidbody>();
    body.mass = d.mass;
    b.Configure(body);
    auto& box = root.AddComponent<sc::BoxCollider>();
    // The collider is shifted by its centre and the model by its position; both must use the same
    // offset and size, or shots would hit beside what is drawn.
    box.center = d.offset;
    box.size = d.size;
    root.AddComponent<SoundCamshakeRadius>();
    b.Configure(root.AddComponent<Props>());
    AddComponents(root, d.components, rt.templates().components(), rt.log());
    // The model is a child so that its scale stays off the root. Scaling the root would scale the
    // collider as well: a 0.5 box would shrink to 0.25.
    sc::GameObject& model = scene.CreateObject("Model", &root.transform());
    model.transform().localPosition = d.offset;
    model.transform().localScale = d.size;
    Shape(model, sc::PrimitiveType::Cube, d.color);
    return root;
}

// Builds the intact wall and all its pieces up front, so that breaking it is a matter of switching
// objects and not of creating them. The BreakableWall is given both as `mainpart` and `parts`.
sc::GameObject& BuildWall(sc::Scene& scene, const WallDef& d) {
    sc::Runtime& rt = scene.runtime();
    sc::GameObject& root = scene.CreateObject(d.name);
    root.AddComponent<sc::NetView>();
    root.layer = layers::Ground;
    root.AddComponent<SoundCamshakeRadius>();
    // Without a sound entry the wall has no AudioSource at all.
    if (d.sound) {
        auto& source = root.AddComponent<sc::AudioSource>();
        source.clip = ClipOf(rt, *d.sound);
        source.spatial = true;
    }
    auto& wall = root.AddComponent<BreakableWall>();
    wall.glass = d.glass;
    // Shots see the intact part as a wall; a window's glass breaks under them.
    wall.mainpart = &SolidBox(scene, &root.transform(), "Main", d.offset, d.size, {}, layers::Ground, tags::Wall, d.color);
    sc::GameObject& pieces = scene.CreateObject("Pieces", &root.transform());
    pieces.layer = layers::Ground;
    const int nx = static_cast<int>(d.pieces.x), ny = static_cast<int>(d.pieces.y);
    // Size of one grid cell; the depth is not divided. The default wall of 2 by 2.5 by 0.2 in 3 by
    // 3 pieces gives cells of about 0.667 by 0.833 by 0.2.
    const sc::Vec3 piece{d.size.x / static_cast<float>(nx), d.size.y / static_cast<float>(ny), d.size.z};
    // The lower left corner of the wall, halfway through its depth. With no offset the default
    // wall has it at (-1, -1.25, 0).
    const sc::Vec3 corner = d.offset - sc::Vec3{d.size.x / 2, d.size.y / 2, 0};
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            // The half steps turn a cell's index into its centre. Across the default wall, columns
            // 0, 1 and 2 land at about -0.667, 0 and 0.667.
            const sc::Vec3 at = corner + sc::Vec3{piece.x * (static_cast<float>(x) + 0.5f),
                                                  piece.y * (static_cast<float>(y) + 0.5f), 0};
            // A hair smaller than its cell, so that neighbours do not touch.
            sc::GameObject& p = SolidBox(scene, &pieces.transform(), "Piece", at, piece * 0.98f, {}, layers::Ground,
                                         tags::Fragments, Shade(d.color, 0.85f));
            // Each piece is switched off by itself while the "Pieces" parent stays on, so a piece
            // can be shown without touching the others.
            p.SetActive(false);
            // Filled row by row from the bottom, so the piece in column x of row y has index y *
            // nx + x.
            wall.parts.push_back(&p);
        }
    return root;
}

// Unlike a prop, the wire has no Rigidbody, and its collider is sized by `trigger` instead of by
// the drawn box.
sc::GameObject& BuildWire(sc::Scene& scene, const WireDef& d) {
    sc::GameObject& root = scene.CreateObject(d.name);
    root.AddComponent<sc::NetView>();
    root.layer = layers::Props;
    auto& trigger = root.AddComponent<sc::BoxCollider>();
    // As a trigger the box reports what enters it but does not block the way.
    trigger.isTrigger = true;
    trigger.center = d.offset;
    trigger.size = d.trigger;
    root.AddComponent<BarbedWire>();
    sc::GameObject& model = scene.CreateObject("Model", &root.transform());
    model.transform().localPosition = d.offset;
    model.transform().localScale = d.size;
    Shape(model, sc::PrimitiveType::Cube, d.color);
    return root;
}

// ---- gun models, from parts ----

class GunParts {
public:
    // Keeps references to both arguments, so the builder must not outlive the model it fills;
    // BuildGunModel keeps the two in one scope.
    GunParts(sc::Scene& scene, GunModel& out) : scene_(scene), out_(out) {}

    // `at` is the centre of the part and `size` its full extent, both in the parent's space;
    // `tilt` turns it about the x axis, in degrees.
    sc::GameObject& Box(sc::GameObject& parent, const char* name, sc::Vec3 at, sc::Vec3 size,
                        const std::shared_ptr<sc::Material>& look, float tilt = 0) {
        sc::GameObject& o = scene_.CreateObject(name, &parent.transform());
        o.transform().localPosition = at;
        o.transform().localRotation = sc::Quat::Euler(tilt, 0, 0);
        o.transform().localScale = size;
        Add(o, sc::PrimitiveType::Cube, look);
        return o;
    }
    /// A round part along z (barrels, tubes), or turned by `turn` degrees from upright.
    sc::GameObject& Tube(sc::GameObject& parent, const char* name, sc::Vec3 at, float length, float diameter,
                         const std::shared_ptr<sc::Material>& look, sc::Vec3 turn = {90, 0, 0}) {
        sc::GameObject& o = scene_.CreateObject(name, &parent.transform());
        o.transform().localPosition = at;
        // An unturned cylinder stands along y. The default 90 degrees about x lays it along z, and
        // 90 about z, as for the sniper's bolt, lays it along x.
        o.transform().localRotation = sc::Quat::Euler(turn);
        o.transform().localScale = {diameter, length / 2, diameter};  // the cylinder is 2 tall
        Add(o, sc::PrimitiveType::Cylinder, look);
        return o;
    }
    sc::GameObject& Bead(sc::GameObject& parent, const char* name, sc::Vec3 at, float diameter,
                         const std::shared_ptr<sc::Material>& look) {
        sc::GameObject& o = scene_.CreateObject(name, &parent.transform());
        o.transform().localPosition = at;
        o.transform().localScale = sc::Vec3::one() * diameter;
        Add(o, sc::PrimitiveType::Sphere, look);
        return o;
    }
    /// Four bars around the sight line from z0 to z1: an optic's housing the eye looks
    /// through (a solid body there would hide the target).
    void Frame(sc::GameObject& parent, float y, float z0, float z1, float halfWidth, float halfHeight, float bar,
               const std::shared_ptr<sc::Material>& look) {
        // `z0` has to be the smaller end, or the bars would get a negative length.
        const float len = z1 - z0, z = (z0 + z1) / 2;
        // The extra `bar` of width carries the top and bottom over the side bars, which closes the
        // corners. For the ACOG, 0.019 * 2 + 0.005 makes 0.043, and 0.033 stays open between the
        // sides.
        Box(parent, "Top", {0, y + halfHeight, z}, {halfWidth * 2 + bar, bar, len}, look);
        Box(parent, "Bottom", {0, y - halfHeight, z}, {halfWidth * 2 + bar, bar, len}, look);
        Box(parent, "Left", {-halfWidth, y, z}, {bar, halfHeight * 2, len}, look);
        Box(parent, "Right", {halfWidth, y, z}, {bar, halfHeight * 2, len}, look);
    }
    /// The points of the sight line the eye lines up: at the rear and the front sight.
    void Marks(sc::GameObject& sight, float y, float rear, float front) {
        // The marks are empty objects without a renderer, so they are not drawn and do not appear
        // in `out_.renderers`. Each sight has its own pair under the same two names.
        scene_.CreateObject("SightRear", &sight.transform()).transform().localPosition = {0, y, rear};
        scene_.CreateObject("SightFront", &sight.transform()).transform().localPosition = {0, y, front};
    }
    // The group gets no offset of its own, so its parts are placed in the parent's coordinates,
    // and one SetActive switches a whole sight.
    sc::GameObject& Group(sc::GameObject& parent, const char* name) { return scene_.CreateObject(name, &parent.transform()); }

private:
    // Every drawn part passes through here. BuildGun hands the collected renderers to the gun's
    // `rend2`, so a part made some other way would be missing from that list.
    void Add(sc::GameObject& o, sc::PrimitiveType shape, const std::shared_ptr<sc::Material>& look) {
        auto& r = o.AddComponent<sc::MeshRenderer>();
        r.primitive = shape;
        // The material is shared and not copied, so changing it changes every part drawn with the
        // same GunLooks entry.
        r.sharedMaterial = look;
        out_.renderers.push_back(&r);
    }
    sc::Scene& scene_;
    GunModel& out_;
};

/// Notch and post: the rear ears stand either side of the line, the front post's tip on it.
sc::GameObject& IronSights(GunParts& p, sc::GameObject& model, float y, float base, float rear, float front,
                           const GunLooks& looks) {
    sc::GameObject& s = p.Group(model, "IronSights");
    p.Box(s, "RearBase", {0, base + 0.006f, rear}, {0.03f, 0.012f, 0.02f}, looks.metal);
    // The ears end 0.006 above the sight line and the post ends exactly on it. On a rifle, with y
    // 0.085 and base 0.05, the ears are 0.041 tall and reach 0.091, while the post stops at 0.085.
    const float ear = y + 0.006f - base;
    for (float x : {-0.01f, 0.01f}) p.Box(s, "RearEar", {x, base + ear / 2, rear}, {0.006f, ear, 0.012f}, looks.metal);
    p.Box(s, "FrontPost", {0, (base + y) / 2, front}, {0.004f, y - base, 0.006f}, looks.metal);
    p.Marks(s, y, rear, front);
    return s;
}

/// The rifle's four sights on its rail (iron, ACOG, RDS, HOLO), all on one sight line, so
/// that one aimed pose serves whichever the stored choice shows.
void RifleSights(GunParts& p, sc::GameObject& model, float y, float rail, float rear, float front,
                 const GunLooks& looks, GunModel& out) {
    // `y` is the height of the sight line and `rail` that of the surface the sights stand on.
    // Pistols are fitted here too, with their slide's top as the rail.
    out.sights[0] = &IronSights(p, model, y, rail, rear, front, looks);
    // A held model gets the iron sights only. They move to `fixedSight`, so they no longer count
    // as one of the selectable sights, and the optics are not built.
    if (out.held) {
        out.fixedSight = out.sights[0];
        out.sights[0] = nullptr;
        return;
    }
    struct Optic { const char* name; float z0, z1, halfWidth, halfHeight; };
    // The order is fixed by BuildGun: optic i goes into `sights[i + 1]`, which it reads as ACOG,
    // RDS and HOLO for 1, 2 and 3.
    const Optic optics[3] = {{"ACOG", -0.07f, 0.06f, 0.019f, 0.019f},
                             {"RDS", -0.02f, 0.02f, 0.016f, 0.014f},
                             {"HOLO", -0.03f, 0.03f, 0.024f, 0.017f}};
    for (int i = 0; i < 3; ++i) {
        const Optic& o = optics[i];
        sc::GameObject& s = p.Group(model, o.name);
        p.Frame(s, y, o.z0, o.z1, o.halfWidth, o.halfHeight, 0.005f, i == 0 ? looks.optic : looks.metal);
        // Underside of the frame's bottom bar, 0.0025 being half of the bar's 0.005. For the ACOG
        // on a rifle it is 0.085 - 0.019 - 0.0025 = 0.0635, which leaves a mount 0.0135 tall on
        // the rail at 0.05.
        const float foot = y - o.halfHeight - 0.0025f;
        // The floor matters on a pistol, whose line is only 0.02 above its slide: the ACOG's foot
        // comes to 0.0385, below the rail at 0.04, and the mount's height would be negative.
        p.Box(s, "Mount", {0, (rail + foot) / 2, (o.z0 + o.z1) / 2}, {0.02f, std::max(foot - rail, 0.004f), 0.03f},
              looks.metal);
        p.Marks(s, y, o.z0, o.z1);
        out.sights[i + 1] = &s;
    }
}

// The gun points along +z with the receiver's centre at the origin. The handguard ends at z 0.35,
// where the barrel starts, so a barrel of 0.4 puts the muzzle at 0.75.
void RifleParts(GunParts& p, sc::GameObject& m, const GunRecord& g, const GunLooks& l, GunModel& out) {
    p.Box(m, "Receiver", {0, 0, 0}, {0.06f, 0.08f, 0.3f}, l.body);
    p.Box(m, "Handguard", {0, 0.005f, 0.25f}, {0.055f, 0.065f, 0.2f}, l.dark);
    p.Tube(m, "Barrel", {0, 0.01f, 0.35f + g.barrel / 2}, std::max(g.barrel, 0.02f), 0.022f, l.metal);
    p.Box(m, "Magazine", {0, -0.1f, 0.07f}, {0.04f, 0.14f, 0.07f}, l.dark, -15);
    p.Box(m, "Grip", {0, -0.09f, -0.08f}, {0.035f, 0.1f, 0.045f}, l.dark, 15);
    p.Box(m, "Stock", {0, -0.015f, -0.26f}, {0.045f, 0.09f, 0.22f}, l.body);
    p.Box(m, "Rail", {0, 0.045f, 0.02f}, {0.03f, 0.01f, 0.26f}, l.metal);
    out.muzzle = {0, 0.01f, 0.35f + g.barrel};
    out.sightHeight = 0.085f;
    // The stock ends 0.37 behind the origin, hence the first term; a barrel of 0.4 gives a length
    // of 1.12. Moving the stock or the handguard means changing these sums as well.
    out.length = 0.37f + 0.35f + g.barrel;
    RifleSights(p, m, out.sightHeight, 0.05f, -0.11f, 0.3f, l, out);
}

// The slide runs from z -0.06 to 0.14, which gives both the 0.2 in the length and the start of the
// barrel.
void PistolParts(GunParts& p, sc::GameObject& m, const GunRecord& g, const GunLooks& l, GunModel& out) {
    p.Box(m, "Slide", {0, 0.02f, 0.04f}, {0.035f, 0.04f, 0.2f}, l.body);
    p.Box(m, "Frame", {0, -0.012f, 0.03f}, {0.032f, 0.025f, 0.16f}, l.dark);
    // The clamped value also goes into the muzzle and the length, so that they agree with the
    // barrel drawn even when the record's is shorter than 0.02.
    const float barrel = std::max(g.barrel, 0.02f);
    p.Tube(m, "Barrel", {0, 0.02f, 0.14f + barrel / 2}, barrel, 0.014f, l.metal);
    p.Box(m, "Grip", {0, -0.075f, -0.03f}, {0.032f, 0.11f, 0.045f}, l.dark, 12);
    p.Box(m, "Magazine", {0, -0.15f, -0.045f}, {0.026f, 0.06f, 0.035f}, l.metal, 12);
    p.Box(m, "TriggerGuard", {0, -0.04f, 0.03f}, {0.006f, 0.006f, 0.05f}, l.metal);
    out.muzzle = {0, 0.02f, 0.14f + barrel};
    out.sightHeight = 0.06f;
    out.length = 0.2f + barrel;
    // In first person this builds the three optics as well; BuildGun switches them off again when
    // the gun's kind is not Rifle.
    RifleSights(p, m, out.sightHeight, 0.04f, -0.04f, 0.13f, l, out);
}

void ShotgunParts(GunParts& p, sc::GameObject& m, const GunRecord& g, const GunLooks& l, GunModel& out) {
    // The drawn barrel is 0.25 longer than the record's and starts at the receiver's front face, z
    // 0.13. A record of 0.3 gives 0.55 and a muzzle at 0.68.
    const float len = g.barrel + 0.25f;
    p.Box(m, "Receiver", {0, 0, 0}, {0.06f, 0.075f, 0.26f}, l.body);
    p.Tube(m, "Barrel", {0, 0.015f, 0.13f + len / 2}, len, 0.024f, l.metal);
    // Four fifths of the barrel's length; centring it at two fifths makes it start at the receiver
    // like the barrel.
    p.Tube(m, "MagazineTube", {0, -0.015f, 0.13f + len * 0.4f}, len * 0.8f, 0.022f, l.metal);
    p.Box(m, "Pump", {0, -0.015f, 0.13f + len * 0.35f}, {0.05f, 0.045f, 0.14f}, l.dark);
    p.Box(m, "Stock", {0, -0.025f, -0.25f}, {0.045f, 0.085f, 0.26f}, l.dark, 5);
    p.Box(m, "Grip", {0, -0.075f, -0.1f}, {0.035f, 0.08f, 0.04f}, l.dark, 20);
    // The bead's top and the notch between the rear ears are the sight line.
    out.sightHeight = 0.046f;
    const float front = 0.13f + len - 0.01f;
    sc::GameObject& s = p.Group(m, "Sights");
    for (float x : {-0.01f, 0.01f}) p.Box(s, "RearEar", {x, 0.043f, -0.08f}, {0.006f, 0.018f, 0.012f}, l.metal);
    // Lowered by the bead's radius, so that its top and not its centre touches the sight line.
    p.Bead(s, "Bead", {0, out.sightHeight - 0.005f, front}, 0.01f, l.metal);
    p.Marks(s, out.sightHeight, -0.08f, front);
    // The shotgun's only sight goes to `fixedSight`; the selectable `sights` slots are left alone.
    out.fixedSight = &s;
    out.muzzle = {0, 0.015f, 0.13f + len};
    out.length = 0.38f + 0.13f + len;
}

void SniperParts(GunParts& p, sc::GameObject& m, const GunRecord& g, const GunLooks& l, GunModel& out) {
    // The barrel starts at the receiver's front face, z 0.15. A record of 0.5 is drawn 0.7 long,
    // which puts the muzzle at 0.85 and makes the whole gun 1.3 with the stock's 0.45 behind the
    // origin.
    const float len = g.barrel + 0.2f;
    p.Box(m, "Receiver", {0, 0, 0}, {0.06f, 0.075f, 0.3f}, l.body);
    p.Tube(m, "Barrel", {0, 0.01f, 0.15f + len / 2}, len, 0.024f, l.metal);
    p.Box(m, "Stock", {0, -0.03f, -0.3f}, {0.05f, 0.11f, 0.3f}, l.body);
    p.Box(m, "CheekRest", {0, 0.04f, -0.28f}, {0.04f, 0.03f, 0.14f}, l.dark);
    p.Box(m, "Grip", {0, -0.085f, -0.1f}, {0.035f, 0.09f, 0.045f}, l.dark, 18);
    p.Box(m, "Magazine", {0, -0.065f, 0.04f}, {0.035f, 0.06f, 0.06f}, l.dark);
    if (g.kind == GunKind::BoltSniper) {
        // Lies across the gun from x 0.02, inside the receiver, to 0.08, where the knob is
        // centred.
        p.Tube(m, "Bolt", {0.05f, 0.01f, -0.08f}, 0.06f, 0.01f, l.metal, {0, 0, 90});
        p.Bead(m, "BoltKnob", {0.08f, 0.01f, -0.08f}, 0.022f, l.metal);
    }
    out.sightHeight = 0.085f;
    const float y = out.sightHeight;
    sc::GameObject& s = p.Group(m, "Scope");
    // The scope is three hollow frames end to end around one line, so the eye looks through all of
    // them. Their z ranges must keep meeting at -0.13 and 0.13, or gaps would show.
    p.Frame(s, y, -0.13f, 0.13f, 0.02f, 0.02f, 0.006f, l.optic);
    p.Frame(s, y, 0.13f, 0.19f, 0.028f, 0.028f, 0.006f, l.optic);   // the objective bell
    p.Frame(s, y, -0.17f, -0.13f, 0.024f, 0.024f, 0.006f, l.optic); // the eyepiece
    // The rings span 0.035 to 0.065 in height, from just inside the receiver's top at 0.0375 to
    // the tube's lower bar.
    for (float z : {-0.06f, 0.08f}) p.Box(s, "Ring", {0, 0.05f, z}, {0.02f, 0.03f, 0.02f}, l.metal);
    p.Marks(s, y, -0.17f, 0.19f);
    out.fixedSight = &s;
    out.muzzle = {0, 0.01f, 0.15f + len};
    out.length = 0.45f + 0.15f + len;
}

}  // namespace

// Only `body` and `dark` follow the gun's colour. Every GunLooks makes four new materials, so one
// object should be kept and passed on for models that are to share them.
GunLooks::GunLooks(const sc::Color& c)
    : body(std::make_shared<sc::Material>("GunBody", c)),
      dark(std::make_shared<sc::Material>("GunDark", Shade(c, 0.6f))),
      metal(std::make_shared<sc::Material>("GunMetal", sc::Color{0.09f, 0.09f, 0.1f})),
      optic(std::make_shared<sc::Material>("GunOptic", sc::Color{0.05f, 0.06f, 0.07f})) {}

GunModel BuildGunModel(sc::Scene& scene, sc::GameObject& parent, const GunRecord& g, const GunLooks& looks,
                       GunView view) {
    GunModel out;
    // Must be set before any parts are built, because RifleSights reads it to decide whether to
    // mount the optics.
    out.held = view == GunView::Held;
    sc::GameObject& model = scene.CreateObject("Model", &parent.transform());
    out.root = &model;
    GunParts parts(scene, out);
    // The form picks the shape; each case also fills in the muzzle, the sight height, the length
    // and the sights that the caller relies on.
    switch (g.form) {
        case GunForm::Rifle: RifleParts(parts, model, g, looks, out); break;
        case GunForm::Pistol: PistolParts(parts, model, g, looks, out); break;
        case GunForm::Shotgun: ShotgunParts(parts, model, g, looks, out); break;
        case GunForm::Sniper: SniperParts(parts, model, g, looks, out); break;
    }
    return out;
}

namespace {

// ---- the guns ----

std::shared_ptr<sc::AnimatorController> GunController(const GunRecord& def, const GunScript& gun) {
    using P = sc::AnimatorParameterType;
    auto c = std::make_shared<sc::AnimatorController>(def.name);
    c->AddParameter("Walk", P::Bool).AddParameter("Aim", P::Bool).AddParameter("Sights", P::Float);
    // Magazine guns play one reload per change; one-at-a-time guns play "reloadfull" per
    // cartridge and "reload" to close, which must outlast the 1 s finish.
    const bool cartridges = def.kind == GunKind::Shotgun || def.kind == GunKind::BoltSniper;
    auto& base = c->AddLayer("Base");
    // Every other state names "idle" as its next, so the layer comes back here by itself once a
    // one-off animation ends.
    base.defaultState = "idle";
    // The floors keep a zero time in the data from giving a state no length. "fire" is also capped
    // at 0.3: a FireRate of 0.1 stays 0.1, 1.2 becomes 0.3 and 0 becomes 0.05.
    base.AddState({.name = "idle", .length = 1.0f, .loop = true})
        .AddState({.name = "draw", .length = 0.5f, .next = "idle"})
        .AddState({.name = "draw2", .length = 0.4f, .next = "idle"})
        .AddState({.name = "holster", .length = 0.3f, .next = "idle"})
        .AddState({.name = "fire", .length = std::max(0.05f, std::min(gun.FireRate, 0.3f)), .next = "idle"})
        .AddState({.name = "Aim", .length = std::max(0.05f, gun.ADStime), .next = "idle"})
        .AddState({.name = "reload", .length = cartridges ? 1.2f : std::max(0.1f, gun.ReloadDuration), .next = "idle"})
        .AddState({.name = "reloadfull", .length = cartridges ? 0.5f : std::max(0.1f, gun.ReloadFullDuration),
                   .next = "idle"});
    return c;
}

// The order matters: the kind's flags and the layers first, then the data's fields, then the
// animator and the aimed pose, which both read the configured gun.
sc::GameObject& BuildGun(sc::Scene& scene, sc::GameObject& parent, const GunRecords& set, const GunRecord& def,
                         const GunLooks& looks) {
    TemplateBuilder b(scene, def.data);
    sc::GameObject& o = scene.CreateObject(def.name, &parent.transform());
    o.transform().localPosition = set.holder;
    auto& gun = o.AddComponent<GunScript>();
    // At most one of the three flags is true, and a rifle has none of them.
    gun.IsShotgun = def.kind == GunKind::Shotgun;
    gun.IsSniper = def.kind == GunKind::BoltSniper;
    gun.IsSniperNormal = def.kind == GunKind::Sniper;
    gun.enemylayer = sc::LayerMask::Layer(layers::Default) | sc::LayerMask::Layer(layers::Ground) |
                     sc::LayerMask::Layer(layers::Enemy) | sc::LayerMask::Layer(layers::Props);
    // Has to come before GunController, which reads the fire, aim and reload times, and before
    // `ADSpos`, which keeps the z set by now.
    b.Configure(gun);
    o.AddComponent<SoundCamshakeRadius>();
    o.AddComponent<sc::Animator>().SetController(GunController(def, gun));

    // Drawn in the lower right of the first-person view; aimed, the sight line runs
    // through the eye: the model is built around it, so the aimed pose follows from it.
    GunModel m = BuildGunModel(scene, o, def, looks, GunView::FirstPerson);
    for (sc::MeshRenderer* r : m.renderers) gun.rend2.push_back(r);
    // Lowering the gun by the height of its sight line brings that line to y 0. A rifle's line is
    // at 0.085, so it is aimed at y -0.085; only the distance z comes from the configured value.
    gun.ADSpos = {0, -m.sightHeight, gun.ADSpos.z};
    if (def.kind == GunKind::Rifle) {
        // These indices follow the order in which RifleSights fills the array.
        gun.ironSights = m.sights[0];
        gun.scopeACOG_GO = m.sights[1];
        gun.ScopeRDS_GO = m.sights[2];
        gun.ScopeHOLO_GO = m.sights[3];
    } else {
        // Only a rifle mounts the stored choice; another kind keeps its iron sights.
        for (int i = 1; i < 4; ++i)
            if (m.sights[i]) m.sights[i]->SetActive(false);
    }
    sc::GameObject& muzzle = scene.CreateObject("Muzzle", &o.transform());
    muzzle.transform().localPosition = m.muzzle;
    gun.muzzlePos = &muzzle;
    gun.detectEnemy = &BoxSensor(scene, "DetectEnemy", &o.transform(), set.detectEnemy);
    // All guns of the set start switched off, which is why BuildGuns has to ask for inactive
    // children when it wires them up.
    o.SetActive(false);
    return o;
}

// The manager's `Weapons` keep the order of the records, so a gun's index is the same in both.
// `looks` needs one entry per gun, since it is indexed without a check.
sc::GameObject& BuildGunSet(sc::Scene& scene, const GunRecords& set, const std::vector<GunLooks>& looks) {
    sc::GameObject& root = scene.CreateObject("Guns");
    auto& manager = root.AddComponent<WeaponManager>();
    for (size_t i = 0; i < set.guns.size(); ++i)
        manager.Weapons.push_back(&BuildGun(scene, root, set, set.guns[i], looks[i]));
    return root;
}

}  // namespace

// Reads the whole file into plain lists first and registers afterwards. A faulty entry is dropped
// by itself and its neighbours are still registered; if the file does not open, nothing is.
void RegisterWeaponTemplates(sc::Runtime& rt) {
    RegisterComponentTypes(rt);  // the types the props may add by name
    sc::DataReader doc = sc::DataReader::Open(DataDir(rt) + "/weapons.json", rt.log(),
                                              "no effects, bullet, props, walls or wire registered");
    if (!doc.ok()) return;
    std::vector<Effect> effects;
    for (sc::DataReader& e : doc.List("effects", sc::Required)) {
        if (!e.ExpectObject()) continue;
        Effect x;
        e.Read("name", x.name, sc::Required);
        e.Read("impact", x.impact);
        e.Read("lifetime", x.lifetime, sc::Required, sc::Range::Above(0));
        e.Read("size", x.size, sc::Optional, {0, 10});
        e.Read("color", x.color);
        e.Read("maxDistance", x.maxDistance, sc::Optional, {0, 1000});
        e.ReadChoice("look", x.look, {"blast", "flash", "muzzle"});
        x.sounds = ReadClips(e, "sounds");
        // Tested only after all fields are read, so that one pass can go over every field of a
        // faulty entry.
        if (!e.skipped()) effects.push_back(std::move(x));
    }
    // A list of one, so that the single bullet can go through RegisterEach like the other kinds.
    std::vector<BulletDef> bullets(1);
    {
        sc::DataReader e = doc.Object("bullet", sc::Required);
        BulletDef& d = bullets.front();
        e.Read("name", d.name);
        e.Read("radius", d.radius, sc::Optional, {0.001, 1});
        e.Read("mass", d.mass, sc::Optional, {0.001, 100});
        e.Read("color", d.color);
        ReadFields(e, d.data, WeaponPart);
    }
    std::vector<PropDef> props;
    for (sc::DataReader& e : doc.List("props")) {
        if (!e.ExpectObject()) continue;
        PropDef d;
        e.Read("name", d.name, sc::Required);
        e.Read("tag", d.tag);
        ReadShape(e, d.size, d.offset, d.color);
        e.Read("mass", d.mass, sc::Optional, {0.01, 10000});
        ReadFields(e, d.data, WeaponPart);
        // Resolved against the registered component types, which is why RegisterComponentTypes is
        // called at the top.
        d.components = ReadComponents(e, rt.templates().components());
        if (!e.skipped()) props.push_back(std::move(d));
    }
    std::vector<WallDef> walls;
    for (sc::DataReader& e : doc.List("walls")) {
        if (!e.ExpectObject()) continue;
        WallDef d;
        e.Read("name", d.name, sc::Required);
        ReadShape(e, d.size, d.offset, d.color);
        // Applies to columns and rows alike, so a wall has at most 16 * 16 = 256 pieces, each an
        // object of its own.
        e.Read("pieces", d.pieces, sc::Optional, {1, 16});
        e.Read("glass", d.glass);
        if (e.Has("sound")) {
            sc::DataReader s = e.Object("sound");
            Clip c;
            s.Read("clip", c.name, sc::Required);
            s.Read("length", c.length, sc::Required, sc::Range{0.001, 60});
            // Only a clip that read whole is stored; otherwise `d.sound` stays empty and BuildWall
            // adds no source.
            if (!s.skipped()) d.sound = c;
        }
        if (!e.skipped()) walls.push_back(std::move(d));
    }
    std::vector<WireDef> wires;
    for (sc::DataReader& e : doc.List("wires")) {
        if (!e.ExpectObject()) continue;
        WireDef d;
        e.Read("name", d.name, sc::Required);
        ReadShape(e, d.size, d.offset, d.color);
        e.Read("trigger", d.trigger, sc::Required, {0.01, 100});
        if (!e.skipped()) wires.push_back(std::move(d));
    }
    // Has to stay after the last read: a key that has not been asked for yet would look unknown.
    doc.WarnUnknownKeys();
    RegisterEach(rt, "", std::move(effects), &BuildEffect);
    RegisterEach(rt, "", std::move(bullets), &BuildBullet);
    // Props, walls and wires share one prefix, also used by the templates from spawnables.json, so
    // a name should be used only once across all of these.
    RegisterEach(rt, spawn::Spawnables, std::move(props), &BuildProp);
    RegisterEach(rt, spawn::Spawnables, std::move(walls), &BuildWall);
    RegisterEach(rt, spawn::Spawnables, std::move(wires), &BuildWire);
}

// Registers the gun set on first use, then gives `holder` its own copy. What belongs to one
// player, the camera and the shaker, is set on the copy and not in the template.
void BuildGuns(sc::Scene& scene, sc::GameObject& holder) {
    sc::Runtime& rt = scene.runtime();
    // The device keeps its gun records, so guns.json is read once per device, whichever
    // scene builds the first player.
    if (!rt.templates().Has(kGunSetTemplate)) {
        std::shared_ptr<const GunRecords> set = Guns(rt);
        auto looks = std::make_shared<std::vector<GunLooks>>();
        // One entry per record in the same order, as BuildGunSet expects. Made outside the
        // template's function, so that every gun set built from it shares these materials.
        for (const GunRecord& g : set->guns) looks->emplace_back(g.color);
        // Captures both pointers by value, which keeps the records and the materials alive as long
        // as the template is registered.
        rt.templates().Register(kGunSetTemplate, [set, looks](sc::Scene& s) -> sc::GameObject& {
            return BuildGunSet(s, *set, *looks);
        });
    }
    sc::Transform& at = holder.transform();
    // Spawned at the holder's own world position and rotation and parented to it, so the guns
    // start out aligned with the holder.
    sc::GameObject* guns = scene.Instantiate(kGunSetTemplate, at.position(), at.rotation(), &at);
    if (!guns) return;
    sc::Camera* cam = holder.GetComponentInParent<sc::Camera>();
    sc::CameraShaker* shaker = holder.GetComponentInParent<sc::CameraShaker>();
    // `true` includes inactive objects; without it the guns, which are all off at this point,
    // would be passed over and left without a camera.
    for (GunScript* gun : guns->GetComponentsInChildren<GunScript>(true)) {
        gun->cam = cam;
        gun->camshake = shaker;
    }
}

// Adds only what the scene does not have yet, testing each element separately, so a HUD that
// brings some of them keeps its own and a repeated call does not double them.
void BuildGunHud(sc::Scene& scene, sc::GameObject& hud) {
    auto tagged = [&](const char* tag) { return scene.FindWithTag(tag) != nullptr; };
    if (!tagged(tags::CanvasMag)) {
        sc::RectTransform& r = sc::CreateElement(scene, "Magazines", hud.transform(), {820, -460}, {200, 60});
        r.gameObject().SetTag(tags::CanvasMag);
        auto& text = r.gameObject().AddComponent<sc::Text>();
        text.fontSize = 40;
    }
    if (!tagged(tags::CanvasCrosshair)) {
        sc::RectTransform& r = sc::CreateElement(scene, "Crosshair", hud.transform(), {0, 0}, {40, 40});
        r.gameObject().SetTag(tags::CanvasCrosshair);
        auto& text = r.gameObject().AddComponent<sc::Text>();
        text.text = "+";
        text.fontSize = 40;
        // The crosshair sits in the middle of the screen and must not catch presses meant for what
        // lies behind it.
        text.raycastTarget = false;
    }
    if (!tagged(tags::CanvasScope)) {
        // Clear until a sniper's creation blackens it: a frame with a square window and a
        // reticle; the tagged root itself is only the reticle's centre.
        sc::RectTransform& r = sc::CreateElement(scene, "ScopeOverlay", hud.transform(), {0, 0}, {4, 4});
        r.gameObject().SetTag(tags::CanvasScope);
        auto& image = r.gameObject().AddComponent<sc::Image>();
        image.color = sc::Color::clear();
        image.raycastTarget = false;
        struct Band { const char* name; sc::Vec2 at, size; };
        // On a canvas of 1920 by 1080 the side bands cover x from 480 to 960 on either side and
        // the top and bottom ones y from 300 to 540. The opening left between them is 960 wide and
        // 600 high, and the reticle's lines are 600 long.
        for (const Band& band : {Band{"Left", {-720, 0}, {480, 1080}}, Band{"Right", {720, 0}, {480, 1080}},
                                 Band{"Top", {0, 420}, {960, 240}}, Band{"Bottom", {0, -420}, {960, 240}},
                                 Band{"ReticleH", {0, 0}, {600, 2}}, Band{"ReticleV", {0, 0}, {2, 600}}}) {
            sc::RectTransform& b = sc::CreateElement(scene, band.name, r.transform(), band.at, band.size);
            auto& bandImage = b.gameObject().AddComponent<sc::Image>();
            bandImage.color = sc::Color::clear();
            bandImage.raycastTarget = false;
        }
    }
    // Searched by type and not by tag, with inactive objects included, so a holder that is
    // switched off still counts as present.
    if (!scene.FindObjectOfType<CanvasHolder>(true)) {
        sc::RectTransform& r = sc::CreateElement(scene, "CanvasHolder", hud.transform(), {0, 0}, {20, 20});
        auto& holder = r.gameObject().AddComponent<CanvasHolder>();
        sc::GameObject* dots[3];
        // Colours, names and the assignments below all go by the same index: 0 for the ACOG, 1 for
        // the RDS, 2 for the HOLO. Reordering one means reordering all.
        const sc::Color colors[3] = {{1, 0.3f, 0.1f}, {1, 0.1f, 0.1f}, {0.2f, 1, 0.4f}};
        const char* names[3] = {"AcogDot", "RDSDot", "HoloDot"};
        for (int i = 0; i < 3; ++i) {
            // The three dots lie on top of one another at the holder's centre.
            sc::RectTransform& d = sc::CreateElement(scene, names[i], r.transform(), {0, 0}, {8, 8});
            auto& image = d.gameObject().AddComponent<sc::Image>();
            image.color = colors[i];
            image.raycastTarget = false;
            dots[i] = &d.gameObject();
        }
        holder.AcogDot = dots[0];
        holder.RDSDot = dots[1];
        holder.HoloDot = dots[2];
    }
}

}  // namespace game::content
