#pragma once
// Trigger-volume sensors: the list of tagged objects whose solid colliders are inside a
// trigger, their count and an Obstruction flag. Users poll; no events are raised.
#include <string>
#include <utility>
#include <vector>

#include "common/Mortal.h"
#include "common/Ref.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Handle.h"

namespace sc { class NetView; }

namespace game {

class DetectObstruction : public sc::Component {
    SC_COMPONENT(DetectObstruction)
public:
    // Configured
    std::string ObjectTagName;   // empty: every solid collider counts
    std::string ObjectTagName2;  // consulted only when ObjectTagName is set
    bool CheckPV = false;
    bool detectObjectsUpdate = false;

    // Report
    bool Obstruction = false;
    sc::Handle<sc::NetView> PV;  // last entering object's identity (CheckPV)
    bool DetectEnemy = false;
    bool DetectPlayer = false;
    bool DetectDownedPlayer = false;
    /// The objects inside, in order of entry, each once. Entries are ids so that a
    /// destroyed object reads as gone instead of dangling.
    std::vector<sc::ObjectId> Object;
    float count = 0;

    /// The first listed object that still exists, or nullptr.
    sc::GameObject* First() const;
    /// Listed objects that still exist, in order.
    std::vector<sc::GameObject*> Objects() const;

    void AddObject(sc::GameObject& o);
    void RemoveObject(sc::GameObject& o);
    /// Empties the report: a sensor whose trigger was out of the world heard no exits, so
    /// what it listed before is no guide to what is inside now (its entries come again).
    void ClearReport();

    void Awake() override;
    void Update() override;
    void OnTriggerEnter(sc::Collider& other) override;
    void OnTriggerExit(sc::Collider& other) override;

    static void Reflect(sc::TypeBuilder<DetectObstruction>& t);

private:
    bool Contains(sc::ObjectId id) const;
    bool Stale(sc::ObjectId id) const;
    void Forget(sc::ObjectId id);
    // Guards' health, found once when a guard enters (DetectEnemy only).
    std::vector<std::pair<sc::ObjectId, Ref<Mortal>>> mortals_;
};

/// Merges three sensors: the first reporting one, in order, gives the object.
class DetectObsParent : public sc::Component {
    SC_COMPONENT(DetectObsParent)
public:
    sc::Handle<DetectObstruction> obs1;
    sc::Handle<DetectObstruction> obs2;
    sc::Handle<DetectObstruction> obs3;
    bool Obstruction = false;
    sc::Handle<sc::GameObject> Object;

    void Update() override;
    static void Reflect(sc::TypeBuilder<DetectObsParent>& t) { t.field("Obstruction", &DetectObsParent::Obstruction); }
};

/// Marks a child object of a sensor; `parent` is found at creation.
class DetectObstructionChild : public sc::Component {
    SC_COMPONENT(DetectObstructionChild)
public:
    sc::Handle<DetectObstruction> parent;
    void Awake() override { parent = GetComponentInParent<DetectObstruction>(); }
};

}  // namespace game
