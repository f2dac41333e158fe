#include "common/DetectObstruction.h"

#include <algorithm>

#include "enemies/EnemyHealth.h"
#include "platform/net/NetView.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Scene.h"
#include "player/Player.h"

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
        .field("count", &DetectObstruction::count);
}

void DetectObstruction::Awake() {
    // The rules only switch flags on; a flag configured on stays on.
    if (ObjectTagName == "Wall" && GetComponentInParent<Player>()) detectObjectsUpdate = true;
    for (const char* tag : {"Player", "enemy", "LampTrap", "Minicam", "DownedPlayer"})
        if (ObjectTagName == tag) detectObjectsUpdate = true;
    if (ObjectTagName == "enemy") DetectEnemy = true;
    if (ObjectTagName == "Player") DetectPlayer = true;
    if (ObjectTagName == "DownedPlayer") DetectDownedPlayer = true;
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
    count += 1;
    if (count >= 1) Obstruction = true;
}

void DetectObstruction::RemoveObject(sc::GameObject& o) {
    if (!Contains(o.id())) return;
    count -= 1;
    if (count < 1) Obstruction = false;
    std::erase(Object, o.id());
}

void DetectObstruction::OnTriggerEnter(sc::Collider& c) {
    sc::GameObject& o = c.gameObject();
    const bool counts = !c.isTrigger && (ObjectTagName.empty() || o.tag() == ObjectTagName ||
                                         (!ObjectTagName2.empty() && o.tag() == ObjectTagName2));
    if (counts) AddObject(o);
    if (CheckPV)
        if (auto* view = o.GetComponent<sc::NetView>()) PV = view;
}

void DetectObstruction::OnTriggerExit(sc::Collider& c) { RemoveObject(c.gameObject()); }

bool DetectObstruction::Stale(sc::ObjectId id) const {
    sc::GameObject* o = scene().Get(id);
    if (!o) return true;  // destroyed
    if (DetectPlayer && o->tag() != "Player") return true;
    if (DetectEnemy) {
        auto* health = o->GetComponent<EnemyHealth>();
        if (health && health->Dead) return true;
    }
    if (DetectDownedPlayer && o->tag() != "DownedPlayer") return true;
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
        count -= 1;
        if (count < 1) Obstruction = false;
        return true;
    });
}

void DetectObsParent::Update() {
    for (DetectObstruction* s : {obs1, obs2, obs3}) {
        if (s && s->Obstruction) {
            Obstruction = true;
            Object = s->First();
            return;
        }
    }
    Object = nullptr;
    Obstruction = false;
}

}  // namespace game
