/*
 * Carries the components of a scene from Awake through OnEnable, Start and the frame passes to
 * OnDisable and OnDestroy. A new component gets a slot and an id, then Refresh compares its
 * object's activation and its own flags with what it was last told and calls the handlers that are
 * due, at once or when the outermost batch closes. Destroying during a frame marks and queues;
 * EndOfFrame runs the remaining handlers and then frees the memory. Raw pointers held by a running
 * pass rely on that delay, while ids are for references that must outlive it.
 */
#include "platform/scene/Scene.h"

#include <algorithm>

#include "platform/app/Runtime.h"
#include "platform/scene/Handle.h"

namespace sc {

Scene::Scene(Runtime& runtime, int buildIndex, std::string name)
    : runtime_(runtime), buildIndex_(buildIndex), name_(std::move(name)), scheduler_(runtime.log()) {
    // A scene loaded late in a run schedules from the device's time, not from zero.
    scheduler_.SetClock(runtime.time().time(), runtime.time().frameCount());
}

Scene::~Scene() {
    // Objects first (their OnDestroy may still use a system), then the systems.
    ++batchDepth_;  // nothing new wakes up during teardown
    // roots() returns a copy, so handlers may change the scene during the loop. The destroyed_
    // test covers a root that a handler moved under another one and that has gone with it.
    for (GameObject* root : roots()) {
        if (!root->destroyed_) DestroyNow(*root);
    }
    live_.clear();
    for (Slot& slot : slots_) slot.component = nullptr;  // nothing resolves during the frees
    objects_.clear();
    systems_.clear();
}

GameObject& Scene::CreateObject(std::string name, Transform* parent) {
    // The generation tells objects of different scene loads apart.
    ObjectId id{nextIndex_++, static_cast<uint32_t>(runtime_.sceneLoads() + 1)};
    auto obj = std::make_unique<GameObject>(*this, id, std::move(name));
    GameObject& ref = *obj;
    objects_.push_back(std::move(obj));
    byIndex_[id.index] = &ref;
    // Linked by hand rather than through SetParent, so the local pose stays as constructed and no
    // activation pass runs. The parent's chain still needs its new shape version because it gained
    // a child.
    if (parent) {
        ref.transform_.parent_ = parent;
        parent->children_.push_back(&ref.transform_);
        ShapeChanged(parent->gameObject());
    }
    return ref;
}

GameObject* Scene::Instantiate(std::string_view path, Vec3 position, Quat rotation, Transform* parent) {
    const Templates::Builder* build = runtime_.templates().Find(path);
    if (!build) {
        runtime_.log().Error("Instantiate: no template at resource path '" + std::string(path) + "'");
        return nullptr;
    }
    // Stays open until the function returns, after the pose is set, so Awake already sees the
    // final parent and position. Inside an outer batch the new components wait for that one
    // instead.
    auto batch = BeginBatch();
    GameObject& root = (*build)(*this);
    // The parent comes first because SetPosition and SetRotation convert from world space through
    // it. Position and rotation are therefore world values even with a parent, while the scale
    // stays local.
    if (parent) root.transform().SetParent(parent, false);
    root.transform().SetPosition(position);
    root.transform().SetRotation(rotation);
    return &root;
}

namespace {
// Visits an object before its children. Callers only set flags or collect pointers in f and run
// handlers afterwards, so the hierarchy does not change under the loop.
template <class F>
void Walk(GameObject& o, F&& f) {
    f(o);
    for (Transform* c : o.transform().children()) Walk(c->gameObject(), f);
}
}  // namespace

void Scene::Destroy(GameObject& object, float delay) {
    if (&object.scene() != this || object.destroyed()) return;
    if (delay > 0) {
        // Kept by id, so an object that goes earlier simply fails to resolve when the time comes.
        // With a delay of 2 at time 10 the entry is due at 12 and is taken by the first EndOfFrame
        // whose time is 12 or more. Until then the object is unmarked and runs normally.
        timedDestroy_.push_back({object.id(), runtime_.time().time() + delay});
        return;
    }
    // The whole subtree is marked now, so ForEachLive skips its components for the rest of the
    // frame. No handler runs here.
    Walk(object, [](GameObject& o) {
        o.destroyPending_ = true;
        for (auto& c : o.components_) c->destroyPending_ = true;
    });
    ShapeChanged(object);
    // Only the top object is queued, since DestroyNow walks down from it.
    pendingDestroy_.push_back(&object);
    destroyMarked_ = true;
}

void Scene::DestroyComponent(Component& c) {
    if (c.destroyed()) return;
    c.destroyPending_ = true;
    deadComponents_ = true;
    pendingComponentDestroy_.push_back(&c);
    ShapeChanged(c.gameObject());
}

GameObject* Scene::Get(ObjectId id) const {
    auto it = byIndex_.find(id.index);
    // The index alone is not enough: numbering starts at 1 in every scene, so an id kept from an
    // earlier load can have the same index. Comparing the full id also compares the generation,
    // which turns such an id away.
    if (it == byIndex_.end() || !(it->second->id() == id) || it->second->destroyed()) return nullptr;
    return it->second;
}

GameObject* Scene::Find(std::string_view name) const {
    size_t slash = name.find('/');
    std::string_view head = name.substr(0, slash);
    for (auto& o : objects_) {
        if (o->destroyed() || o->name != head || !o->activeInHierarchy()) continue;
        if (slash == std::string_view::npos) return o.get();
        // For "a/b" the head is "a" and the rest, "b", is looked up below the match. If that
        // fails, the loop goes on to the next active object named "a" in creation order.
        Transform* t = o->transform_.Find(name.substr(slash + 1));
        if (t && t->gameObject().activeInHierarchy()) return &t->gameObject();
    }
    return nullptr;
}

GameObject* Scene::FindWithTag(std::string_view tag) const {
    for (auto& o : objects_)
        if (!o->destroyed() && o->tag() == tag && o->activeInHierarchy()) return o.get();
    return nullptr;
}

std::vector<GameObject*> Scene::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (!o->destroyed() && o->tag() == tag && o->activeInHierarchy()) out.push_back(o.get());
    return out;
}

