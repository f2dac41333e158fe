#include "server/RedisRoomDirectory.h"

#include <hiredis.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/core/Log.h"

namespace sc {
namespace {

// Keys, under the prefix P:
//   nodes              set of announced node ids (live or not yet swept)
//   node:ID            hash host, port, cap; expires nodeTtl after the last renewal
//   noderooms:ID       set of the node's room ids
//   nodepending:ID     the node's rooms with outstanding tickets, swept at its renewal
//   room:R             hash node, part, max, occ, open
//   pending:R          sorted set of the room's outstanding tickets, scored by expiry (ms)
//   seats:PART         sorted set of the partition's open rooms not full of occupants, by id
//                      (a room whose free seats are all reserved stays, so that its seats
//                      are found again once those tickets expire)
//   ticket:T           the room id; expires ticketTtl after issue
//   nextroom           the last room id given out
// Room ids grow, so the lowest id in seats: is the partition's oldest open room.
constexpr const char* kPrelude = R"LUA(
local P = ARGV[1]
local function nowms()
  local t = redis.call('TIME')
  return tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
end
local function eraseRoom(rid)
  local rk = P .. 'room:' .. rid
  local r = redis.call('HMGET', rk, 'node', 'part')
  if r[2] then redis.call('ZREM', P .. 'seats:' .. r[2], rid) end
  if r[1] then
    redis.call('SREM', P .. 'noderooms:' .. r[1], rid)
    redis.call('SREM', P .. 'nodepending:' .. r[1], rid)
  end
  redis.call('DEL', rk, P .. 'pending:' .. rid)
end
-- Brings the room's index entry up to date: its free seats, or -1 once it is gone.
local function reindex(rid)
  local rk = P .. 'room:' .. rid
  local r = redis.call('HMGET', rk, 'node', 'part', 'max', 'occ', 'open')
  if not r[1] then
    return -1
  end
  if redis.call('EXISTS', P .. 'node:' .. r[1]) == 0 then
    eraseRoom(rid)
    return -1
  end
  local pk = P .. 'pending:' .. rid
  redis.call('ZREMRANGEBYSCORE', pk, '-inf', nowms())
  local pending = redis.call('ZCARD', pk)
  if pending == 0 then redis.call('SREM', P .. 'nodepending:' .. r[1], rid) end
  local occ = tonumber(r[4])
  if occ <= 0 and pending <= 0 then
    eraseRoom(rid)
    return -1
  end
  local free = tonumber(r[3]) - occ - pending
  if r[5] == '1' and occ < tonumber(r[3]) then
    redis.call('ZADD', P .. 'seats:' .. r[2], rid, rid)
  else
    redis.call('ZREM', P .. 'seats:' .. r[2], rid)
  end
  return free
end
local function forgetNode(id)
  for _, rid in ipairs(redis.call('SMEMBERS', P .. 'noderooms:' .. id)) do eraseRoom(rid) end
  redis.call('DEL', P .. 'node:' .. id, P .. 'noderooms:' .. id, P .. 'nodepending:' .. id)
  redis.call('SREM', P .. 'nodes', id)
end
local function issue(rid, token, ttl)
  redis.call('ZADD', P .. 'pending:' .. rid, nowms() + ttl, token)
  redis.call('SADD', P .. 'nodepending:' .. redis.call('HGET', P .. 'room:' .. rid, 'node'), rid)
  redis.call('SET', P .. 'ticket:' .. token, rid, 'PX', ttl)
  reindex(rid)
end
local function ticketReply(token, rid)
  local r = redis.call('HMGET', P .. 'room:' .. rid, 'node', 'part', 'max')
  local n = redis.call('HMGET', P .. 'node:' .. r[1], 'host', 'port', 'cap')
  return {token, tostring(rid), r[2], r[3], r[1], n[1] or '', n[2] or '0', n[3] or '0'}
end
)LUA";

// ARGV: P, id, host, port, cap, ttl ms, then per room the node holds: id, part, max, occ, open
constexpr const char* kRenew = R"LUA(
local id = ARGV[2]
local nk = P .. 'node:' .. id
local restored = {}
-- Not live: a new node, one back after it expired, or a store that restarted empty. What
-- the store kept of it is stale; the rooms it names are what it holds, taken back unless
-- the store has meanwhile given a room of that id to another node.
if redis.call('EXISTS', nk) == 0 then
  forgetNode(id)
  local last = tonumber(redis.call('GET', P .. 'nextroom') or '0')
  for i = 7, #ARGV - 4, 5 do
    local rid = ARGV[i]
    local rk = P .. 'room:' .. rid
    if redis.call('EXISTS', rk) == 0 then
      redis.call('HSET', rk, 'node', id, 'part', ARGV[i + 1], 'max', ARGV[i + 2], 'occ', ARGV[i + 3], 'open', ARGV[i + 4])
      redis.call('SADD', P .. 'noderooms:' .. id, rid)
      restored[#restored + 1] = rid
      if tonumber(rid) > last then last = tonumber(rid) end
    end
  end
  -- New rooms get ids above every room taken back.
  redis.call('SET', P .. 'nextroom', last)
end
redis.call('HSET', nk, 'host', ARGV[3], 'port', ARGV[4], 'cap', ARGV[5])
redis.call('PEXPIRE', nk, ARGV[6])
redis.call('SADD', P .. 'nodes', id)
for _, rid in ipairs(restored) do reindex(rid) end
-- Tickets that expired unclaimed give their seats back (and may end a room never entered).
for _, rid in ipairs(redis.call('SMEMBERS', P .. 'nodepending:' .. id)) do reindex(rid) end
for _, other in ipairs(redis.call('SMEMBERS', P .. 'nodes')) do
  if redis.call('EXISTS', P .. 'node:' .. other) == 0 then forgetNode(other) end
end
return #restored
)LUA";

// ARGV: P, id
constexpr const char* kForget = R"LUA(
forgetNode(ARGV[2])
return 1
)LUA";

