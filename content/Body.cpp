/*
 * Builds a humanoid body out of primitive meshes and hands its joints to a BodyPose, which moves
 * them every frame. Proportions turns three measures into joint heights and widths, BodyLooks
 * makes the materials and Poses supplies the motion tuning; BuildBody takes the results of all
 * three. Heights in BodyDims count from the soles, so a part under the torso is placed by
 * subtracting the hip height.
 */
#include "content/Body.h"

#include <algorithm>
#include <string>

#include "content/Content.h"
#include "platform/anim/Animator.h"
#include "platform/app/Runtime.h"
#include "platform/app/Service.h"
#include "platform/core/DataReader.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Scene.h"

namespace game::content {
namespace {

sc::Color Shade(sc::Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

/// Keeps a device's tuning; a service so that every template of the device reads the same.
class PosesService : public sc::Service {
public:
    explicit PosesService(PoseTuning t) : tuning(t) {}
    PoseTuning tuning;
};

sc::GameObject& Part(sc::Scene& scene, sc::GameObject& parent, const char* name, sc::Vec3 at) {
    sc::GameObject& o = scene.CreateObject(name, &parent.transform());
    o.transform().localPosition = at;
    return o;
}

// The scale sits on the mesh's own object, below the joint, so it never stretches the joint or
// whatever else hangs from it.
sc::GameObject& Mesh(sc::Scene& scene, sc::GameObject& parent, const char* name, sc::PrimitiveType shape, sc::Vec3 at,
                     sc::Vec3 scale, const std::shared_ptr<sc::Material>& look) {
    sc::GameObject& o = Part(scene, parent, name, at);
    o.transform().localScale = scale;
    auto& r = o.AddComponent<sc::MeshRenderer>();
    r.primitive = shape;
    r.sharedMaterial = look;
    return o;
}

}  // namespace

// Gear is the cloth colour at 55 percent with its alpha kept: a red of 0.4 becomes 0.22. Parts
// hold these as shared materials, so recolouring one recolours every body built from the same
// looks.
BodyLooks::BodyLooks(sc::Color c, sc::Color s)
    : cloth(std::make_shared<sc::Material>("BodyCloth", c)),
      gear(std::make_shared<sc::Material>("BodyGear", Shade(c, 0.55f))),
      skin(std::make_shared<sc::Material>("BodySkin", s)),
      boots(std::make_shared<sc::Material>("BodyBoots", sc::Color{0.08f, 0.08f, 0.08f})) {}

// For headY 1.6, headRadius 0.12 and halfWidth 0.4, the neck is at 1.492, the shoulders at 1.442,
// the hip at 0.848 and the width is 0.44. Below a halfWidth of about 0.18 the width stays at 0.2.
BodyDims Proportions(float headY, float headRadius, float halfWidth) {
    BodyDims d;
    d.headY = headY;
    d.headRadius = headRadius;
    d.neck = headY - headRadius * 0.9f;
    d.shoulder = d.neck - 0.05f;
    d.hip = 0.53f * headY;
    d.width = std::max(0.2f, halfWidth * 2 * 0.55f);
    d.shoulderHalf = d.width / 2 + 0.03f;
    d.hipHalf = d.width / 4;
    d.limb = 0.05f + 0.035f * headY;
    d.chest = d.width * 0.6f;
    return d;
}

// Tuning starts from the defaults, so an absent file or section leaves its values as they were.
PoseTuning LoadPoses(const std::string& path, sc::Log& log) {
    PoseTuning t;
    sc::DataReader doc = sc::DataReader::Open(path, log, "bodies move with their default poses");
    if (!doc.ok()) return t;
    if (sc::DataReader walk = doc.Object("walk"); walk.ok()) {
        walk.Read("stride", t.stride, sc::Optional, {0, 80});
        walk.Read("stepRate", t.stepRate, sc::Optional, {0, 5});
        // A body slower than this walks in place; zero would make every step a run.
        walk.Read("speed", t.walkSpeed, sc::Optional, {0.1, 20});
        walk.WarnUnknownKeys();
    }
    if (sc::DataReader run = doc.Object("run"); run.ok()) {
        run.Read("stride", t.runStride, sc::Optional, {0, 80});
        run.Read("lean", t.runLean, sc::Optional, {0, 45});
        run.WarnUnknownKeys();
    }
    // This lean is the sideways roll; the one under "run" is the forward tilt.
    doc.Read("lean", t.leanRoll, sc::Optional, {0, 45});
    doc.Read("kickBack", t.kickBack, sc::Optional, {0, 0.3});
    // A fall must take a frame at least, and end before the body is removed (3 s).
    doc.Read("deathTime", t.deathTime, sc::Optional, {0.02, 2.5});
    doc.WarnUnknownKeys();
    return t;
}

// The file is read only when the service does not exist yet. The reference returned points into
// that service.
const PoseTuning& Poses(sc::Runtime& rt) {
    if (auto* s = rt.GetService<PosesService>()) return s->tuning;
    return rt.AddService<PosesService>(LoadPoses(DataDir(rt) + "/poses.json", rt.log())).tuning;
}

// The tuning and dimensions are copied into the pose, so later changes to the arguments do not
// reach a built body. A null `anim` is allowed: the pose then follows only death.
BodyPose& BuildBody(sc::Scene& scene, sc::GameObject& model, const BodyDims& d, const BodyLooks& looks,
                    const PoseTuning& tuning, float feet, sc::Animator* anim) {
    auto& pose = model.AddComponent<BodyPose>();
    pose.anim = anim;
    pose.dims = d;
    pose.tuning = tuning;
    pose.feet = feet;
    BodyParts& p = pose.parts;
    // Puts the rig's origin at the soles; BodyPose::Apply subtracts the same `feet` again each
    // frame, so the two must agree.
    sc::GameObject& rig = Part(scene, model, "Rig", {0, -feet, 0});
    p.rig = &rig;

    sc::GameObject& torso = Part(scene, rig, "Torso", {0, d.hip, 0});
    p.torso = &torso;
    // The extra 0.06 takes the chest 0.01 past the neck joint, which Proportions sets 0.05 above
    // the shoulders, so no gap shows.
    const float torsoLength = d.shoulder - d.hip + 0.06f;
    Mesh(scene, torso, "Chest", sc::PrimitiveType::Cube, {0, torsoLength / 2, 0}, {d.width, torsoLength, d.chest},
         looks.cloth);
    Mesh(scene, torso, "Vest", sc::PrimitiveType::Cube, {0, torsoLength * 0.58f, 0.01f},
         {d.width * 1.04f, torsoLength * 0.6f, d.chest * 1.12f}, looks.gear);
    Mesh(scene, torso, "Belt", sc::PrimitiveType::Cube, {0, 0.02f, 0}, {d.width * 0.95f, 0.08f, d.chest * 0.95f},
         looks.gear);

    sc::GameObject& head = Part(scene, torso, "Head", {0, d.neck - d.hip, 0});
    p.head = &head;
    const float headUp = d.headY - d.neck;
    p.face = &Mesh(scene, head, "Face", sc::PrimitiveType::Sphere, {0, headUp, 0}, sc::Vec3::one() * (d.headRadius * 2),
         looks.skin);
    // A helmet over the top half, so that which way the head faces reads from afar.
    Mesh(scene, head, "Helmet", sc::PrimitiveType::Sphere, {0, headUp + d.headRadius * 0.25f, -d.headRadius * 0.1f},
         {d.headRadius * 2.15f, d.headRadius * 1.6f, d.headRadius * 2.2f}, looks.gear);

    const float shoulderY = d.shoulder - d.hip;
    for (int side : {-1, 1}) {
        const bool left = side < 0;
        sc::GameObject& arm = Part(scene, torso, left ? "ArmL" : "ArmR", {side * d.shoulderHalf, shoulderY, 0});
        // Capsules are 2 long, so a scale of 0.25 gives half a metre hanging from the shoulder.
        // BodyPose restretches the sleeve to the hand's distance, which is why its handle is kept.
        sc::GameObject& mesh = Mesh(scene, arm, "Sleeve", sc::PrimitiveType::Capsule, {0, -0.25f, 0},
                                    {d.limb, 0.25f, d.limb}, looks.cloth);
        (left ? p.armL : p.armR) = &arm;
        (left ? p.armLMesh : p.armRMesh) = &mesh;

        // Legs hang from the rig, not the torso, so a leaning torso carries the arms and head but
        // leaves the legs alone.
        sc::GameObject& leg = Part(scene, rig, left ? "LegL" : "LegR", {side * d.hipHalf, d.hip, 0});
        const float thick = d.limb * 1.35f;
        Mesh(scene, leg, "Trouser", sc::PrimitiveType::Capsule, {0, -d.hip / 2, 0}, {thick, d.hip / 2, thick},
             looks.cloth);
        Mesh(scene, leg, "Boot", sc::PrimitiveType::Cube, {0, -d.hip + 0.05f, 0.04f}, {thick, 0.1f, thick * 1.8f},
             looks.boots);
        (left ? p.legL : p.legR) = &leg;
    }
    // Matches the ready position in PoseAt. The hands are a sibling of the arms, which are turned
    // to reach them.
    p.hands = &Part(scene, torso, "Hands", {0.1f, shoulderY - 0.3f, 0.28f});
    return pose;
}

}  // namespace game::content
