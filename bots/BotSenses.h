#pragma once
// What a bot's body takes in: guards in its line of sight (rays from its eyes against the
// walls and floors, within its range and field of view), its team-mates' bodies as every
// peer shows them (standing or down, played by a person or a bot), and the intel bags it
// can see. Nothing here reads another peer's private state: only bodies and objects the
// host's own scene holds, tested by sight where sight matters.
#include <vector>

#include "platform/core/Math.h"
#include "platform/physics/LayerMask.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Handle.h"
#include "platform/scene/Ids.h"

namespace game {

struct BotSettings;

struct SeenGuard {
    sc::ObjectId id;
    sc::Vec3 feet;
    sc::Vec3 chest;  // where a shot is aimed
    float distance = 0;
    float seenAt = 0;  // scene time it was last in sight
    bool inSight = false;
};

struct SeenMate {
    sc::Handle<sc::GameObject> body;
    sc::Vec3 feet;
    bool downed = false;
    bool person = false;  // a person plays it (here or on another peer)
};

class BotSenses {
public:
    /// Looks again from `eye` along `facing`; `self` is the bot's own body. `alert`: just
    /// hit, it looks all around.
    void Refresh(const sc::GameObject& self, sc::Vec3 eye, sc::Vec3 facing, sc::LayerMask walls,
                 const BotSettings& settings, float now, bool alert = false);

    /// Guards seen within the memory time, nearest first; inSight: seen at this refresh.
    std::vector<SeenGuard> guards;
    std::vector<SeenMate> mates;
    /// Untaken bags in sight within reach, nearest first.
    std::vector<sc::Vec3> bags;

    /// The leading person: the person playing on this device if there is one, else the
    /// first person's body; null without any.
    const SeenMate* Leader() const;
    /// A line from `eye` to `point` meets no wall or floor.
    static bool ClearLine(sc::Scene& scene, sc::Vec3 eye, sc::Vec3 point, sc::LayerMask walls);
};

}  // namespace game