// ARGV: P, partition, token, ticket ttl ms
constexpr const char* kReserveSeat = R"LUA(
for _, rid in ipairs(redis.call('ZRANGE', P .. 'seats:' .. ARGV[2], 0, -1)) do
  if reindex(rid) > 0 then
    issue(rid, ARGV[3], tonumber(ARGV[4]))
    return ticketReply(ARGV[3], rid)
  end
end
return false
)LUA";

// ARGV: P, partition, max peers, preferred node, token, ticket ttl ms
constexpr const char* kReserveRoom = R"LUA(
local best, bestRooms = nil, 0
for _, id in ipairs(redis.call('SMEMBERS', P .. 'nodes')) do
  local cap = redis.call('HGET', P .. 'node:' .. id, 'cap')
  if cap then
    local n = redis.call('SCARD', P .. 'noderooms:' .. id)
    if n < tonumber(cap) and (best == nil or n < bestRooms or (n == bestRooms and id == ARGV[4])) then
      best, bestRooms = id, n
    end
  end
end
if not best then return false end
local rid = redis.call('INCR', P .. 'nextroom')
-- Ids wrap after 2^32 rooms: never reuse one that is still held.
while rid > 4294967295 or redis.call('EXISTS', P .. 'room:' .. rid) == 1 do
  if rid > 4294967295 then redis.call('SET', P .. 'nextroom', 0) end
  rid = redis.call('INCR', P .. 'nextroom')
end
redis.call('HSET', P .. 'room:' .. rid, 'node', best, 'part', ARGV[2], 'max', ARGV[3], 'occ', 0, 'open', '1')
redis.call('SADD', P .. 'noderooms:' .. best, rid)
issue(rid, ARGV[5], tonumber(ARGV[6]))
return ticketReply(ARGV[5], rid)
)LUA";

