#include "enemies/GuardFootsteps.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/app/Runtime.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/Scene.h"

namespace game {
namespace {
// Faster than any guard runs: a jump this big is a placement (spawn, hand-over, a synced
// copy catching up after a gap), not a stride.
constexpr float kTeleportSpeed = 15;
constexpr float kSmoothing = 0.2f;  // seconds
const char* const kDefaultClips[] = {"Sounds/Footstep1", "Sounds/Footstep2", "Sounds/Footstep3"};
}  // namespace

void GuardFootsteps::Reflect(sc::TypeBuilder<GuardFootsteps>& t) {
    t.field("standSpeed", &GuardFootsteps::standSpeed, sc::Range{0, 10})
        .field("walkSpeed", &GuardFootsteps::walkSpeed, sc::Range{0.01, 20})
        .field("runSpeed", &GuardFootsteps::runSpeed, sc::Range{0.01, 20})
        .field("walkInterval", &GuardFootsteps::walkInterval, sc::Range{0.05, 5})
        .field("runInterval", &GuardFootsteps::runInterval, sc::Range{0.05, 5})
        .field("volume", &GuardFootsteps::volume, sc::Range{0, 1})
        .field("runBoost", &GuardFootsteps::runBoost, sc::Range{0, 4})
        .field("hearingDistance", &GuardFootsteps::hearingDistance, sc::Range{0, 1000});
}

float GuardFootsteps::IntervalAt(float v) const {
    if (!(v >= standSpeed) || v <= 0) return 0;
    const float lo = walkSpeed, hi = std::max(walkSpeed + 0.01f, runSpeed);
    const float t = std::clamp((v - lo) / (hi - lo), 0.0f, 1.0f);
    return walkInterval + (runInterval - walkInterval) * t;
}

void GuardFootsteps::Awake() {
    source_ = GetComponent<sc::AudioSource>();
    if (sc::AudioSource* s = source_.get()) {
        s->spatial = true;
    } else {
        runtime().log().Warning("GuardFootsteps on '" + gameObject().path() +
                                "': needs an AudioSource on its object; the guard walks silently");
    }
    if (clips.empty()) {
        const sc::Audio& audio = sc::Audio::Of(runtime());
        for (const char* name : kDefaultClips)
            if (auto c = audio.FindClip(name)) clips.push_back(std::move(c));
    }
    // Guards side by side do not step in the same order.
    pick_ = gameObject().id().index * 2654435761u + 1;
}

void GuardFootsteps::OnEnable() {
    measured_ = false;
    speed_ = 0;
    untilStep_ = 0;
}

void GuardFootsteps::Update() {
    const float dt = runtime().time().deltaTime();
    const sc::Vec3 at = transform().position();
    if (!(dt > 0)) return;
    sc::Vec3 moved = at - last_;
    moved = {moved.x, 0, moved.z};
    const float v = moved.magnitude() / dt;
    const bool placed = !measured_ || !(v < kTeleportSpeed);
    last_ = at;
    measured_ = true;
    if (placed) return;
    // Synced copies move in steps of their own between updates; the smoothing turns that
    // into the guard's pace.
    speed_ += (v - speed_) * std::min(1.0f, dt / kSmoothing);

    const float interval = IntervalAt(speed_);
    if (interval <= 0) {
        // The first stride after standing sounds at once, as a foot leaves the ground.
        untilStep_ = 0;
        return;
    }
    untilStep_ -= dt;
    if (untilStep_ > 0) return;
    untilStep_ += interval;
    if (untilStep_ < 0) untilStep_ = interval;
    Step(speed_);
}

void GuardFootsteps::Step(float v) {
    sc::AudioSource* s = source_.get();
    if (!s || clips.empty()) return;
    s->maxDistance = hearingDistance;
    // Nobody in reach: keep the cadence, play nothing (no voice, no record).
    if (const sc::AudioListener* ear = sc::AudioListener::First(scene())) {
        const float d = sc::Vec3::Distance(ear->transform().position(), transform().position());
        if (d >= s->maxDistance) return;
    }
    pick_ = pick_ * 1664525u + 1013904223u;
    const sc::AudioClipRef& clip = clips[(pick_ >> 16) % clips.size()];
    const float running = std::clamp((v - walkSpeed) / std::max(0.01f, runSpeed - walkSpeed), 0.0f, 1.0f);
    s->PlayOneShot(clip, volume * (1 + (runBoost - 1) * running));
    ++steps_;
}

}  // namespace game