// Tests destroyed_ itself, which DestroyNow sets, so an object merely marked by Destroy is still
// listed and the destructor still takes it through its handlers.
std::vector<GameObject*> Scene::roots() const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (!o->transform_.parent_ && !o->destroyed_) out.push_back(o.get());
    return out;
}

// ---- lifecycle ----

void Scene::ShapeChanged(GameObject& object) {
    // One counter serves the whole scene and each change takes a fresh number. A change at the end
    // of root/arm/hand stamps all three with the same new value, while siblings keep theirs, so
    // comparing an object's number covers everything below it.
    const uint64_t v = ++shapeVersions_;
    for (Transform* t = &object.transform_; t; t = t->parent_) t->gameObject().shape_ = v;
}

void Scene::OnComponentAdded(Component& c) {
    ShapeChanged(c.gameObject());
    uint32_t index;
    if (!freeSlots_.empty()) {
        // The slot's generation was raised when it was released, so ids of its former component do
        // not match the new one.
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        index = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    slots_[index].component = &c;
    c.id_ = ComponentId{index, slots_[index].generation};
    live_.push_back(&c);
    if (batchDepth_ > 0)
        pendingAwake_.push_back(&c);
    else
        Refresh(c);
}

// Handlers can lead back into this method, for example by toggling the enabled flag, so each state
// flag is set before its handler is called. Otherwise the nested call would run the same handler
// again.
void Scene::Refresh(Component& c) {
    if (c.destroyed_) return;
    GameObject& o = *c.owner_;
    const bool active = o.activeInHierarchy() && !c.destroyPending_;
    // Awake depends on the object being active and not on the component's enabled flag, so a
    // disabled component is still awoken.
    if (active && !c.awoken_) {
        if (batchDepth_ > 0) return;  // waits in pendingAwake_
        c.awoken_ = true;
        c.Awake();
        if (c.destroyed_ || !o.activeInHierarchy()) return;  // Awake may deactivate
    }
    // The enabled flag is read after Awake, so a component that disables itself there gets no
    // OnEnable.
    const bool want = active && c.enabled_ && c.awoken_;
    if (want && !c.enabledNotified_) {
        c.enabledNotified_ = true;
        if (!c.started_) pendingStart_.push_back(&c);
        c.OnEnable();
    } else if (!want && c.enabledNotified_) {
        c.enabledNotified_ = false;
        c.OnDisable();
    }
}

void Scene::FlushAwake(size_t from) {
    // Index loop: Awake may add components, which land at the end of the list. A batch
    // opened inside an Awake flushes only its own entries, from its mark on, so that no
    // component gets OnEnable while its Awake is still running.
    for (size_t i = from; i < pendingAwake_.size(); ++i) Refresh(*pendingAwake_[i]);
    // Cuts back to the mark rather than clearing, because an outer flush may still be walking the
    // earlier entries. If an Awake in a flush of 3 entries opens a batch that adds 2, the inner
    // flush handles entries 3 and 4 and leaves the outer 3 in place.
    pendingAwake_.resize(from);
}

void Scene::OnActivationChanged(GameObject& root) {
    // A snapshot: handlers may add, move or remove children while this runs. Objects are
    // freed only at the end of the frame, so the pointers stay valid.
    std::vector<GameObject*> subtree;
    Walk(root, [&](GameObject& o) { subtree.push_back(&o); });
    for (GameObject* o : subtree) {
        const bool active = o->activeInHierarchy();
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            Refresh(c);
            // Deactivating the object ends its components' routines but leaves their scheduled
            // calls alone. Disabling just the component goes through OnEnabledChanged and stops
            // neither.
            if (!active) scheduler_.StopAll(c);
        }
    }
}