// ARGV: P, token, node id
constexpr const char* kClaim = R"LUA(
local tk = P .. 'ticket:' .. ARGV[2]
local rid = redis.call('GET', tk)
if not rid then return false end
local r = redis.call('HMGET', P .. 'room:' .. rid, 'node', 'open')
if not r[1] or r[1] ~= ARGV[3] then return false end
if redis.call('EXISTS', P .. 'node:' .. r[1]) == 0 then return false end
redis.call('DEL', tk)
redis.call('ZREM', P .. 'pending:' .. rid, ARGV[2])
if r[2] ~= '1' then
  reindex(rid)
  return false
end
redis.call('HINCRBY', P .. 'room:' .. rid, 'occ', 1)
reindex(rid)
return ticketReply(ARGV[2], rid)
)LUA";

// ARGV: P, room
constexpr const char* kLeft = R"LUA(
local rk = P .. 'room:' .. ARGV[2]
local occ = redis.call('HGET', rk, 'occ')
if not occ then return 0 end
if tonumber(occ) > 0 then redis.call('HINCRBY', rk, 'occ', -1) end
reindex(ARGV[2])
return 1
)LUA";

// ARGV: P, room, open (0/1)
constexpr const char* kSetOpen = R"LUA(
local rk = P .. 'room:' .. ARGV[2]
if redis.call('EXISTS', rk) == 0 then return 0 end
redis.call('HSET', rk, 'open', ARGV[3])
reindex(ARGV[2])
return 1
)LUA";

std::string Str(const redisReply* r) {
    return r && (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS) ? std::string(r->str, r->len) : "";
}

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
    std::unique_ptr<RedisRoomDirectory> d(new RedisRoomDirectory(endpoint, settings, log, std::move(keyPrefix)));
    std::string why;
    Reply pong = d->Command({"PING"}, &why, /*report=*/false);  // the caller says it, once
    if (!pong) {
        if (error) *error = "room directory " + endpoint.ToString() + " cannot be reached: " + why;
        return nullptr;
    }
    return d;
}

bool RedisRoomDirectory::EnsureConnected(std::string* error) {
    if (context_ && context_->err == 0) return true;
    if (context_) redisFree(context_);
    // Short timeouts: these calls run on a worker's thread between its packets.
    context_ = redisConnectWithTimeout(endpoint_.host.c_str(), endpoint_.port, timeval{1, 0});
    if (!context_ || context_->err) {
        if (error) *error = context_ ? context_->errstr : "out of memory";
        if (context_) redisFree(context_);
        context_ = nullptr;
        return false;
    }
    redisSetTimeout(context_, timeval{0, 500 * 1000});
    return true;
}

RedisRoomDirectory::Reply RedisRoomDirectory::Command(const std::vector<std::string>& args, std::string* error,
                                                     bool report) {
    std::string why;
    Reply reply;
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
        const bool wasOpen = context_ && context_->err == 0;
        if (!EnsureConnected(&why)) break;
        reply.reset(static_cast<redisReply*>(
            redisCommandArgv(context_, static_cast<int>(argv.size()), argv.data(), lens.data())));
        if (reply) break;
        const int lost = errno;
        why = context_->errstr;  // the connection is broken; the next call reconnects
        const bool closed = context_->err == REDIS_ERR_EOF ||
                            (context_->err == REDIS_ERR_IO && (lost == ECONNRESET || lost == EPIPE));
        if (!wasOpen || !closed) break;
    }
    if (reply) {
        if (reply->type == REDIS_REPLY_ERROR) {
            why = std::string(reply->str, reply->len);
            reply.reset();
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
        reportedDown_ = reportedDown_ || report;
        if (error) *error = why;
        return nullptr;
    }
    if (reportedDown_) log_.Info("room directory: " + endpoint_.ToString() + " answers again");
    reportedDown_ = false;
    return reply;
}

