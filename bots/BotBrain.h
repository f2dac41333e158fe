#pragma once
// A bot's brain, on the root of the player body it plays (host only). Every frame it looks
// through the body's eyes (BotSenses), picks what to do, and writes what a person's
// device would: the movement and look axes, Fire1, R and the gadget keys, into the body's
// own input (common/BodyInput.h), which it then steps. It never moves the body itself
// except to seat it in the vehicle beside the squad, as the mission does for a person, and
// to get it down behind the vehicle once it has parked (the bed is no part of the mesh).
//
// What it does, first that applies: ride in when the squad does; revive a downed
// team-mate; shoot a guard it sees (after its reaction time, with its spread) and throw a
// grenade or flashbang at a group; reload when nothing is in sight; fetch an intel bag it
// sees; follow the leading person at a distance; once the leader stands idle, hunt over the
// map. It walks along paths of the map's navigation mesh and is kept on it.
#include <memory>
#include <optional>
#include <vector>

#include "bots/BotData.h"
#include "bots/BotSenses.h"
#include "bots/Bots.h"
#include "common/MissionAccess.h"
#include "common/Ref.h"
#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

namespace sc {
class ScriptedInput;
}

namespace game {

class NavMesh;
class Player;

class BotBrain : public sc::Component {
    SC_COMPONENT(BotBrain)
public:
    BotSkill skill;
    std::shared_ptr<const BotSettings> settings;
    /// The source the brain writes; owned by the body's own input.
    sc::ScriptedInput* source = nullptr;

    /// What the brain is doing now (for tests and diagnostics).
    enum class Goal { Idle, Ride, Revive, Fight, Reload, Bag, Follow, Hunt };
    Goal goal() const { return goal_; }
    /// The point it walks to, when it walks.
    std::optional<sc::Vec3> destination() const { return destination_; }

    void Start() override;
    void Update() override;
    /// Nothing of the brain is set from data: its numbers are bots.json's.
    static void Reflect(sc::TypeBuilder<BotBrain>&) {}

private:
    struct Intent {
        std::optional<sc::Vec3> walkTo;   // a point to walk to along the mesh
        std::optional<sc::Vec3> lookAt;   // else the view follows the walk
        float stopWithin = 0.5f;          // metres from walkTo that count as there
        bool fire = false, reload = false;
        int gadgetKey = 0;                // 1 or 2: press that ability key
    };

    Player* Body() const;
    const NavMesh* Mesh();
    bool Ride(Intent& intent);
    bool ReviveMate(Intent& intent);
    bool Fight(Intent& intent);
    bool FetchBag(Intent& intent);
    void FollowOrHunt(Intent& intent);
    void Apply(const Intent& intent);
    sc::Vec3 Steer(sc::Vec3 feet, sc::Vec3 to, float stopWithin);
    void Look(sc::Vec3 direction);
    void GiveLoadout();
    float Random01();
    float Gaussian();

    sc::Handle<Player> player_;
    Ref<MissionAccess> mission_;
    BotSenses senses_;
    float senseIn_ = 0;
    Goal goal_ = Goal::Idle;
    std::optional<sc::Vec3> destination_;
    // The walk: the path's corners toward pathGoal_, re-planned when the goal moves.
    std::vector<sc::Vec3> path_;
    std::optional<sc::Vec3> pathGoal_;
    float replanIn_ = 0;
    // The ride: seated once per start.
    bool seated_ = false;
    float seatIn_ = -1;
    sc::Vec3 vehicleLast_;
    float parkedFor_ = 0;
    // Aim: the target, when it came into sight, the current aim error.
    sc::ObjectId target_;
    float targetSince_ = 0;
    sc::Vec2 aimError_;
    float aimErrorIn_ = 0;
    float throwIn_ = 0;
    // The leader's idling, for the hunt.
    sc::Vec3 leaderLast_;
    float leaderIdle_ = 0;
    std::optional<sc::Vec3> huntPoint_;
    float huntFor_ = 0;
    bool loadoutGiven_ = false;
    int lastHealth_ = 0;
    float hurtUntil_ = -1;
    float stuckFor_ = 0;
    sc::Vec3 lastFeet_;
    int keyGrenade_ = 0, keyFlash_ = 0;  // the ability key of each, 0: none
};

}  // namespace game
