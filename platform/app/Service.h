#pragma once

namespace sc {

class Scene;

/// A device service (network client, input, audio, ads). The runtime calls BeginFrame in
/// the order the services were added, before anything else in a frame (the network
/// delivers its messages here), and EndFrame after the end-of-frame work (the network
/// sends here).
class Service {
public:
    virtual ~Service() = default;
    virtual void BeginFrame() {}
    virtual void EndFrame() {}
    /// A scene is about to be destroyed / was just built and awoken.
    virtual void OnSceneUnloading(Scene&) {}
    virtual void OnSceneLoaded(Scene&) {}
};

}  // namespace sc