RedisRoomDirectory::Reply RedisRoomDirectory::Script(const char* body, std::vector<std::string> args) {
    std::vector<std::string> argv = {"EVAL", std::string(kPrelude) + body, "0", prefix_};
    for (auto& a : args) argv.push_back(std::move(a));
    return Command(argv);
}

std::string RedisRoomDirectory::Ms(double seconds) const {
    return std::to_string(std::max<long long>(1, static_cast<long long>(seconds * 1000.0)));
}

uint64_t RedisRoomDirectory::NewToken() {
    uint64_t token = 0;
    while (token == 0) token = random_();
    return token;
}

std::optional<SeatTicket> RedisRoomDirectory::TicketFrom(const Reply& reply) {
    if (!reply || reply->type != REDIS_REPLY_ARRAY) return std::nullopt;
    if (reply->elements != 8) {
        log_.Error("room directory: a seat reply of " + std::to_string(reply->elements) + " fields; ignored");
        return std::nullopt;
    }
    auto field = [&](size_t i) { return Str(reply->element[i]); };
    SeatTicket t;
    uint64_t token = 0, room = 0, maxPeers = 0, port = 0, cap = 0;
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
    if (reply && reply->type == REDIS_REPLY_NIL) return std::nullopt;
    std::optional<SeatTicket> ticket = TicketFrom(reply);
    return ticket ? SeatAnswer(std::move(*ticket)) : SeatAnswer::Unavailable();
}

void RedisRoomDirectory::Renew(const RoomNode& node, double now) { Renew(node, {}, now); }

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
    Reply reply = Script(kRenew, std::move(args));
    if (reply && reply->type == REDIS_REPLY_INTEGER && reply->integer > 0)
        log_.Info("room directory: " + endpoint_.ToString() + " had lost node " + node.id + "; " +
                  std::to_string(reply->integer) + " of its rooms offered again");
}

void RedisRoomDirectory::Forget(const std::string& nodeId) {
    std::lock_guard lock(mutex_);
    Script(kForget, {nodeId});
}

SeatAnswer RedisRoomDirectory::ReserveSeat(const std::string& partition, double) {
    std::lock_guard lock(mutex_);
    return SeatFrom(Script(kReserveSeat, {partition, std::to_string(NewToken()), Ms(settings_.ticketTtl)}));
}

SeatAnswer RedisRoomDirectory::ReserveRoom(const std::string& partition, int maxPeers,
                                           const std::string& preferred, double) {
    std::lock_guard lock(mutex_);
    return SeatFrom(Script(kReserveRoom, {partition, std::to_string(std::max(1, maxPeers)), preferred,
                                            std::to_string(NewToken()), Ms(settings_.ticketTtl)}));
}

std::optional<SeatTicket> RedisRoomDirectory::Claim(uint64_t token, const std::string& nodeId, double) {
    std::lock_guard lock(mutex_);
    return TicketFrom(Script(kClaim, {std::to_string(token), nodeId}));
}

void RedisRoomDirectory::Left(uint32_t room) {
    std::lock_guard lock(mutex_);
    Script(kLeft, {std::to_string(room)});
}

void RedisRoomDirectory::SetOpen(uint32_t room, bool open) {
    std::lock_guard lock(mutex_);
    Script(kSetOpen, {std::to_string(room), open ? "1" : "0"});
}

bool RedisRoomDirectory::Knows(const std::string& nodeId) {
    std::lock_guard lock(mutex_);
    Reply r = Command({"EXISTS", prefix_ + "node:" + nodeId});
    return r && r->type == REDIS_REPLY_INTEGER && r->integer == 1;
}

int RedisRoomDirectory::RoomsOf(const std::string& nodeId) {
    std::lock_guard lock(mutex_);
    if (Reply live = Command({"EXISTS", prefix_ + "node:" + nodeId}); !live || live->integer != 1) return 0;
    Reply r = Command({"SCARD", prefix_ + "noderooms:" + nodeId});
    return r && r->type == REDIS_REPLY_INTEGER ? static_cast<int>(r->integer) : 0;
}

}  // namespace sc
