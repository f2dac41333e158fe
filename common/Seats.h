#pragma once
// The seats of a squad that bots fill. Implemented by BotSeats (mission/), one on the mission
// scene; asked by whatever shows or drives a bot's body differently from a person's (name
// tags, the bot client), found with FindObjectOfType<Seats>().
#include <string_view>

namespace sc {
class GameObject;
}

namespace game {

/// The room property that marks bots' bodies for every peer: their view ids in decimal,
/// comma-separated in seat order ("1003,1004": seats 1 and 2). Set by the host when it places them; it outlives a host
/// hand-over, so the new host knows which bodies to take over.
inline constexpr std::string_view kBotBodiesProperty = "botBodies";
/// The room property saying whether the host fills empty seats with bots at the start
/// (int 1 or 0), so that every peer's lobby shows the bots it will get.
inline constexpr std::string_view kFillSeatsProperty = "fillSeats";
/// A room holds at most this many bodies, persons and bots together.
inline constexpr int kSquadSize = 4;

class Seats {
public:
    virtual ~Seats() = default;
    /// The seat (1 to 3, the name tag "BOT <seat>") of the bot that plays this body (any
    /// part of it), on whichever peer asks; 0 for a person's body.
    virtual int BotSeatOf(const sc::GameObject& anyPartOfBody) const = 0;
    /// The bots the host will place at the start, as things stand (0 once placed).
    virtual int BotsToPlace() const = 0;
    /// The bots placed at this mission's start.
    virtual int BotsPlaced() const = 0;
};

}  // namespace game
