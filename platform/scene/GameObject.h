#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Ids.h"
#include "platform/scene/Transform.h"

namespace sc {

class Component;
class GameObject;
class Scene;

/// An object's physics layer 0..31: reads as an int; assigning it tells the watchers of the
/// object's transform, as a move does, so that the physics world reads the object again.
/// A copy is a plain value that belongs to no object.
class ObjectLayer {
public:
    explicit ObjectLayer(GameObject& owner) : owner_(&owner) {}
    ObjectLayer(const ObjectLayer& other) : value_(other.value_), owner_(nullptr) {}
    ObjectLayer& operator=(const ObjectLayer& other) { return *this = static_cast<int>(other); }
    ObjectLayer& operator=(int value);
    operator int() const { return value_; }

private:
    int value_ = 0;
    GameObject* owner_;
};

class GameObject {
public:
    GameObject(Scene& scene, ObjectId id, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    Scene& scene() const { return scene_; }
    ObjectId id() const { return id_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    std::string name;
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag);
    bool CompareTag(std::string_view t) const { return tag_ == t; }
    /// Physics layer 0..31.
    ObjectLayer layer{*this};

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    /// Activation change: OnEnable/OnDisable down the subtree; deactivation stops routines.
    void SetActive(bool active);
    bool destroyed() const { return destroyPending_ || destroyed_; }
    /// Changes whenever a component or an object is added to this subtree, marked for
    /// destruction in it, or moved into or out of it: what a cache of the subtree's parts
    /// compares. Never repeats a value within a scene.
    uint64_t shapeVersion() const { return shape_; }

    /// Adds a component. Outside a scene batch, an active object runs Awake and OnEnable at
    /// once; inside a batch they run when the batch closes.
    template <class T, class... A> T& AddComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        // Taken before the move; it stays good because the component lives on the heap, not inside
        // the vector.
        T& ref = *c;
        Attach(std::move(c));
        return ref;
    }
    template <class T> T* GetComponent() const {
        // Derived classes match too, and the component added first wins.
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !IsGone(*c)) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !IsGone(*c)) out.push_back(t);
        return out;
    }
    template <class T> T* GetComponentInParent() const {
        // Starts at this object and ignores activation, so a component on an inactive ancestor can
        // be returned.
        for (const Transform* t = &transform_; t; t = t->parent())
            if (auto* c = t->gameObject().GetComponent<T>()) return c;
        return nullptr;
    }
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
        // An inactive object ends the search for its whole subtree, since nothing below it can be
        // active in the hierarchy.
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (auto* c = GetComponent<T>()) return c;
        for (Transform* ch : transform_.children())
            if (auto* c = ch->gameObject().GetComponentInChildren<T>(includeInactive)) return c;
        return nullptr;
    }
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    /// A component by its type name (scripts, data files); nullptr when absent.
    Component* GetComponentByName(std::string_view typeName) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    /// Hierarchical name "root/child/leaf" for logs and dumps.
    std::string path() const;

private:
    friend class Scene;
    friend class Component;
    void Attach(std::unique_ptr<Component> c);
    // Defined in the .cpp because Component is only forward-declared here.
    static bool IsGone(const Component& c);
    template <class T> void CollectInChildren(std::vector<T*>& out, bool inc) const {
        if (!inc && !activeInHierarchy()) return;
        for (auto* c : GetComponents<T>()) out.push_back(c);
        for (Transform* ch : transform_.children()) ch->gameObject().CollectInChildren<T>(out, inc);
    }

    Scene& scene_;
    ObjectId id_;
    Transform transform_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    bool destroyPending_ = false;
    uint64_t shape_ = 0;
    // Set after the components' OnDestroy calls; EndOfFrame frees objects that have it.
    bool destroyed_ = false;
    std::vector<std::unique_ptr<Component>> components_;
};

inline ObjectLayer& ObjectLayer::operator=(int value) {
    const bool same = value_ == value;
    value_ = value;
    if (owner_ && !same) owner_->transform().Wrote();
    return *this;
}

}  // namespace sc
