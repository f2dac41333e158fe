// Writes the seed inputs of the fuzz targets that take binary records (protocol,
// room_server, net_client, prefs) into DIR/<target>/: every message the wire knows, room
// sessions of several peers, a client's session in a room with the game's own calls, and
// a store written by Prefs. Run it again when the protocol or the catalogue changes:
//   build/fuzz/fuzz_seeds fuzz/corpus
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "common/Messages.h"
#include "content/Content.h"
#include "frontend/StoredKeys.h"
#include "platform/app/Runtime.h"
#include "platform/core/Log.h"
#include "platform/net/NetClient.h"
#include "platform/net/NetView.h"
#include "platform/net/Protocol.h"
#include "platform/prefs/Prefs.h"
#include "platform/scene/Scene.h"

using namespace sc;
using namespace sc::proto;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

void Save(const fs::path& dir, const std::string& name, const Bytes& bytes) {
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                       static_cast<std::streamsize>(bytes.size()));
}

Bytes Encoded(const Message& m) {
    Bytes out;
    if (!Encode(m, out)) std::fprintf(stderr, "fuzz_seeds: %s does not encode\n", ToString(TypeOf(m)));
    return out;
}

/// A record of the room_server and net_client inputs: op byte, 16-bit length, packet.
void Record(Bytes& out, uint8_t op, const Message& m) {
    const Bytes packet = Encoded(m);
    out.push_back(op);
    out.push_back(static_cast<uint8_t>(packet.size()));
    out.push_back(static_cast<uint8_t>(packet.size() >> 8));
    out.insert(out.end(), packet.begin(), packet.end());
}

Value DefaultOf(ValueType t) {
    switch (t) {
        case ValueType::Int: return 1;
        case ValueType::Float: return 0.5f;
        case ValueType::String: return std::string("Rifle");
        case ValueType::Vec3: return Vec3{1, 2, 3};
    }
    return 0;
}

/// A call of the game's with arguments of its declared types, addressed to `viewId`.
Rpc CatalogueCall(const game::Message& m, uint32_t viewId, int actor) {
    Rpc r;
    r.actor = actor;
    r.viewId = viewId;
    r.method = std::string(m.name);
    for (int i = 0; i < m.argc; ++i) r.args.push_back(DefaultOf(m.args[static_cast<size_t>(i)]));
    return r;
}

std::vector<Rpc> CatalogueCalls(uint32_t viewId, int actor) {
    std::vector<Rpc> calls;
    for (const game::Message& m : game::msg::kAll) calls.push_back(CatalogueCall(m, viewId, actor));
    return calls;
}

struct Shipped {
    int playerViews = 1;
    std::vector<uint32_t> sceneViews;  ///< one networked object of each name in the mission scene
};

Shipped ReadShipped() {
    Runtime rt;
    rt.log().SetMinLevel(LogLevel::Error);
    NetClient& net = rt.AddService<NetClient>(rt);
    game::content::RegisterGame(rt);
    net.SetOfflineMode(true);
    rt.LoadScene(1);
    rt.Frame(1 / 60.0f);
    Shipped out;
    std::set<std::string> names;
    for (NetView* v : rt.scene().FindObjectsOfType<NetView>(true))
        if (v->isSceneObject() && names.insert(v->gameObject().name).second) out.sceneViews.push_back(v->viewId());
    if (GameObject* p = rt.scene().Instantiate(game::content::kPlayerTemplate))
        out.playerViews = static_cast<int>(p->GetComponentsInChildren<NetView>(true).size());
    return out;
}

Spawn PlayerSpawn(int actor, int viewCount) {
    Spawn s;
    s.actor = actor;
    s.viewId = (uint32_t(actor) << netlimits::kActorViewShift) + 1;
    s.viewCount = viewCount;
    s.path = game::content::kPlayerTemplate;
    s.position = {0, 1, 10};
    return s;
}

SeatSecret Secret() {
    SeatSecret s;
    for (size_t i = 0; i < s.bytes.size(); ++i) s.bytes[i] = static_cast<uint8_t>(0x11 * (i + 1));
    return s;
}

void ProtocolSeeds(const fs::path& dir, int views) {
    const std::vector<std::pair<std::string, Message>> all = {
        {"hello", Hello{netlimits::kProtocolVersion, "app", "eu", "1.0", "nick"}},
        {"join_random", JoinRandom{}},
        {"create_room", CreateRoom{4}},
        {"leave_room", LeaveRoom{}},
        {"set_property", SetProperty{1, std::string(game::kRoomIndexProperty), 3}},
        {"set_open", SetOpen{1, false}},
        {"set_nickname", SetNickName{1, "nick"}},
        {"spawn", PlayerSpawn(1, views)},
        {"destroy", Destroy{1, (1u << netlimits::kActorViewShift) + 1}},
        {"rpc", CatalogueCall(game::msg::SetFireRateRPC, 5, 1)},
        {"sync", Sync{1, {{(1u << netlimits::kActorViewShift) + 1, 7, Bytes(24, 0x3f)}}}},
        {"welcome", Welcome{}},
        {"refused", Refused{NetCause::ServerFull}},
        {"join_failed", JoinFailed{JoinFailure::NoOpenRoom}},
        {"joined", Joined{9, 2, 1, 4, true}},
        {"actor_joined", ActorJoined{1, "host", true}},
        {"actor_left", ActorLeft{2, 1}},
        {"join_done", JoinDone{}},
        {"room_left", RoomLeft{}},
        {"claim_seat", ClaimSeat{0x1234567890ull}},
        {"redirect", Redirect{"127.0.0.1", 27501, 0x1234567890ull}},
        {"keep_alive", KeepAlive{}},
        {"seat_token", SeatToken{9, 2, Secret(), 60}},
        {"rejoin", Rejoin{9, 2, Secret()}},
        {"actor_away", ActorAway{2, 1}},
        {"actor_back", ActorBack{2}},
        {"rejoin_redirect", RejoinRedirect{"127.0.0.1", 27501}},
        {"join_failed_rejoin", JoinFailed{JoinFailure::RejoinRefused}},
    };
    for (const auto& [name, m] : all) Save(dir, name, Encoded(m));
}

