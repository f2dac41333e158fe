#pragma once
// One device: clock, random generator, store, log, configuration, templates, services and
// the active scene. Nothing here is global: several runtimes live side by side in one
// process (a host and three clients in a test) and share nothing.
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/app/Service.h"
#include "platform/app/Templates.h"
#include "platform/app/Time.h"
#include "platform/core/Config.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/prefs/Prefs.h"

namespace sc {

class Scene;

struct RuntimeSettings {
    uint64_t seed = 1;
    /// Store file; empty: an in-memory store (tests).
    std::string prefsPath;
    /// Prefixes every log line, so that devices sharing a terminal can be told apart.
    std::string name;
    /// Headless runs never sleep and step fixed frames.
    bool headless = true;
};

class Runtime {
public:
    explicit Runtime(RuntimeSettings settings = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    const RuntimeSettings& settings() const { return settings_; }
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Random& random() { return random_; }
    Log& log() { return log_; }
    Config& config() { return config_; }
    Prefs& prefs() { return *prefs_; }
    Templates& templates() { return templates_; }

    // ---- scenes ----
    using SceneBuilder = std::function<void(Scene&)>;
    void RegisterScene(int buildIndex, std::string name, SceneBuilder build);
    /// Loads a scene by build index at the end of the current frame (at once when no frame
    /// is running). An unknown index is logged and ignored.
    void LoadScene(int buildIndex);
    /// The active scene; never null after the first load (an empty scene before it).
    Scene& scene() { return *scene_; }
    int sceneLoads() const { return sceneLoads_; }

    // ---- services ----
    template <class T, class... A> T& AddService(A&&... args) {
        auto s = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *s;
        services_.push_back({std::type_index(typeid(T)), std::move(s)});
        return ref;
    }
    template <class T> T* GetService() const {
        for (auto& e : services_)
            if (auto* t = dynamic_cast<T*>(e.service.get())) return t;
        return nullptr;
    }

    // ---- the frame ----
    /// Runs one frame of `realDt` seconds (headless runs pass a fixed value):
    /// services' BeginFrame → fixed steps (FixedUpdate, physics step and notices) → Update →
    /// scheduled calls and routines → LateUpdate → deferred destroys, deferred scene load →
    /// services' EndFrame.
    void Frame(float realDt);
    /// Runs `n` frames of `dt`.
    void Run(int frames, float dt = 1.0f / 60.0f);
    bool inFrame() const { return inFrame_; }

    void Quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

private:
    void SwapScene(int index);

    struct SceneEntry { int index; std::string name; SceneBuilder build; };
    struct ServiceEntry { std::type_index type; std::unique_ptr<Service> service; };

    RuntimeSettings settings_;
    Time time_;
    Random random_;
    Log log_;
    Config config_;
    Templates templates_{log_};
    std::unique_ptr<Prefs> prefs_;
    std::vector<ServiceEntry> services_;
    std::vector<SceneEntry> scenes_;
    std::unique_ptr<Scene> scene_;
    int pendingLoad_ = -1;
    int sceneLoads_ = 0;
    bool inFrame_ = false;
    bool quitRequested_ = false;
};

}  // namespace sc
