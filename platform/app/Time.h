#pragma once
#include <cstdint>

namespace sc {

/// A device's clock. Inside the fixed phase deltaTime() is the physics step, as the
/// game's physics-step work expects.
struct Time {
    float timeScale = 1.0f;
    float fixedDeltaTime = 0.02f;
    int targetFrameRate = 60;

    float deltaTime() const { return inFixedStep ? fixedDeltaTime : frameDeltaTime; }
    float unscaledDeltaTime() const { return realDeltaTime; }
    double time() const { return scaledTime; }          // scaled seconds since start
    double realtimeSinceStartup() const { return realTime; }
    uint64_t frameCount() const { return frames; }

    // Written by the runtime's frame loop only.
    float frameDeltaTime = 0;
    float realDeltaTime = 0;
    double scaledTime = 0;
    double realTime = 0;
    double fixedAccumulator = 0;
    uint64_t frames = 0;
    bool inFixedStep = false;
    /// Wall-clock seconds the last frame spent simulating: fixed steps, per-frame work,
    /// scheduled calls, end of frame and a scene load; not the services' begin and end
    /// (input, network, drawing).
    double simulationSeconds = 0;
};

}  // namespace sc
