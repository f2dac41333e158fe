/*
 * Keeps a list of the objects inside a trigger volume for others to poll. Enter events pass a tag
 * filter before an object is listed, exit events take it off, and Update drops listed objects that
 * stopped qualifying without an exit. Awake derives from the configured tags whether that pruning
 * runs and what it tests, so it has to come before the first enter. The list, count and
 * Obstruction change together, and a parent component merges three such sensors into one answer.
 */
#include "common/DetectObstruction.h"

#include <algorithm>

#include "common/LocalPlayer.h"
#include "common/Tags.h"
#include "platform/net/NetView.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Scene.h"

namespace game {

void DetectObstruction::Reflect(sc::TypeBuilder<DetectObstruction>& t) {
    t.field("ObjectTagName", &DetectObstruction::ObjectTagName)
        .field("ObjectTagName2", &DetectObstruction::ObjectTagName2)
        .field("CheckPV", &DetectObstruction::CheckPV)
        .field("detectObjectsUpdate", &DetectObstruction::detectObjectsUpdate)
        .field("Obstruction", &DetectObstruction::Obstruction)
        .field("DetectEnemy", &DetectObstruction::DetectEnemy)
        .field("DetectPlayer", &DetectObstruction::DetectPlayer)
        .field("DetectDownedPlayer", &DetectObstruction::DetectDownedPlayer)
        .field("count", &DetectObstruction::count, sc::Range{0, 9999});
}

void DetectObstruction::Awake() {
    // The rules only switch flags on; a flag configured on stays on.
    if (ObjectTagName == tags::Wall && GetComponentInParent<LocalPlayer>()) detectObjectsUpdate = true;
    for (const char* tag : {tags::Player, tags::Enemy, tags::LampTrap, tags::Minicam, tags::DownedPlayer})
        if (ObjectTagName == tag) detectObjectsUpdate = true;
    if (ObjectTagName == tags::Enemy) DetectEnemy = true;
    if (ObjectTagName == tags::Player) DetectPlayer = true;
    if (ObjectTagName == tags::DownedPlayer) DetectDownedPlayer = true;
}

bool DetectObstruction::Contains(sc::ObjectId id) const {
    return std::find(Object.begin(), Object.end(), id) != Object.end();
}

sc::GameObject* DetectObstruction::First() const {
    for (sc::ObjectId id : Object)
        if (sc::GameObject* o = scene().Get(id)) return o;
    return nullptr;
}

std::vector<sc::GameObject*> DetectObstruction::Objects() const {
    std::vector<sc::GameObject*> out;
    for (sc::ObjectId id : Object)
        if (sc::GameObject* o = scene().Get(id)) out.push_back(o);
    return out;
}

void DetectObstruction::AddObject(sc::GameObject& o) {
    if (Contains(o.id())) return;
    Object.push_back(o.id());
    // The health is looked up once, here, so DetectEnemy must be set before a guard enters; one
    // listed earlier has no entry in mortals_ and is not dropped as dead.
    if (DetectEnemy)
        if (Mortal* m = o.GetComponent<Mortal>()) mortals_.emplace_back(o.id(), m);
    count += 1;
    if (count >= 1) Obstruction = true;
}

void DetectObstruction::RemoveObject(sc::GameObject& o) {
    // Exit events arrive unfiltered, so an object that was never listed, such as one with another
    // tag, must not lower count.
    if (!Contains(o.id())) return;
    count -= 1;
    if (count < 1) Obstruction = false;
    std::erase(Object, o.id());
    Forget(o.id());
}

void DetectObstruction::ClearReport() {
    Object.clear();
    mortals_.clear();
    count = 0;
    Obstruction = false;
}

void DetectObstruction::Forget(sc::ObjectId id) {
    std::erase_if(mortals_, [id](const auto& e) { return e.first == id; });
}

void DetectObstruction::OnTriggerEnter(sc::Collider& c) {
    sc::GameObject& o = c.gameObject();
    const bool counts = !c.isTrigger && (ObjectTagName.empty() || o.tag() == ObjectTagName ||
                                         (!ObjectTagName2.empty() && o.tag() == ObjectTagName2));
    if (counts) AddObject(o);
    // PV follows any entering object with a NetView, even one the filter rejected, and an exit
    // does not clear it.
    if (CheckPV)
        if (auto* view = o.GetComponent<sc::NetView>()) PV = view;
}

void DetectObstruction::OnTriggerExit(sc::Collider& c) { RemoveObject(c.gameObject()); }

bool DetectObstruction::Stale(sc::ObjectId id) const {
    sc::GameObject* o = scene().Get(id);
    if (!o) return true;  // destroyed
    if (DetectPlayer && o->tag() != tags::Player) return true;
    if (DetectEnemy) {
        // A dead guard may still exist and be active, so death is asked of the health recorded on
        // entry.
        for (const auto& [entry, mortal] : mortals_)
            if (entry == id && mortal && mortal->IsDead()) return true;
    }
    if (DetectDownedPlayer && o->tag() != tags::DownedPlayer) return true;
    return !o->activeInHierarchy();
}

void DetectObstruction::Update() {
    if (count < 1) {
        Obstruction = false;
        return;
    }
    Obstruction = true;
    if (!detectObjectsUpdate) return;
    // Every entry is examined once, so neighbouring stale entries all go in this frame.
    std::erase_if(Object, [this](sc::ObjectId id) {
        if (!Stale(id)) return false;
        // The removal is spelled out because RemoveObject would erase from Object while erase_if
        // walks it. With two stale entries count goes 2, 1, 0 and Obstruction clears on the
        // second.
        Forget(id);
        count -= 1;
        if (count < 1) Obstruction = false;
        return true;
    });
}

void DetectObsParent::Update() {
    for (const auto* sensor : {&obs1, &obs2, &obs3}) {
        if (const DetectObstruction* s = sensor->get(); s && s->Obstruction) {
            Obstruction = true;
            // First returns null when the listed objects are all gone but not yet pruned, so
            // Obstruction can be true with a null Object.
            Object = s->First();
            return;
        }
    }
    Object = nullptr;
    Obstruction = false;
}

}  // namespace game
