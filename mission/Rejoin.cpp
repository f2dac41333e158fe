/*
 * Keeps a player's seat in a room as one line of text in the preferences, so that the player can
 * return after a drop while the hold lasts. Keep writes the seat from a ticket, and KeepBody then
 * adds the player's state to it, as read by ReadBody. On the way back the menu's offer calls
 * Choose, which sets a flag and loads the mission scene; Chosen consumes that flag, and PutBody
 * restores the state. All reading of the line goes through Decode, which returns either a whole
 * seat or nothing.
 */
#include "mission/Rejoin.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "common/GadgetLoadout.h"
#include "common/GadgetTable.h"
#include "common/Scenes.h"
#include "mission/Manager.h"
#include "player/Player.h"
#include "weapons/GunScript.h"
#include "platform/app/Runtime.h"
#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"
#include "platform/scene/Scene.h"

namespace game {

namespace {

// The line: "v1 room actor secret(32 hex) grace expiresAt server code" then, with a body,
// " body inMission x y z yaw health ammo magazines n g0 g1 ...". The code comes last of
// the seat's fields and has no spaces (codes are digits, or whatever was typed, checked).
constexpr const char* kVersion = "v1";

// High nibble first, as FromHex expects: the byte 63 gives digits[3] and digits[15], so "3f".
std::string Hex(const sc::SeatSecret& s) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : s.bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Takes lower-case digits only, the form Hex writes, and refuses an empty secret. The bytes are
// filled in as they are read, so after a false `s` may be half written and must be dropped.
bool FromHex(const std::string& text, sc::SeatSecret& s) {
    if (text.size() != 32) return false;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    for (size_t i = 0; i < 16; ++i) {
        const int hi = nibble(text[2 * i]), lo = nibble(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        s.bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return !s.empty();
}

bool Finite(float v) { return std::isfinite(v); }

}  // namespace

// Wall-clock seconds, because the expiry is stored and compared again in a later run, where a
// steady clock's count would mean nothing.
int64_t Rejoin::UnixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Field order must match Decode, which reads by position. An empty code is written as "-": a blank
// would be skipped on reading, and the next word would be taken for the code.
std::string Rejoin::Encode(const HeldSeat& seat) {
    std::ostringstream o;
    o << kVersion << ' ' << seat.ticket.room << ' ' << seat.ticket.actor << ' ' << Hex(seat.ticket.secret) << ' '
      << seat.ticket.grace << ' ' << seat.expiresAt << ' ' << seat.server << ' ' << (seat.code.empty() ? "-" : seat.code);
    if (const auto& b = seat.body) {
        o << " body " << (b->inMission ? 1 : 0) << ' ' << b->position.x << ' ' << b->position.y << ' ' << b->position.z
          << ' ' << b->yaw << ' ' << b->health << ' ' << b->ammo << ' ' << b->magazines << ' ' << b->gadgets.size();
        for (float g : b->gadgets) o << ' ' << g;
    }
    return o.str();
}

std::optional<HeldSeat> Rejoin::Decode(const std::string& line) {
    std::istringstream in(line);
    std::string version, secret, code;
    HeldSeat seat;
    // The grace test is a negated range, so that a NaN, which fails both comparisons, is refused
    // too.
    if (!(in >> version >> seat.ticket.room >> seat.ticket.actor >> secret >> seat.ticket.grace >> seat.expiresAt >>
          seat.server >> code) ||
        version != kVersion || seat.ticket.room == 0 || seat.ticket.actor < 1 ||
        seat.ticket.actor > sc::netlimits::kMaxActorNumber || !FromHex(secret, seat.ticket.secret) ||
        !(seat.ticket.grace >= 0 && seat.ticket.grace <= 86400) || code.size() > 64)
        return std::nullopt;
    seat.code = code == "-" ? "" : code;
    std::string word;
    // A line that ends here is a complete seat, kept before any body was added.
    if (!(in >> word)) return seat;
    if (word != "body") return std::nullopt;
    KeptBody b;
    int inMission = 0;
    size_t n = 0;
    // The count is checked before the resize below, so a damaged line cannot ask for a huge list.
    if (!(in >> inMission >> b.position.x >> b.position.y >> b.position.z >> b.yaw >> b.health >> b.ammo >>
          b.magazines >> n) ||
        n > 64 || !sc::IsFinite(b.position) || !Finite(b.yaw) || !Finite(b.ammo) || b.health < 0 || b.magazines < 0)
        return std::nullopt;
    b.inMission = inMission != 0;
    b.gadgets.resize(n);
    for (float& g : b.gadgets)
        if (!(in >> g) || !Finite(g) || g < 0) return std::nullopt;
    if (in >> word) return std::nullopt;  // trailing words
    seat.body = std::move(b);
    return seat;
}

void Rejoin::Keep(sc::Runtime& rt, const sc::RejoinTicket& ticket) {
    HeldSeat seat;
    if (auto old = Decode(Get(rt.prefs(), keys::RejoinSeat));
        old && old->ticket.room == ticket.room && old->ticket.actor == ticket.actor)
        seat.body = old->body;
    seat.ticket = ticket;
    seat.code = Get(rt.prefs(), keys::Code);
    seat.server = Get(rt.prefs(), keys::Server);
    seat.expiresAt = UnixNow() + static_cast<int64_t>(std::floor(ticket.grace));
    Set(rt.prefs(), keys::RejoinSeat, Encode(seat));
}

// Needs a seat stored by Keep first; without a readable one nothing is written.
void Rejoin::KeepBody(sc::Runtime& rt, const KeptBody& body) {
    auto seat = Decode(Get(rt.prefs(), keys::RejoinSeat));
    if (!seat) return;
    seat->body = body;
    // The hold runs from the drop, which may come at any moment from now.
    seat->expiresAt = UnixNow() + static_cast<int64_t>(std::floor(seat->ticket.grace));
    Set(rt.prefs(), keys::RejoinSeat, Encode(*seat));
}

// More than a query: a line that does not read or whose time is up is deleted here. The hold is
// over at the very second of expiry, so expiresAt 1000 is refused when the clock says 1000.
std::optional<HeldSeat> Rejoin::Offered(sc::Runtime& rt) {
    const std::string line = Get(rt.prefs(), keys::RejoinSeat);
    if (line.empty()) return std::nullopt;
    auto seat = Decode(line);
    if (!seat) {
        rt.log().Warning("Rejoin: the kept seat does not read; forgotten");
        Forget(rt);
        return std::nullopt;
    }
    if (seat->expiresAt <= UnixNow()) {
        rt.log().Info("Rejoin: the kept seat's hold is over; forgotten");
        Forget(rt);
        return std::nullopt;
    }
    return seat;
}

bool Rejoin::Choose(sc::Runtime& rt) {
    auto seat = Offered(rt);
    if (!seat) return false;
    // The room is found by its code and region, as any join.
    Set(rt.prefs(), keys::Code, seat->code);
    Set(rt.prefs(), keys::Server, seat->server);
    Set(rt.prefs(), keys::Offline, 0);
    Set(rt.prefs(), keys::RejoinChosen, 1);
    rt.LoadScene(scenes::Mission);
    return true;
}

// The flag is removed before the seat is looked at, so one choice counts for one call even if the
// hold has run out meanwhile. The seat itself stays stored while it is valid.
std::optional<HeldSeat> Rejoin::Chosen(sc::Runtime& rt) {
    if (Get(rt.prefs(), keys::RejoinChosen) != 1) return std::nullopt;
    rt.prefs().DeleteKey(std::string(keys::RejoinChosen.name));
    return Offered(rt);
}

void Rejoin::Forget(sc::Runtime& rt) {
    rt.prefs().DeleteKey(std::string(keys::RejoinSeat.name));
    rt.prefs().DeleteKey(std::string(keys::RejoinChosen.name));
}

namespace {
// `manager` is filled in even when no player is found. A non-null player implies a non-null
// manager, which is why callers test the player alone.
Player* LocalPlayerOf(sc::Scene& scene, Manager** manager = nullptr) {
    Manager* m = scene.FindObjectOfType<Manager>();
    if (manager) *manager = m;
    return m ? dynamic_cast<Player*>(m->player.component()) : nullptr;
}
}  // namespace

std::optional<KeptBody> Rejoin::ReadBody(sc::Scene& scene) {
    Manager* m = nullptr;
    Player* p = LocalPlayerOf(scene, &m);
    if (!p) return std::nullopt;
    KeptBody b;
    b.inMission = m->gameStart;
    const sc::Transform& t = p->body().transform();
    b.position = t.position();
    b.yaw = t.eulerAngles().y;
    // Clamped because Decode refuses a whole line with negative health; magazines and gadget
    // amounts are clamped for the same reason.
    b.health = std::max(0, p->health);
    if (auto* gun = dynamic_cast<GunScript*>(p->currentGunScript.component())) {
        b.ammo = std::max(0.0f, gun->currentammo);
        b.magazines = std::max(0, gun->magazines);
    }
    if (auto* loadout = p->GetComponent<GadgetLoadout>())
        for (int g = 0; g < static_cast<int>(loadout->Table().size()); ++g)
            b.gadgets.push_back(std::max(0.0f, loadout->GadgetAmount(g)));
    return b;
}

// Both checks come before the first change, so a false leaves the player untouched and the call
// can be repeated later.
bool Rejoin::PutBody(sc::Scene& scene, const KeptBody& b) {
    Manager* m = nullptr;
    Player* p = LocalPlayerOf(scene, &m);
    if (!p) return false;
    auto* gun = dynamic_cast<GunScript*>(p->currentGunScript.component());
    if (!gun) return false;  // the class's gun is still being drawn
    static_cast<LocalPlayer&>(*p).SetHealth(b.health);
    gun->currentammo = b.ammo;
    gun->magazines = b.magazines;
    // Amounts are matched by table index, up to the shorter list: with 3 kept and 5 in the table,
    // gadgets 3 and 4 keep what they have.
    if (auto* loadout = p->GetComponent<GadgetLoadout>())
        for (int g = 0; g < static_cast<int>(loadout->Table().size()) && g < static_cast<int>(b.gadgets.size()); ++g)
            loadout->SetGadgetAmount(g, b.gadgets[static_cast<size_t>(g)]);
    if (b.inMission) {
        // Past the lobby: the start it missed is not sent again.
        m->starting = true;
        // From here Manager::GameStarted holds, until GameEnd is set.
        m->gameStart = true;
        p->PlaceBody(b.position, sc::Quat::Euler(0, b.yaw, 0));
    }
    return true;
}

void RejoinOffer::Start() { Show(); }

void RejoinOffer::Update() {
    // The hold ends on the wall clock: a menu left open stops offering a seat that is gone.
    untilCheck_ -= runtime().time().unscaledDeltaTime();
    if (untilCheck_ > 0) return;
    // Set to 1 rather than increased by 1, so a frame of 3 seconds causes one check, not three.
    untilCheck_ = 1;
    Show();
}

void RejoinOffer::Show() {
    if (sc::GameObject* b = button.get()) b->SetActive(Rejoin::Offered(runtime()).has_value());
}

void RejoinOffer::RejoinRoom() {
    // The hold may have ended since the last check; Show then hides the button at once.
    if (!Rejoin::Choose(runtime())) Show();
}

}  // namespace game
