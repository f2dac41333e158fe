/*
 * Turns room directory operations into calls on one Redis store and its replies back into tickets
 * and nodes. An operation takes the mutex, passes its arguments as text to Script, which runs a
 * stored script by hash through Command; Command owns connecting, resending and logging. The
 * lookups at the end send plain commands through Command instead. The private helpers share the
 * connection, the hashes and the random generator without locking, so they must run with the mutex
 * held, and must not take it themselves because it is not recursive. Connect may skip it, as no
 * other thread has the object yet.
 */
#include "server/RedisRoomDirectory.h"

#include <hiredis.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iterator>

#include "platform/core/Log.h"
#include "RedisScripts.h"

namespace sc {
namespace {

// One entry per script, in the order of RedisRoomDirectory::ScriptId; each is the prelude
// (the keys and the shared functions: server/redis/prelude.lua) and the script's own file.
struct ScriptSource {
    // Used only in log and error text; the store knows a script by its hash.
    const char* name;
    const char* body;
};
constexpr ScriptSource kScripts[] = {
    {"renew", redisscripts::kRenewScript},          {"forget", redisscripts::kForgetScript},
    {"reserve_seat", redisscripts::kReserveSeatScript}, {"reserve_room", redisscripts::kReserveRoomScript},
    {"claim", redisscripts::kClaimScript},          {"left", redisscripts::kLeftScript},
    {"set_open", redisscripts::kSetOpenScript},
};
// Checks the count, not the order: two swapped entries would still compile, and each id would then
// run the other's script.
static_assert(std::size(kScripts) == RedisRoomDirectory::kScriptCount);

// Gives an empty string for a null reply, a nil or an integer. ToUint refuses empty text, so a
// missing number in a reply shows up as a malformed one.
std::string Str(const redisReply* r) {
    return r && (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS) ? std::string(r->str, r->len) : "";
}

// The whole text must be a number no greater than `max`: with a max of 65535, "6379" passes while
// "6379x" and "70000" fail. `out` may be overwritten even when the result is false.
bool ToUint(const std::string& text, uint64_t max, uint64_t& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtoull(text.c_str(), &end, 10);
    return *end == '\0' && out <= max;
}

}  // namespace

bool RedisEndpoint::Parse(const std::string& url, RedisEndpoint& out) {
    const std::string scheme = "redis://";
    if (url.compare(0, scheme.size(), scheme) != 0) return false;
    std::string rest = url.substr(scheme.size());
    if (!rest.empty() && rest.back() == '/') rest.pop_back();
    RedisEndpoint e;
    // Without a colon, substr takes the whole rest as the host and the port keeps its default.
    const size_t colon = rest.rfind(':');
    e.host = rest.substr(0, colon);
    if (colon != std::string::npos) {
        uint64_t port = 0;
        if (!ToUint(rest.substr(colon + 1), 65535, port) || port == 0) return false;
        e.port = static_cast<int>(port);
    }
    if (e.host.empty() || e.host.find_first_of("/@ ") != std::string::npos) return false;
    out = e;
    return true;
}

std::string RedisEndpoint::ToString() const { return "redis://" + host + ":" + std::to_string(port); }

void RedisRoomDirectory::ReplyFree::operator()(redisReply* r) const { freeReplyObject(r); }

// Opens no connection; the first Command does that.
RedisRoomDirectory::RedisRoomDirectory(const RedisEndpoint& endpoint, RoomDirectorySettings settings, Log& log,
                                       std::string prefix)
    : endpoint_(endpoint), settings_(settings), log_(log), prefix_(std::move(prefix)),
      random_(std::random_device{}()) {}

RedisRoomDirectory::~RedisRoomDirectory() {
    if (context_) redisFree(context_);
}

std::unique_ptr<RedisRoomDirectory> RedisRoomDirectory::Connect(const RedisEndpoint& endpoint,
                                                                RoomDirectorySettings settings, Log& log,
                                                                std::string* error, std::string keyPrefix) {
    // The constructor is private, so make_unique could not call it. On the failure returns below,
    // the pointer destroys the half-made directory and closes its connection.
    std::unique_ptr<RedisRoomDirectory> d(new RedisRoomDirectory(endpoint, settings, log, std::move(keyPrefix)));
    std::string why;
    Reply pong = d->Command({"PING"}, &why, /*report=*/false);  // the caller says it, once
    if (!pong) {
        if (error) *error = "room directory " + endpoint.ToString() + " cannot be reached: " + why;
        return nullptr;
    }
    // Fills hashes_ and marks this connection as loaded, so the first operation need not load
    // anything.
    if (!d->LoadScripts(&why)) {
        if (error) *error = "room directory " + endpoint.ToString() + " did not take its scripts: " + why;
        return nullptr;
    }
    return d;
}

// Leaves a usable context_ and returns true, or leaves it null and returns false. A hiredis
// context that has recorded an error cannot be used again, so it is freed and replaced.
bool RedisRoomDirectory::EnsureConnected(std::string* error) {
    // A zero err only means no failure has been seen yet; a connection closed by the other end is
    // discovered by the next command, which Command handles.
    if (context_ && context_->err == 0) return true;
    if (context_) redisFree(context_);
    // Short timeouts: these calls run on a worker's thread between its packets.
    context_ = redisConnectWithTimeout(endpoint_.host.c_str(), endpoint_.port, timeval{1, 0});
    if (!context_ || context_->err) {
        // The message lives inside the context, so it is copied before the context is freed.
        if (error) *error = context_ ? context_->errstr : "out of memory";
        if (context_) redisFree(context_);
        context_ = nullptr;
        return false;
    }
    // Bounds each wait for a reply to half a second. A timeout marks the context as broken, so the
    // next call opens a new connection and a late answer cannot be taken for the reply to another
    // command.
    redisSetTimeout(context_, timeval{0, 500 * 1000});
    // Now differs from loadedOn_, which makes the next Script call load the scripts first.
    ++connection_;
    return true;
}

RedisRoomDirectory::Reply RedisRoomDirectory::Command(const std::vector<std::string>& args, std::string* error,
                                                     bool report, bool* noScript) {
    std::string why;
    Reply reply;
    // These point into `args`, which outlives the call. Sending explicit lengths lets a value hold
    // spaces or zero bytes without quoting.
    std::vector<const char*> argv;
    std::vector<size_t> lens;
    for (auto& a : args) {
        argv.push_back(a.data());
        lens.push_back(a.size());
    }
    // A connection that was open may have been closed by the other end meanwhile (a store
    // that restarted): the command never reached a store that could run it, so it is sent
    // once more on a new connection rather than failing the join that asked.
    for (int attempt = 0; attempt < 2 && !reply; ++attempt) {
        // Read before EnsureConnected, which may replace the connection: only one that was already
        // open can have gone stale, so a failure on a fresh one is not retried.
        const bool wasOpen = context_ && context_->err == 0;
        if (!EnsureConnected(&why)) break;
        reply.reset(static_cast<redisReply*>(
            redisCommandArgv(context_, static_cast<int>(argv.size()), argv.data(), lens.data())));
        if (reply) break;
        // Saved at once, before another call can change errno.
        const int lost = errno;
        why = context_->errstr;  // the connection is broken; the next call reconnects
        // A timeout does not count as closed: the store may still have run the command, and
        // sending it again could, for instance, reserve a second seat.
        const bool closed = context_->err == REDIS_ERR_EOF ||
                            (context_->err == REDIS_ERR_IO && (lost == ECONNRESET || lost == EPIPE));
        if (!wasOpen || !closed) break;
    }
    if (reply) {
        if (reply->type == REDIS_REPLY_ERROR) {
            why = std::string(reply->str, reply->len);
            reply.reset();
            // Only Script's first try passes `noScript`; for other callers this refusal is logged
            // like the rest.
            if (noScript && why.rfind("NOSCRIPT", 0) == 0) {
                *noScript = true;  // the caller loads the script and tries again
                return nullptr;
            }
            // A refused command is the store's answer, not an outage: say it every time.
            log_.Error("room directory: " + endpoint_.ToString() + " refused " + args.front() + ": " + why);
            if (error) *error = why;
            return nullptr;
        }
    }
    if (!reply) {
        if (!reportedDown_ && report)
            log_.Error("room directory: " + endpoint_.ToString() + " does not answer (" + why +
                       "); no seats until it does");
        // A call with `report` false neither logs the outage nor sets the flag, so the first
        // reporting call still logs it.
        reportedDown_ = reportedDown_ || report;
        if (error) *error = why;
        return nullptr;
    }
    if (reportedDown_) log_.Info("room directory: " + endpoint_.ToString() + " answers again");
    reportedDown_ = false;
    return reply;
}

bool RedisRoomDirectory::LoadScript(ScriptId id, std::string* error) {
    const size_t i = static_cast<size_t>(id);
    Reply reply = Command({"SCRIPT", "LOAD", kScripts[i].body}, error);
    if (!reply) return false;
    if (reply->type != REDIS_REPLY_STRING || reply->len == 0) {
        log_.Error("room directory: " + endpoint_.ToString() + " answered SCRIPT LOAD of '" + kScripts[i].name +
                   "' without a hash");
        if (error) *error = "no hash for script " + std::string(kScripts[i].name);
        return false;
    }
    hashes_[i] = Str(reply.get());
    return true;
}

// loadedOn_ is set only after every script is loaded, so a failure halfway makes the next Script
// call start over.
bool RedisRoomDirectory::LoadScripts(std::string* error) {
    for (size_t i = 0; i < kScriptCount; ++i)
        if (!LoadScript(static_cast<ScriptId>(i), error)) return false;
    loadedOn_ = connection_;
    return true;
}

// By hash: the scripts go to the store once per connection. A store that lost them (its
// script cache flushed, or a restart the connection did not see) answers NOSCRIPT; the
// script is loaded again and the call made once more.
RedisRoomDirectory::Reply RedisRoomDirectory::Script(ScriptId id, std::vector<std::string> args) {
    const size_t i = static_cast<size_t>(id);
    // Sees only a reconnect made before this call. If Command reconnects while sending below, a
    // store without the script answers NOSCRIPT, and the next call finds the counters unequal and
    // loads them all.
    if (loadedOn_ != connection_ && !LoadScripts()) return nullptr;  // a new connection, perhaps a new store
    // The "0" declares no keys, so everything after it reaches the script as ARGV, with the key
    // prefix as ARGV[1] and the operation's own arguments from ARGV[2].
    std::vector<std::string> argv = {"EVALSHA", hashes_[i], "0", prefix_};
    for (auto& a : args) argv.push_back(std::move(a));
    bool noScript = false;
    Reply reply = Command(argv, nullptr, true, &noScript);
    if (!noScript) return reply;
    log_.Info("room directory: " + endpoint_.ToString() + " no longer held script '" + kScripts[i].name +
              "'; loading it again");
    if (!LoadScript(id)) return nullptr;
    argv[1] = hashes_[i];
    // Passes no flag this time: a second NOSCRIPT is logged as a refusal and returns null, so the
    // retry cannot loop.
    return Command(argv);
}

// Whole milliseconds, cut off and never below 1: 1.5 becomes "1500", and 0.0004 becomes "1" rather
// than "0".
std::string RedisRoomDirectory::Ms(double seconds) const {
    return std::to_string(std::max<long long>(1, static_cast<long long>(seconds * 1000.0)));
}

// Zero is drawn again, so a token is never 0. Advances random_, hence the mutex must be held.
uint64_t RedisRoomDirectory::NewToken() {
    uint64_t token = 0;
    while (token == 0) token = random_();
    return token;
}

// Expects eight strings in this order: token, room, partition, peer limit, then the node's id,
// host, port and capacity. A null or non-array reply gives nullopt without a log line, since
// Command has already logged failures and nil is an ordinary answer.
std::optional<SeatTicket> RedisRoomDirectory::TicketFrom(const Reply& reply) {
    if (!reply || reply->type != REDIS_REPLY_ARRAY) return std::nullopt;
    if (reply->elements != 8) {
        log_.Error("room directory: a seat reply of " + std::to_string(reply->elements) + " fields; ignored");
        return std::nullopt;
    }
    auto field = [&](size_t i) { return Str(reply->element[i]); };
    SeatTicket t;
    uint64_t token = 0, room = 0, maxPeers = 0, port = 0, cap = 0;
    // The limits are checked before the casts below, so each value fits its narrower type. A field
    // that is not a string reads as empty and fails here too.
    if (!ToUint(field(0), UINT64_MAX, token) || !ToUint(field(1), UINT32_MAX, room) ||
        !ToUint(field(3), 1024, maxPeers) || !ToUint(field(6), 65535, port) || !ToUint(field(7), 1u << 30, cap)) {
        log_.Error("room directory: a malformed seat reply; ignored");
        return std::nullopt;
    }
    t.token = token;
    t.room = static_cast<uint32_t>(room);
    t.partition = field(2);
    t.maxPeers = static_cast<int>(maxPeers);
    t.node = RoomNode{field(4), field(5), static_cast<int>(port), static_cast<int>(cap)};
    return t;
}

SeatAnswer RedisRoomDirectory::SeatFrom(const Reply& reply) {
    // Must come before TicketFrom, which returns nullopt for nil and for a failure alike;
    // otherwise a plain "no seat" would be reported as an outage.
    if (reply && reply->type == REDIS_REPLY_NIL) return std::nullopt;
    std::optional<SeatTicket> ticket = TicketFrom(reply);
    return ticket ? SeatAnswer(std::move(*ticket)) : SeatAnswer::Unavailable();
}

void RedisRoomDirectory::Renew(const RoomNode& node, double now) { Renew(node, {}, now); }

// Sends five fields for the node, then five for each room kept, so two rooms make fifteen
// arguments. The list is built before locking, which leaves only the store call under the mutex.
void RedisRoomDirectory::Renew(const RoomNode& node, const std::vector<HeldRoom>& held, double) {
    std::vector<std::string> args = {node.id, node.host, std::to_string(node.port),
                                     std::to_string(node.roomCapacity), Ms(settings_.nodeTtl)};
    args.reserve(args.size() + held.size() * 5);
    for (const HeldRoom& r : held) {
        if (r.id == 0 || r.occupants <= 0) continue;  // nothing to offer or to hold for
        args.push_back(std::to_string(r.id));
        args.push_back(r.partition);
        args.push_back(std::to_string(std::max(1, r.maxPeers)));
        args.push_back(std::to_string(r.occupants));
        args.push_back(r.open ? "1" : "0");
    }
    std::lock_guard lock(mutex_);
    Reply reply = Script(ScriptId::Renew, std::move(args));
    // A reply of 0 is not logged, and a failed renewal is not returned to the caller; Command logs
    // it.
    if (reply && reply->type == REDIS_REPLY_INTEGER && reply->integer > 0)
        log_.Info("room directory: " + endpoint_.ToString() + " had lost node " + node.id + "; " +
                  std::to_string(reply->integer) + " of its rooms offered again");
}

// The result is dropped: if the store cannot be reached, the node's entry lasts until its lease
// runs out.
void RedisRoomDirectory::Forget(const std::string& nodeId) {
    std::lock_guard lock(mutex_);
    Script(ScriptId::Forget, {nodeId});
}

SeatAnswer RedisRoomDirectory::ReserveSeat(const std::string& partition, double) {
    std::lock_guard lock(mutex_);
    // The token is drawn here and handed to the script, not made by the store.
    return SeatFrom(Script(ScriptId::ReserveSeat, {partition, std::to_string(NewToken()), Ms(settings_.ticketTtl)}));
}

SeatAnswer RedisRoomDirectory::ReserveRoom(const std::string& partition, int maxPeers,
                                           const std::string& preferred, double) {
    std::lock_guard lock(mutex_);
    return SeatFrom(Script(ScriptId::ReserveRoom, {partition, std::to_string(std::max(1, maxPeers)), preferred,
                                            std::to_string(NewToken()), Ms(settings_.ticketTtl)}));
}

// Unlike a reservation, nullopt here does not tell a refused token from a store that did not
// answer.
std::optional<SeatTicket> RedisRoomDirectory::Claim(uint64_t token, const std::string& nodeId, double) {
    std::lock_guard lock(mutex_);
    return TicketFrom(Script(ScriptId::Claim, {std::to_string(token), nodeId}));
}

void RedisRoomDirectory::Left(uint32_t room) {
    std::lock_guard lock(mutex_);
    Script(ScriptId::Left, {std::to_string(room)});
}

void RedisRoomDirectory::SetOpen(uint32_t room, bool open) {
    std::lock_guard lock(mutex_);
    Script(ScriptId::SetOpen, {std::to_string(room), open ? "1" : "0"});
}

// Two separate commands, not one script, so the node's entry can expire between them; HMGET then
// answers three nils and the host check below returns nullopt.
std::optional<RoomNode> RedisRoomDirectory::NodeOf(uint32_t room, double) {
    std::lock_guard lock(mutex_);
    Reply owner = Command({"HGET", prefix_ + "room:" + std::to_string(room), "node"});
    if (!owner || owner->type != REDIS_REPLY_STRING) return std::nullopt;
    const std::string id = Str(owner.get());
    // The node's hash expires with its lease: a room of a node gone quiet has no node.
    Reply info = Command({"HMGET", prefix_ + "node:" + id, "host", "port", "cap"});
    if (!info || info->type != REDIS_REPLY_ARRAY || info->elements != 3 || info->element[0]->type != REDIS_REPLY_STRING)
        return std::nullopt;
    uint64_t port = 0, cap = 0;
    if (!ToUint(Str(info->element[1]), 65535, port) || !ToUint(Str(info->element[2]), 1u << 30, cap)) {
        log_.Error("room directory: node " + id + " has a malformed entry; ignored");
        return std::nullopt;
    }
    return RoomNode{id, Str(info->element[0]), static_cast<int>(port), static_cast<int>(cap)};
}

// An outage also gives false, so false does not prove that the node is gone.
bool RedisRoomDirectory::Knows(const std::string& nodeId) {
    std::lock_guard lock(mutex_);
    Reply r = Command({"EXISTS", prefix_ + "node:" + nodeId});
    return r && r->type == REDIS_REPLY_INTEGER && r->integer == 1;
}

int RedisRoomDirectory::RoomsOf(const std::string& nodeId) {
    std::lock_guard lock(mutex_);
    // Checked first so that a node whose entry has expired counts 0 rooms, whatever its room set
    // still holds.
    if (Reply live = Command({"EXISTS", prefix_ + "node:" + nodeId}); !live || live->integer != 1) return 0;
    Reply r = Command({"SCARD", prefix_ + "noderooms:" + nodeId});
    return r && r->type == REDIS_REPLY_INTEGER ? static_cast<int>(r->integer) : 0;
}

}  // namespace sc
