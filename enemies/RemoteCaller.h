#pragma once
// The peer behind the remote call a handler is running, as this peer's copy of the room
// shows it. The sender rules say who may send a call; what any peer may send (a shot's
// damage, a flash, a taken bag) also needs a sender that is in play: the host, or a peer
// whose player body is here and up. Every peer judges a call at the same point of its
// sender's stream of calls (a body goes down by a call of its own), so all agree.
//
//   void Props::GetDamageRPC(float DMG) {
//       const RemoteCaller caller(*this);
//       if (!caller.InPlay()) return caller.Refuse("the sender has no player body that is up");
#include <string>

namespace sc {
class Component;
class NetClient;
}  // namespace sc

namespace game {

class RemoteCaller {
public:
    explicit RemoteCaller(const sc::Component& handler);

    /// Not another peer's message: a direct call, offline, outside a room, or outside a
    /// handler. Such calls pass every test below.
    bool Local() const { return actor_ == 0; }
    bool Host() const;
    /// The sender's player body is here and not downed. For a call the room kept and
    /// replayed as this peer joined, any body of the sender counts: the call was judged
    /// when it was sent, and the body may have gone down since.
    bool BodyUp() const;
    /// The sender has a player body here, downed or not.
    bool HasBody() const;
    /// The host, or a sender whose body is up: what a shot, a throw or a step causes.
    bool InPlay() const { return Local() || Host() || BodyUp(); }
    /// The host, or a sender with a body here: for calls relayed in the service's order,
    /// which may overtake the sender's own news of going down.
    bool Present() const { return Local() || Host() || HasBody(); }

    /// Counts the refusal on this device; the first of the call's name is logged with `why`.
    void Refuse(const std::string& why) const;

private:
    enum class Body { None, Downed, Up };
    Body FindBody() const;

    sc::NetClient* net_ = nullptr;
    int actor_ = 0;
};

}  // namespace game
