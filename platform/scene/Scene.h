#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scheduler.h"

namespace sc {

class Runtime;

/// Per-scene machinery that steps with physics (the physics world) or needs the end of
/// the frame. Created on first use by Scene::system<T>(), destroyed with the scene after
/// every object.
class SceneSystem {
public:
    virtual ~SceneSystem() = default;
    /// One physics step of `dt` seconds, after every FixedUpdate of that step.
    virtual void FixedStep(float dt) {}
};

class Scene {
public:
    Scene(Runtime& runtime, int buildIndex, std::string name);
    /// Destroys every object (OnDisable, OnDestroy), then the systems.
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    Runtime& runtime() const { return runtime_; }
    int buildIndex() const { return buildIndex_; }
    const std::string& name() const { return name_; }
    Scheduler& scheduler() { return scheduler_; }

    // ---- objects ----
    GameObject& CreateObject(std::string name, Transform* parent = nullptr);
    /// Builds the template registered at `path` (Runtime::templates()), placed at the pose,
    /// its components awoken after the template has set their fields. nullptr (logged)
    /// when no template has that path.
    GameObject* Instantiate(std::string_view path, Vec3 position = Vec3::zero(),
                            Quat rotation = Quat::identity(), Transform* parent = nullptr);
    /// Destroys the object and its subtree at the end of this frame (or after `delay`
    /// seconds of scaled time). Destroying twice is harmless.
    void Destroy(GameObject& object, float delay = 0);
    void DestroyComponent(Component& component);

    /// Marks `object` and each of its ancestors as changed in shape (a component or a child
    /// added, marked for destruction or re-parented): see GameObject::shapeVersion.
    void ShapeChanged(GameObject& object);

    GameObject* Get(ObjectId id) const;  // nullptr if destroyed or never existed
    /// The component with this id, or nullptr once it is destroyed (or marked for it).
    Component* GetComponent(ComponentId id) const;
    GameObject* Find(std::string_view name) const;  // active objects; "a/b" paths from roots
    GameObject* FindWithTag(std::string_view tag) const;  // active objects
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
    template <class T> T* FindObjectOfType(bool includeInactive = false) const {
        for (Component* c : live_)
            if (auto* t = dynamic_cast<T*>(c); t && !c->destroyed() &&
                (includeInactive || c->gameObject().activeInHierarchy()))
                return t;
        return nullptr;
    }
    template <class T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (Component* c : live_)
            if (auto* t = dynamic_cast<T*>(c); t && !c->destroyed() &&
                (includeInactive || c->gameObject().activeInHierarchy()))
                out.push_back(t);
        return out;
    }
    std::vector<GameObject*> roots() const;
    size_t objectCount() const { return objects_.size(); }
    size_t componentCount() const { return live_.size(); }

    /// While a batch is open, Awake/OnEnable of new components wait until the outermost
    /// batch closes, so that builders can set fields first. Objects are awoken in
    /// creation order.
    class Batch {
    public:
        explicit Batch(Scene& s) : s_(&s) {
            if (s.batchDepth_++ == 0) mark_ = s.pendingAwake_.size();
        }
        Batch(Batch&& o) noexcept : s_(o.s_), mark_(o.mark_) { o.s_ = nullptr; }
        Batch(const Batch&) = delete;
        ~Batch() { if (s_ && --s_->batchDepth_ == 0) s_->FlushAwake(mark_); }
    private:
        Scene* s_;
        size_t mark_ = 0;
    };
    [[nodiscard]] Batch BeginBatch() { return Batch(*this); }
    bool inBatch() const { return batchDepth_ > 0; }

    // ---- systems ----
    template <class T> T& system() {
        auto key = std::type_index(typeid(T));
        for (auto& [k, s] : systems_)
            if (k == key) return static_cast<T&>(*s);
        systems_.emplace_back(key, std::make_unique<T>(*this));
        return static_cast<T&>(*systems_.back().second);
    }
    template <class T> T* findSystem() const {
        auto key = std::type_index(typeid(T));
        for (auto& [k, s] : systems_)
            if (k == key) return static_cast<T*>(s.get());
        return nullptr;
    }

    // ---- frame phases (called by Runtime in the documented order) ----
    void RunStarts();
    void RunFixedUpdate();
    void StepSystems(float dt);
    void RunUpdate();
    void RunScheduled();
    void RunLateUpdate();
    /// Due timed destroys, then deferred destroys; removes dead components from the lists.
    void EndOfFrame();

    // ---- used by GameObject / Component ----
    void OnComponentAdded(Component& c);
    void OnActivationChanged(GameObject& root);
    void OnEnabledChanged(Component& c);

private:
    friend class GameObject;
    void FlushAwake(size_t from);
    /// Brings a component's lifecycle in line with its object's activation and its own
    /// enabled flag: Awake once when first active, then OnEnable / OnDisable on change.
    void Refresh(Component& c);
    void DestroyNow(GameObject& o);
    void Unlink(GameObject& o);
    void ReleaseSlot(Component& c);
    template <class F> void ForEachLive(F&& f);

    Runtime& runtime_;
    int buildIndex_;
    std::string name_;
    Scheduler scheduler_;
    std::vector<std::unique_ptr<GameObject>> objects_;   // creation order
    std::unordered_map<uint32_t, GameObject*> byIndex_;  // id.index -> object
    uint32_t nextIndex_ = 1;
    uint64_t shapeVersions_ = 0;
    std::vector<Component*> live_;       // every component not yet freed, creation order
    // Component ids: slot index -> component and the slot's current generation. Slot 0 is
    // never used so that a zero id is null; freed slots are reused with a new generation.
    struct Slot { Component* component = nullptr; uint32_t generation = 1; };
    std::vector<Slot> slots_{1};
    std::vector<uint32_t> freeSlots_;
    std::vector<Component*> pendingAwake_;
    std::vector<Component*> pendingStart_;
    std::vector<Component*> pendingComponentDestroy_;
    std::vector<GameObject*> pendingDestroy_;
    struct Timed { ObjectId id; double due; };
    std::vector<Timed> timedDestroy_;
    int batchDepth_ = 0;
    bool deadComponents_ = false;
    bool destroyMarked_ = false;
    std::vector<std::pair<std::type_index, std::unique_ptr<SceneSystem>>> systems_;
};

}  // namespace sc
