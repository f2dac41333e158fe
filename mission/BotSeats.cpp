/*
 * Decides how many bots a squad gets, places them when the mission starts and keeps the driving of
 * them with the host. The list marked_ mirrors the room property and names bot bodies by view id,
 * while driven_ holds the bodies this peer drives. BotsToPlace feeds both the lobby board and the
 * placement; Update waits for the start and also runs KeepDriving each frame. Start has to run
 * before single player asks for a count, since it loads the stored number.
 */
#include "mission/BotSeats.h"

#include <algorithm>
#include <charconv>

#include "common/Scenes.h"
#include "frontend/ManagerMenu.h"
#include "mission/Manager.h"
#include "platform/app/Runtime.h"
#include "platform/core/Log.h"
#include "platform/net/NetClient.h"
#include "platform/net/NetView.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Graphic.h"

namespace game {

namespace {

// The counterpart of ParseBotBodies: ids 12 and 40 become "12,40", and no ids become an empty
// text, which the parser accepts.
std::string JoinIds(const std::vector<uint32_t>& ids) {
    std::string out;
    for (uint32_t id : ids) out += (out.empty() ? "" : ",") + std::to_string(id);
    return out;
}

// The outermost view of a body: a template's parts may carry views of their own.
const sc::NetView* RootView(const sc::GameObject& part) {
    const sc::NetView* root = nullptr;
    // The walk does not stop at the first view: each one found higher up replaces the last, so the
    // topmost wins. The result is null when no object on the way up has a view.
    for (const sc::Transform* t = &part.transform(); t; t = t->parent())
        if (const auto* v = t->gameObject().GetComponent<sc::NetView>()) root = v;
    return root;
}

}  // namespace

int StoredBotCount(sc::Runtime& runtime) {
    const int stored = Get(runtime.prefs(), keys::Bots);
    // One place is kept for the person playing, so in a squad of four a stored 5 becomes 3 and a
    // negative number becomes 0.
    const int count = std::clamp(stored, 0, kSquadSize - 1);
    if (count != stored)
        runtime.log().Warning("seats: stored \"Bots\" " + std::to_string(stored) + " is not 0 to " +
                              std::to_string(kSquadSize - 1) + "; " + std::to_string(count) + " taken");
    return count;
}

bool StoredFillSeats(sc::Runtime& runtime) { return Get(runtime.prefs(), keys::FillSeats) == 1; }

// Bad parts are skipped one by one, so the good ids survive. "12,x,40,12" yields 12 and 40 and
// returns false because of the x; the repeated 12 is dropped but does not count as an error.
bool ParseBotBodies(const std::string& text, std::vector<uint32_t>& ids) {
    ids.clear();
    if (text.empty()) return true;
    bool whole = true;
    size_t start = 0;
    // The comparison includes the size so that an empty part after a trailing comma is still seen:
    // for "12," the second pass starts at 3, finds nothing to parse and makes the result false.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        const char* first = text.data() + start;
        const char* last = text.data() + comma;
        uint32_t id = 0;
        const auto [end, ec] = std::from_chars(first, last, id);
        // from_chars stops at the first character that is not a digit without reporting an error,
        // so "12a" is only caught by comparing end with last. A number too large for 32 bits sets
        // ec.
        if (ec != std::errc() || end != last || id == 0)
            whole = false;
        else if (std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
        start = comma + 1;
    }
    return whole;
}

sc::NetClient* BotSeats::Net() const { return runtime().GetService<sc::NetClient>(); }

bool BotSeats::Host() const {
    const sc::NetClient* net = Net();
    return net && net->InRoom() && net->IsHost();
}

void BotSeats::Start() {
    if (!manager) manager = scene().FindObjectOfType<Manager>();
    // Read once: the lobby asks every frame, and a bad value is one line, not one a frame.
    storedBots_ = StoredBotCount(runtime());
}

void BotSeats::OnRoomJoined() {
    ReadMarks();
    PublishFill();
}

void BotSeats::OnRoomPropertyChanged(const std::string& key) {
    if (key == kBotBodiesProperty) ReadMarks();
}

void BotSeats::ReadMarks() {
    const sc::NetClient* net = Net();
    const auto value = net ? net->GetRoomProperty(kBotBodiesProperty) : std::nullopt;
    if (!value) {
        marked_.clear();
        return;
    }
    const std::string* text = std::get_if<std::string>(&*value);
    // The parser fills marked_ even when it returns false, so the warning does not cost the valid
    // ids. A value that is not text is never parsed and leaves the earlier marks in place.
    if (!text || !ParseBotBodies(*text, marked_))
        runtime().log().Warning("seats: room property \"botBodies\" holds " + sc::ToString(*value) +
                                ", not view ids; the ids it has are taken");
}

void BotSeats::PublishFill() {
    sc::NetClient* net = Net();
    // Host() is false without a client, so testing it first is what makes the call through net
    // valid.
    if (!Host() || net->IsOfflineMode()) return;
    // The host's own choice; a host that inherited the room keeps what it found.
    if (publishedFill_ < 0 && net->GetRoomProperty(kFillSeatsProperty)) publishedFill_ = -2;
    // Anything but -1 means the matter is settled, so this component publishes its choice once at
    // most.
    if (publishedFill_ != -1) return;
    publishedFill_ = StoredFillSeats(runtime()) ? 1 : 0;
    net->SetRoomProperty(std::string(kFillSeatsProperty), sc::Value(publishedFill_));
}

int BotSeats::BotsToPlace() const {
    const sc::NetClient* net = Net();
    // The property's presence alone means the bots have been placed, even if its text is empty.
    if (!net || !net->InRoom() || net->GetRoomProperty(kBotBodiesProperty)) return 0;
    if (startSeen_) return 0;
    if (net->IsOfflineMode()) return storedBots_;
    const auto fill = net->GetRoomProperty(kFillSeatsProperty);
    // A missing property, or one that is not an integer, counts as not filling the seats.
    const int* on = fill ? std::get_if<int>(&*fill) : nullptr;
    if (!on || *on != 1) return 0;
    // Three persons in a squad of four leave one bot; the lower bound keeps a fuller room from
    // giving a negative count.
    return std::max(0, kSquadSize - net->RoomPlayerCount());
}

void BotSeats::Update() {
    const Manager* m = manager.get();
    if (!m) return;
    if (m->gameStart && !startSeen_) {
        // Counted before the start is marked seen: BotsToPlace reads 0 from then on.
        const int count = Host() ? BotsToPlace() : 0;
        // Set on every peer, host or not, so that one which becomes host after the start does not
        // place a second set.
        startSeen_ = true;
        if (count > 0) PlaceBots(count);
    }
    KeepDriving();
}

void BotSeats::LateUpdate() {
    const Manager* m = manager.get();
    sc::TextMesh* board = m ? m->playersReadytext.get() : nullptr;
    if (!board || m->starting) return;
    const int bots = BotsToPlace();
    if (bots <= 0) return;
    const std::string suffix = " + " + std::to_string(bots) + (bots == 1 ? " bot" : " bots");
    // The ending is checked first, or the text would grow every frame in which the controller has
    // not rewritten the board.
    if (!board->text.ends_with(suffix)) board->text += suffix;
}

void BotSeats::PlaceBots(int count) {
    sc::NetClient* net = Net();
    const Manager* m = manager.get();
    if (!net || !m) return;
    if (m->NewSpawns.empty()) {
        runtime().log().Warning("seats: the vehicle has no seats; no bots placed");
        return;
    }
    const int persons = std::max(1, net->RoomPlayerCount());
    std::vector<uint32_t> ids;
    for (int i = 0; i < count; ++i) {
        // The seats after the persons' own, so that a bot does not land in a person's lap.
        const size_t at = static_cast<size_t>(persons + i) % m->NewSpawns.size();
        // The index wraps when the vehicle has too few seats: with three persons and three seats,
        // the first bot gets seat 0.
        sc::GameObject* seat = m->NewSpawns[at].get();
        if (!seat) continue;
        sc::GameObject* body = SpawnBot(scene(), i + 1, seat->transform().position());
        if (!body) continue;
        driven_.push_back(body);
        if (const sc::NetView* v = RootView(*body)) ids.push_back(v->viewId());
    }
    // Set here directly, so that BotSeatOf and BotsPlaced are right on the host without waiting
    // for the property's change to be reported.
    marked_ = ids;
    net->SetRoomProperty(std::string(kBotBodiesProperty), sc::Value(JoinIds(ids)));
    runtime().log().Info("seats: " + std::to_string(ids.size()) + " bots placed");
}

void BotSeats::KeepDriving() {
    sc::NetClient* net = Net();
    const bool host = Host();
    // Let go of bodies this peer may no longer drive (it lost the host's place, or the body
    // went to another peer).
    std::erase_if(driven_, [&](const sc::Handle<sc::GameObject>& h) {
        sc::GameObject* body = h.get();
        // A body that no longer exists has nothing to release; only its entry is dropped.
        if (!body) return true;
        const sc::NetView* v = RootView(*body);
        if (host && v && v->IsMine()) return false;
        ReleaseBot(*body);
        return true;
    });
    if (!host) return;
    for (uint32_t id : marked_) {
        sc::NetView* v = net->FindView(id);
        if (!v || !v->IsMine()) continue;  // not handed over yet
        sc::GameObject& body = v->gameObject();
        // This loop runs every frame, so a body that is already a bot is passed over and taken
        // over only once.
        if (IsBot(body)) continue;
        runtime().log().Info("seats: taking over the bot of view " + std::to_string(id));
        MakeBot(body, StoredBotSkill(runtime()));
        driven_.push_back(&body);
    }
}

int BotSeats::BotSeatOf(const sc::GameObject& anyPartOfBody) const {
    const sc::NetView* v = RootView(anyPartOfBody);
    if (!v) return 0;
    const auto at = std::find(marked_.begin(), marked_.end(), v->viewId());
    // Zero is kept for "not a bot", so positions are shifted by one: with marks 12 and 40, any
    // part of view 40's body gives 2. Peers agree on the number because the order comes from the
    // shared text.
    return at == marked_.end() ? 0 : static_cast<int>(at - marked_.begin()) + 1;
}

}  // namespace game
