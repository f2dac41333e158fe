#include "platform/app/Runtime.h"

#include <algorithm>
#include <chrono>

#include "platform/prefs/Prefs.h"
#include "platform/scene/Scene.h"

namespace sc {

namespace {
// Longest scaled frame the fixed phase catches up on; beyond it the simulation slows down
// rather than spiralling into ever more physics steps.
constexpr double kMaxCatchUp = 1.0 / 3.0;
}  // namespace

Runtime::Runtime(RuntimeSettings settings) : settings_(std::move(settings)), random_(settings_.seed) {
    if (!settings_.name.empty()) log_.SetPrefix("[" + settings_.name + "] ");
    prefs_ = std::make_unique<Prefs>(settings_.prefsPath, log_);
    scene_ = std::make_unique<Scene>(*this, -1, "Empty");
}

Runtime::~Runtime() {
    if (scene_) {
        // Services are told while the scene still exists, so they can let go of its objects before
        // it is destroyed.
        for (auto& s : services_) s.service->OnSceneUnloading(*scene_);
        scene_.reset();
    }
    while (!services_.empty()) services_.pop_back();  // reverse order of adding
    // The store goes after the scene and the services, so their destructors can still reach it.
    prefs_.reset();
}

void Runtime::RegisterScene(int buildIndex, std::string name, SceneBuilder build) {
    for (auto& e : scenes_)
        if (e.index == buildIndex) { e = {buildIndex, std::move(name), std::move(build)}; return; }
    scenes_.push_back({buildIndex, std::move(name), std::move(build)});
}

void Runtime::LoadScene(int buildIndex) {
    auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](auto& e) { return e.index == buildIndex; });
    if (it == scenes_.end()) {
        log_.Error("LoadScene: no scene with build index " + std::to_string(buildIndex));
        return;
    }
    // Frame holds a reference to the scene throughout its phases, so a swap has to wait. Of
    // several requests in one frame the last wins; one made in a service's EndFrame waits for the
    // end of the next frame.
    if (inFrame_)
        pendingLoad_ = buildIndex;
    else
        SwapScene(buildIndex);
}

void Runtime::SwapScene(int index) {
    auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](auto& e) { return e.index == index; });
    if (it == scenes_.end()) return;
    for (auto& s : services_) s.service->OnSceneUnloading(*scene_);
    scene_.reset();
    ++sceneLoads_;
    scene_ = std::make_unique<Scene>(*this, index, it->name);
    {
        // The batch closes with this block, so it has ended before services hear OnSceneLoaded.
        auto batch = scene_->BeginBatch();
        it->build(*scene_);
    }
    log_.Info("scene '" + it->name + "' loaded");
    for (auto& s : services_) s.service->OnSceneLoaded(*scene_);
}

void Runtime::Frame(float realDt) {
    inFrame_ = true;
    Time& t = time_;
    realDt = std::max(0.0f, realDt);
    t.realDeltaTime = realDt;
    t.realTime += realDt;
    const float dt = realDt * std::max(0.0f, t.timeScale);
    t.frameDeltaTime = dt;
    t.scaledTime += dt;
    ++t.frames;

    // Delays scheduled during this frame count from its start.
    scene_->scheduler().SetClock(t.scaledTime, t.frames);
    for (size_t i = 0; i < services_.size(); ++i) services_[i].service->BeginFrame();

    const auto simulationStart = std::chrono::steady_clock::now();
    Scene& s = *scene_;
    t.fixedAccumulator = std::min(t.fixedAccumulator + dt, kMaxCatchUp);
    const float step = std::max(t.fixedDeltaTime, 1e-4f);
    // A small tolerance so that 0.02 s frames do not miss steps to rounding.
    while (t.fixedAccumulator + 1e-7 >= step) {
        t.inFixedStep = true;
        s.RunFixedUpdate();
        s.StepSystems(step);
        t.inFixedStep = false;
        t.fixedAccumulator -= step;
    }
    if (t.fixedAccumulator < 0) t.fixedAccumulator = 0;

    s.RunUpdate();
    s.RunScheduled();
    s.RunLateUpdate();
    s.EndOfFrame();
    if (pendingLoad_ >= 0) {
        int index = pendingLoad_;
        pendingLoad_ = -1;
        SwapScene(index);
    }
    t.simulationSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - simulationStart).count();

    for (size_t i = 0; i < services_.size(); ++i) services_[i].service->EndFrame();
    // Changes the file refused (a lock, a full disk) are tried again, and values another game
    // committed are taken in; nearly free when nothing waits.
    prefs_->Flush();
    inFrame_ = false;
}

void Runtime::Run(int frames, float dt) {
    // Quit is looked at between frames only; the frame that requests it runs to its end.
    for (int i = 0; i < frames && !quitRequested_; ++i) Frame(dt);
}

}  // namespace sc