void Scene::OnEnabledChanged(Component& c) { Refresh(c); }

void Scene::RunStarts() {
    // Start may enable further components, which queue up in the emptied list. Looping until it
    // stays empty gives them their Start before the pass that follows.
    while (!pendingStart_.empty()) {
        std::vector<Component*> batch;
        batch.swap(pendingStart_);
        for (Component* c : batch) {
            // An entry may be a duplicate from being enabled twice, or may have been disabled
            // since. A disabled one is dropped here, and Refresh queues it again at its next
            // OnEnable because started_ is still false.
            if (c->started_ || !c->enabledNotified_ || c->destroyed()) continue;
            c->started_ = true;
            c->Start();
        }
    }
}

// The flags are tested just before each call, so a component disabled or marked by an earlier one
// in the same pass is skipped. Indexing is needed because handlers may grow live_; entries leave
// it only in EndOfFrame.
template <class F>
void Scene::ForEachLive(F&& f) {
    const size_t n = live_.size();  // components added during the pass wait for the next
    for (size_t i = 0; i < n; ++i) {
        Component* c = live_[i];
        if (c->enabledNotified_ && c->started_ && !c->destroyPending_ && !c->destroyed_) f(*c);
    }
}

void Scene::RunFixedUpdate() {
    RunStarts();
    ForEachLive([](Component& c) { c.FixedUpdate(); });
}

void Scene::StepSystems(float dt) {
    // The size is read again at each step because a system may create another through system<T>(),
    // which is then stepped in this same pass.
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i].second->FixedStep(dt);
}

void Scene::RunUpdate() {
    RunStarts();
    ForEachLive([](Component& c) { c.Update(); });
}

void Scene::RunScheduled() {
    scheduler_.SetClock(runtime_.time().time(), runtime_.time().frameCount());
    scheduler_.Run();
}

// Does not run pending starts, so a component enabled since the last RunStarts is still unstarted
// and gets no LateUpdate here.
void Scene::RunLateUpdate() {
    ForEachLive([](Component& c) { c.LateUpdate(); });
}

void Scene::DestroyNow(GameObject& root) {
    // Handlers may create children under a dying object: take those too, until none are new.
    std::vector<GameObject*> done;
    for (int round = 0; round < 16; ++round) {
        std::vector<GameObject*> subtree;
        Walk(root, [&](GameObject& o) {
            // destroyed_ is set only after all rounds, so the done list is what keeps an object
            // from being handled twice.
            if (!o.destroyed_ && std::find(done.begin(), done.end(), &o) == done.end()) subtree.push_back(&o);
        });
        if (subtree.empty()) break;
        // Every OnDisable of the round runs before its first OnDestroy, so an OnDestroy handler
        // finds the rest of this subtree already disabled.
        for (GameObject* o : subtree) {
            o->destroyPending_ = true;
            for (size_t i = 0; i < o->components_.size(); ++i) {
                Component& c = *o->components_[i];
                c.destroyPending_ = true;
                if (c.enabledNotified_) {
                    c.enabledNotified_ = false;
                    c.OnDisable();
                }
            }
        }
        for (GameObject* o : subtree) {
            for (size_t i = 0; i < o->components_.size(); ++i) {
                Component& c = *o->components_[i];
                if (c.destroyed_) continue;
                // A component whose object was never active had no Awake, so it gets no OnDestroy
                // either.
                if (c.awoken_) c.OnDestroy();
                c.destroyed_ = true;
                scheduler_.Forget(c);
            }
            done.push_back(o);
        }
    }
    for (GameObject* o : done) {
        o->destroyed_ = true;
        byIndex_.erase(o->id().index);
    }
    // Only the top link is cut, so that the parent keeps no pointer to an object about to be
    // freed. Links inside the subtree go with it.
    if (Transform* p = root.transform_.parent_) {
        std::erase(p->children_, &root.transform_);
        root.transform_.parent_ = nullptr;
        ShapeChanged(p->gameObject());
    }
    deadComponents_ = true;
}

