/*
 * Small independent components, driven by engine callbacks and sharing no state with each other.
 * Some act once at start (push, line, mirrored scale, tile generation), some on each frame or
 * image (drift, facing, edge materials), and one waits for an animator's state events. A missing
 * reference ends the callback early, so a half-configured object stays inert. The one long-running
 * path is a coroutine that generates, moves on, waits and repeats.
 */
#include "scenery/Scenery.h"

#include "platform/anim/Animator.h"
#include "platform/app/Runtime.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/tiles/MultipassTileGenerator.h"
#include "platform/tiles/TileGenerator.h"

namespace game {

void Translator::Update() {
    // Scaled by frame time, so the drift does not depend on frame rate: 2 m/s over a 0.02 s frame
    // moves 0.04 m.
    transform().SetPosition(transform().position() + velocity * runtime().time().deltaTime());
}

void Force::Start() {
    // VelocityChange leaves mass out, so forcelocal is the speed gained whatever the body weighs.
    if (auto* rb = gameObject().GetComponent<sc::Rigidbody>())
        rb->AddRelativeForce(forcelocal, sc::ForceMode::VelocityChange);
}

void Line::Start() {
    sc::LineRenderer* line = linerend1.get();
    sc::GameObject* end = linerend2.get();
    if (!line || !end) return;
    line->SetPositionCount(2);
    line->SetPosition(0, transform().position());
    line->SetPosition(1, end->transform().position());
}

// This replaces the whole scale, so a size set on the object itself does not survive the start.
void LookAtCamera::Start() { transform().localScale = {-1, 1, 1}; }

void LookAtCamera::LateUpdate() {
    if (sc::Camera* cam = sc::Camera::main(scene())) {
        const sc::Vec3 to = cam->transform().position() - transform().position();
        // A camera at the label's own position gives no direction to face, so the previous facing
        // stays.
        if (to.sqrMagnitude() > 1e-10f) transform().SetForward(to);
    }
}

void PlaySoundScript::OnEnable() { Bind(); }
// Also at start: a script added in code is enabled before its animator is assigned.
void PlaySoundScript::Start() { Bind(); }

void PlaySoundScript::Bind() {
    sc::Animator* a = animator.get();
    // OnEnable and Start both come here; listening_ keeps the second call from adding a second
    // listener, which would play the clip twice.
    if (!a || listening_) return;
    listening_ = a;
    // The listener outlives neither side: it leaves in OnDisable, and checks this
    // component's handle in case the animator outlives it without a disable.
    sc::Handle<PlaySoundScript> self = this;
    listener_ = a->OnStateEnter(state, [self](const sc::AnimatorStateInfo&) {
        if (PlaySoundScript* s = self.get()) s->Entered();
    }, layer);
}

void PlaySoundScript::OnDisable() {
    // Removal goes through listening_, the animator that was bound, because animator may have been
    // reassigned since. Clearing both fields lets the next enable bind again.
    if (sc::Animator* a = listening_.get()) a->RemoveStateListener(listener_);
    listening_ = nullptr;
    listener_ = 0;
}

void PlaySoundScript::Entered() {
    sc::Animator* a = animator.get();
    if (!a || !soundClip) return;
    if (auto* emitter = a->gameObject().GetComponent<sc::AudioSource>()) {
        emitter->clip = soundClip;
        emitter->Play();
    }
}

namespace {
// A fresh material of the shader each image, so that field changes apply from the next.
std::shared_ptr<sc::Material> FreshPass(const std::shared_ptr<const sc::Shader>& shader) {
    return shader ? std::make_shared<sc::Material>(shader) : nullptr;
}
}  // namespace

std::shared_ptr<const sc::Shader> EdgesOnlyShader() {
    return std::make_shared<const sc::Shader>(sc::Shader{sc::effects::EdgesOnly, {"_Threshold", "_Color", "_BackColor"}});
}

std::shared_ptr<const sc::Shader> EdgesBlendShader() {
    return std::make_shared<const sc::Shader>(sc::Shader{sc::effects::EdgesBlend, {"_Smooth", "_Strength", "_Color"}});
}

void EdgesPE::OnRenderImage() {
    material = FreshPass(Shader);
    if (!material) return;
    // Each parameter is set only if the shader declares it, so another shader with fewer
    // parameters can be assigned.
    if (material->HasProperty("_Threshold")) material->SetFloat("_Threshold", Threshold);
    if (material->HasProperty("_Color")) material->SetColor("_Color", Color);
    if (material->HasProperty("_BackColor")) material->SetColor("_BackColor", BackgroundColor);
}

void EdgesBlendPE::OnRenderImage() {
    material = FreshPass(Shader);
    if (!material) return;
    if (material->HasProperty("_Smooth")) material->SetFloat("_Smooth", float(Smooth));
    if (material->HasProperty("_Strength")) material->SetFloat("_Strength", float(Strength));
    if (material->HasProperty("_Color")) material->SetColor("_Color", Color);
}

void GenerateOnStart::Generate() {
    if (auto* multi = gameObject().GetComponent<sc::MultipassTileGenerator>()) {
        multi->Generate();
        return;
    }
    for (sc::TileGenerator* g : gameObject().GetComponents<sc::TileGenerator>()) g->Generate();
}

void GenerateOnStart::Clear() {
    if (auto* multi = gameObject().GetComponent<sc::MultipassTileGenerator>())
        multi->Clear();
    else if (auto* g = gameObject().GetComponent<sc::TileGenerator>())
        g->Clear();
}

void SlidingGenerator::Start() {
    generator = gameObject().GetComponent<sc::TileGenerator>();
    if (!generator) {
        runtime().log().Warning("SlidingGenerator on '" + gameObject().name + "': no tile generator on the object");
        return;
    }
    StartRoutine(Slide());
}

sc::Routine SlidingGenerator::Slide() {
    for (;;) {
        sc::TileGenerator* g = generator.get();
        // The handle is read again after every wait, since the generator can be destroyed while
        // the routine is suspended; a null one ends the routine.
        if (!g) co_return;
        g->StartGenerate();
        while ((g = generator.get()) && !g->isComplete()) co_await sc::NextFrame{};
        if (!g) co_return;
        ++generations;
        sc::Transform& t = g->transform();
        // The move follows completion, so each run begins where the last one ended: with a depth
        // of 20, runs start at 0, 20 and 40 along the forward axis.
        t.SetPosition(t.position() + t.forward() * g->depth());
        g->skyBox = skyBox;
        co_await sc::WaitSeconds{delay};
    }
}

}  // namespace game
