#pragma once
// Coming back into a seat the room service holds after a drop (a lost network, a killed
// process, a new address). The device keeps in its store, while it plays in a room, the
// seat's one-time ticket, the room's code and region, when the hold ends, and its body as
// it stood (place, health, ammunition, gadgets), so that a device started again can offer
// "Rejoin" on the menu and get it all back.
//
// The menu calls Offered() to show the button and Choose() when it is pressed; the rest is
// the mission's: RoomConnector asks for the seat instead of a random room, JoinSpawner
// spawns no second body, and ConnectionStatus puts the body back as it was kept.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frontend/StoredKeys.h"
#include "platform/core/Math.h"
#include "platform/net/NetClient.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

namespace sc {
class Runtime;
class Scene;
}  // namespace sc

namespace game {

/// The local body as the store keeps it for a comeback.
struct KeptBody {
    bool inMission = false;  ///< the squad had ridden in
    sc::Vec3 position;
    float yaw = 0;
    int health = 0;
    float ammo = 0;
    int magazines = 0;
    std::vector<float> gadgets;  ///< by gadget index
};

struct HeldSeat {
    sc::RejoinTicket ticket;
    std::string code;
    int server = 0;
    int64_t expiresAt = 0;  ///< Unix seconds
    std::optional<KeptBody> body;
};

class Rejoin {
public:
    /// Keeps a ticket the service gave (the code and server from the store), its hold
    /// counted from now; a body kept before stays.
    static void Keep(sc::Runtime& rt, const sc::RejoinTicket& ticket);
    /// Keeps the body beside the ticket (nothing without one).
    static void KeepBody(sc::Runtime& rt, const KeptBody& body);
    /// The held seat, while its hold lasts; a line that does not read or an expired hold
    /// is deleted (logged) and gives nothing.
    static std::optional<HeldSeat> Offered(sc::Runtime& rt);
    /// The menu's "Rejoin": marks the next mission load as a comeback and loads it. False
    /// (nothing changed) when no seat is held.
    static bool Choose(sc::Runtime& rt);
    /// Whether this mission load takes a held seat back; clears the mark.
    static std::optional<HeldSeat> Chosen(sc::Runtime& rt);
    static void Forget(sc::Runtime& rt);

    /// The local player's body as it stands, or nullopt before it has started.
    static std::optional<KeptBody> ReadBody(sc::Scene& scene);
    /// Puts the local player's body back as it was kept: false until it has started.
    static bool PutBody(sc::Scene& scene, const KeptBody& body);

    /// The store's line, and back; nullopt for a line that does not read.
    static std::string Encode(const HeldSeat& seat);
    static std::optional<HeldSeat> Decode(const std::string& line);
    static int64_t UnixNow();
};

/// The menu's "Rejoin" button: shown while the service holds a seat for this device, and
/// taking it back when pressed. The button hides again once the hold has run out.
class RejoinOffer : public sc::Component {
    SC_COMPONENT(RejoinOffer)
public:
    sc::Handle<sc::GameObject> button;

    void Start() override;
    void Update() override;
    /// Bound to the button.
    void RejoinRoom();
    static void Reflect(sc::TypeBuilder<RejoinOffer>& t) { t.method("RejoinRoom", &RejoinOffer::RejoinRoom); }

private:
    void Show();
    float untilCheck_ = 0;
};

}  // namespace game
