#pragma once
// Decoration and motion that designers put on scene objects: drift, a push at start, a
// fixed line, a label that faces the camera, a sound on an animation state, two edge
// image effects, and two drivers of the tiled-layout generator. Nothing else calls them.
#include <string>

#include "platform/anim/AnimatorMachine.h"
#include "platform/audio/AudioClip.h"
#include "platform/render/ImageEffect.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"
#include "platform/tiles/TileSet.h"

namespace sc {
class LineRenderer;
class Animator;
class TileGenerator;
class MultipassTileGenerator;
}  // namespace sc

namespace game {

/// Constant drift in world axes.
class Translator : public sc::Component {
    SC_COMPONENT(Translator)
public:
    sc::Vec3 velocity;  // m/s
    void Update() override;
    static void Reflect(sc::TypeBuilder<Translator>& t) { t.field("velocity", &Translator::velocity, sc::Range{-100, 100}); }
};

/// A one-time change of the body's velocity, in the body's own axes, when it starts.
class Force : public sc::Component {
    SC_COMPONENT(Force)
public:
    sc::Vec3 forcelocal;  // m/s
    void Start() override;
    static void Reflect(sc::TypeBuilder<Force>& t) { t.field("forcelocal", &Force::forcelocal, sc::Range{-10000, 10000}); }
};

/// A line from this object to another, drawn where they stand when it starts.
class Line : public sc::Component {
    SC_COMPONENT(Line)
public:
    sc::Handle<sc::LineRenderer> linerend1;
    sc::Handle<sc::GameObject> linerend2;
    void Start() override;
    static void Reflect(sc::TypeBuilder<Line>&) {}
};

/// A label that always faces the scene's main camera; mirrored so its text reads the
/// right way round from there.
class LookAtCamera : public sc::Component {
    SC_COMPONENT(LookAtCamera)
public:
    void Start() override;
    void LateUpdate() override;
    static void Reflect(sc::TypeBuilder<LookAtCamera>&) {}
};

/// Plays a clip on the animated object's audio emitter whenever an animation state is
/// entered. Attached to the state: `Attach` binds it to one state of one animator.
class PlaySoundScript : public sc::Component {
    SC_COMPONENT(PlaySoundScript)
public:
    sc::AudioClipRef soundClip;
    /// The animator whose state plays the sound, and the state's name ("" any state).
    sc::Handle<sc::Animator> animator;
    std::string state;
    int layer = -1;

    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    static void Reflect(sc::TypeBuilder<PlaySoundScript>& t) {
        t.field("state", &PlaySoundScript::state).field("layer", &PlaySoundScript::layer, sc::Range{-1, 99});
    }

private:
    void Bind();
    void Entered();
    int listener_ = 0;
    sc::Handle<sc::Animator> listening_;
};

/// The shipped passes of the two edge effects, with the parameters each declares.
std::shared_ptr<const sc::Shader> EdgesOnlyShader();
std::shared_ptr<const sc::Shader> EdgesBlendShader();

/// Outlines in `Color` over `BackgroundColor`: the picture reduced to its edges.
class EdgesPE : public sc::ImageEffect {
    SC_COMPONENT(EdgesPE)
public:
    float Threshold = 0.25f;
    sc::Color Color{0.5f, 0.5f, 0.5f, 1};
    sc::Color BackgroundColor{0, 0, 0, 1};
    /// The pass; without one the effect draws nothing into the output.
    std::shared_ptr<const sc::Shader> Shader;
    void OnRenderImage() override;
    static void Reflect(sc::TypeBuilder<EdgesPE>& t) { t.field("Threshold", &EdgesPE::Threshold, sc::Range{0, 1}); }
};

/// Outlines in `Color` blended over the picture.
class EdgesBlendPE : public sc::ImageEffect {
    SC_COMPONENT(EdgesBlendPE)
public:
    int Strength = 1;
    int Smooth = 8;
    sc::Color Color{0, 0, 0, 1};
    std::shared_ptr<const sc::Shader> Shader;
    void OnRenderImage() override;
    static void Reflect(sc::TypeBuilder<EdgesBlendPE>& t) {
        t.field("Strength", &EdgesBlendPE::Strength, sc::Range{0, 100}).field("Smooth", &EdgesBlendPE::Smooth, sc::Range{0, 100});
    }
};

/// Runs the object's tiled-layout generation when it starts.
class GenerateOnStart : public sc::Component {
    SC_COMPONENT(GenerateOnStart)
public:
    void Start() override { Generate(); }
    /// The multi-pass generator if there is one, else every single generator.
    void Generate();
    /// The multi-pass generator, else the first single generator.
    void Clear();
    static void Reflect(sc::TypeBuilder<GenerateOnStart>& t) {
        t.method("Generate", &GenerateOnStart::Generate).method("Clear", &GenerateOnStart::Clear);
    }
};

/// Endless scenery: generates, moves the generator on by its depth, and again after a
/// pause, with the sky-box tile in force from the second generation on.
class SlidingGenerator : public sc::Component {
    SC_COMPONENT(SlidingGenerator)
public:
    sc::Handle<sc::TileGenerator> generator;  // found when it starts
    sc::TileDef skyBox;
    float delay = 3;
    /// Generations completed so far.
    int generations = 0;
    void Start() override;
    static void Reflect(sc::TypeBuilder<SlidingGenerator>& t) {
        t.field("delay", &SlidingGenerator::delay, sc::Range{0, 600})
            .field("generations", &SlidingGenerator::generations, sc::Range{0, 1000000});
    }

private:
    sc::Routine Slide();
};

}  // namespace game