void RoomServerSeeds(const fs::path& dir, int views) {
    // Peer 0 creates a room, the others join it; ops 0-3: reliable packets from peers 0-3.
    Bytes room;
    Record(room, 0, CreateRoom{4});
    for (uint8_t p = 1; p < 4; ++p) Record(room, p, JoinRandom{});
    Save(dir, "four_join", room);

    Bytes play = room;
    Record(play, 0, SetProperty{0, std::string(game::kRoomIndexProperty), 2});
    Record(play, 1, PlayerSpawn(2, views));
    Rpc buffered = CatalogueCall(game::msg::WeaponSwitchRPC, (2u << netlimits::kActorViewShift) + 1, 2);
    buffered.buffered = true;
    Record(play, 1, buffered);
    Record(play, 4 + 1, Sync{2, {{(2u << netlimits::kActorViewShift) + 1, 1, Bytes(24, 0x11)}}});
    Record(play, 2, Rpc{3, 5, RpcRoute::Host, false, "GotDownedRPC", {}});
    Record(play, 0, SetOpen{1, false});
    Record(play, 1, Destroy{2, (2u << netlimits::kActorViewShift) + 1});
    play.push_back(8 + 0);          // peer 0, the host, disconnects and comes back
    Record(play, 0, JoinRandom{});
    play.push_back(12 | (8 << 4));  // two seconds pass
    Record(play, 3, LeaveRoom{});
    Save(dir, "play_and_leave", play);

    // A guest's connection goes mid-room and a new one takes its seat back; the host goes
    // silent past the service's timeout and its seat is held, then freed.
    Bytes held = room;
    Record(held, 1, PlayerSpawn(2, views));
    held.push_back(8 + 1);
    for (int i = 0; i < 4; ++i) held.push_back(12 | (4 << 4));  // four seconds, peer 0 silent
    for (int i = 0; i < 16; ++i) held.push_back(12 | (15 << 4));
    Save(dir, "drop_and_rejoin", held);
}

void NetClientSeeds(const fs::path& dir, int views, const std::vector<uint32_t>& sceneViews) {
    // The device asked to join; the service places it as actor 2 beside the host.
    Bytes joined;
    Record(joined, 0, Joined{9, 2, 1, 4, true});
    Record(joined, 0, ActorJoined{1, "host", true});
    Record(joined, 0, SetProperty{0, std::string(game::kRoomIndexProperty), 3});
    Record(joined, 0, PlayerSpawn(1, views));
    Record(joined, 0, JoinDone{});
    joined.push_back(2 | (5 << 2));  // six frames
    Save(dir, "joined", joined);

    Bytes calls = joined;
    for (const Rpc& r : CatalogueCalls((1u << netlimits::kActorViewShift) + 1, 1)) Record(calls, 0, r);
    calls.push_back(2);
    Save(dir, "catalogue_calls", calls);
    // The same calls to the mission's own networked objects.
    for (uint32_t view : sceneViews) {
        Bytes scene = joined;
        for (const Rpc& r : CatalogueCalls(view, 1)) Record(scene, 0, r);
        scene.push_back(2);
        Save(dir, "scene_calls_" + std::to_string(view), scene);
    }

    Bytes life = joined;
    Record(life, 1, Sync{1, {{(1u << netlimits::kActorViewShift) + 1, 3, Bytes(40, 0x20)}}});
    Record(life, 0, ActorJoined{3, "third", false});
    Record(life, 0, PlayerSpawn(3, views));
    life.push_back(2);
    Record(life, 0, ActorLeft{1, 2});
    life.push_back(2 | (3 << 2));
    Record(life, 0, RoomLeft{});
    life.push_back(2);
    life.push_back(3);  // the connection ends
    Save(dir, "peers_come_and_go", life);

    // The device is given its seat's secret; the host drops, its seat held and a new host
    // named, and comes back.
    Bytes held = joined;
    Record(held, 0, SeatToken{9, 2, Secret(), 60});
    Record(held, 0, ActorAway{1, 2});
    held.push_back(2 | (3 << 2));
    Record(held, 0, ActorBack{1});
    held.push_back(2);
    Save(dir, "host_away_and_back", held);
}

void PrefsSeeds(const fs::path& dir) {
    fs::create_directories(dir);
    const fs::path path = dir / "shipped_keys";
    fs::remove(path);
    Log log;
    {
        Prefs prefs(path.string(), log);
        game::Set(prefs, game::keys::Money, 250);
        game::Set(prefs, game::keys::CurrentLevelIndex, 3);
        game::Set(prefs, game::keys::ClassUnlocked, std::string("1,0,0,1"));
        game::Set(prefs, game::keys::SensX, 0.75f);
    }
    for (const char* suffix : {"-wal", "-shm"}) fs::remove(path.string() + suffix);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds DIR (writes DIR/<target>/...)\n");
        return 2;
    }
    const fs::path out = argv[1];
    const Shipped shipped = ReadShipped();
    const int views = shipped.playerViews;
    ProtocolSeeds(out / "protocol", views);
    RoomServerSeeds(out / "room_server", views);
    NetClientSeeds(out / "net_client", views, shipped.sceneViews);
    PrefsSeeds(out / "prefs");
    std::printf("seeds written under %s (the player template has %d networked views)\n", out.c_str(), views);
    return 0;
}