void Scene::EndOfFrame() {
    const double now = runtime_.time().time();
    if (!timedDestroy_.empty()) {
        std::vector<Timed> due;
        std::erase_if(timedDestroy_, [&](const Timed& t) {
            if (t.due > now) return false;
            due.push_back(t);
            return true;
        });
        // Destroy without a delay queues these for the loop below, so they go in this same frame.
        for (const Timed& t : due)
            if (GameObject* o = Get(t.id)) Destroy(*o);
    }
    // OnDestroy handlers may destroy more; bounded so that a cycle cannot hang the frame.
    for (int round = 0; round < 64 && (!pendingDestroy_.empty() || !pendingComponentDestroy_.empty()); ++round) {
        // Swapping the queue out lets handlers add to it while this round runs; the next round
        // picks up what they added.
        std::vector<GameObject*> objs;
        objs.swap(pendingDestroy_);
        for (GameObject* o : objs)
            if (!o->destroyed_) DestroyNow(*o);
        std::vector<Component*> comps;
        comps.swap(pendingComponentDestroy_);
        for (Component* c : comps) {
            if (c->destroyed_) continue;
            if (c->enabledNotified_) {
                c->enabledNotified_ = false;
                c->OnDisable();
            }
            if (c->awoken_) c->OnDestroy();
            c->destroyed_ = true;
            scheduler_.Forget(*c);
        }
    }
    // What Destroy marked goes, even if it was moved out of the destroyed subtree since.
    if (destroyMarked_) {
        destroyMarked_ = false;
        // An index loop, since handlers run by DestroyNow may create objects and grow the list.
        for (size_t i = 0; i < objects_.size(); ++i)
            if (objects_[i]->destroyPending_ && !objects_[i]->destroyed_) DestroyNow(*objects_[i]);
    }
    if (!deadComponents_) return;
    deadComponents_ = false;
    // The raw pointer lists must be purged before the owning pointers below are erased, because
    // their tests read destroyed_ from the component and ReleaseSlot reads its id.
    std::erase_if(live_, [this](Component* c) {
        if (!c->destroyed_) return false;
        ReleaseSlot(*c);
        return true;
    });
    std::erase_if(pendingStart_, [](Component* c) { return c->destroyed_; });
    for (auto& o : objects_) {
        // The components of a dead object are freed with it by the last erase.
        if (o->destroyed_) continue;
        std::erase_if(o->components_, [](const std::unique_ptr<Component>& c) { return c->destroyed_; });
    }
    std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return o->destroyed_; });
}

void Scene::ReleaseSlot(Component& c) {
    Slot& slot = slots_[c.id_.index];
    slot.component = nullptr;
    // Raising the generation is what invalidates old ids. After slot 7 is released at generation
    // 1, the id {7, 1} no longer resolves and the next component there gets {7, 2}.
    ++slot.generation;
    freeSlots_.push_back(c.id_.index);
}

Component* Scene::GetComponent(ComponentId id) const {
    if (!id.valid() || id.index >= slots_.size()) return nullptr;
    const Slot& slot = slots_[id.index];
    if (slot.generation != id.generation || !slot.component || slot.component->destroyed()) return nullptr;
    return slot.component;
}

namespace detail {
// A null scene resolves to nullptr instead of being dereferenced.
Component* ResolveComponent(const Scene* scene, ComponentId id) { return scene ? scene->GetComponent(id) : nullptr; }
GameObject* ResolveObject(const Scene* scene, ObjectId id) {
    GameObject* o = scene ? scene->Get(id) : nullptr;
    return o && !o->destroyed() ? o : nullptr;
}
ComponentId IdOf(const Component& c) { return c.id(); }
Scene* SceneOf(const Component& c) { return &c.scene(); }
}  // namespace detail

}  // namespace sc
