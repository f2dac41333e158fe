/*
 * Implements the scene node's activation, component attachment and name lookups. Walks up the
 * transform parents tell whether a node is active and what its path is. A change of state is
 * stored here first and then reported to the scene, which runs the lifecycle handlers.
 */
#include "platform/scene/GameObject.h"

#include "platform/scene/Component.h"
#include "platform/scene/Scene.h"

namespace sc {

GameObject::GameObject(Scene& scene, ObjectId id, std::string n)
    : name(std::move(n)), scene_(scene), id_(id), transform_(*this) {}

GameObject::~GameObject() = default;

void GameObject::SetTag(std::string tag) { tag_ = std::move(tag); }

bool GameObject::activeInHierarchy() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (!t->gameObject().activeSelf_) return false;
    return true;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    scene_.OnActivationChanged(*this);
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    c->owner_ = this;
    // A component added to a dying object is marked too, so lookups skip it and Refresh never
    // wakes it.
    if (destroyPending_) c->destroyPending_ = true;
    Component& ref = *c;
    components_.push_back(std::move(c));
    scene_.OnComponentAdded(ref);
}

bool GameObject::IsGone(const Component& c) { return c.destroyed(); }

Component* GameObject::GetComponentByName(std::string_view typeName) const {
    for (auto& c : components_)
        if (!c->destroyed() && c->typeName() == typeName) return c.get();
    return nullptr;
}

std::string GameObject::path() const {
    std::string p = name;
    for (const Transform* t = transform_.parent(); t; t = t->parent())
        p = t->gameObject().name + "/" + p;
    return p;
}

}  // namespace sc
