#pragma once
// The room directory of several processes and machines, kept in one Redis instance. Every
// rule of RoomDirectory holds across processes: each operation is one Lua script
// (server/redis/*.lua, built into the binary), so a seat is reserved or claimed atomically
// whichever node asks. The scripts are loaded once per connection (SCRIPT LOAD) and called
// by hash; a store that lost them is given them again. Times come from the store's
// own clock (the `now` arguments are ignored): a node's entry expires nodeTtl after its
// last renewal, a ticket ticketTtl after it was issued.
//
// Thread-safe: the callers of one instance share one connection behind a mutex; a process
// gives each worker an instance of its own and its renewals another (server/Renewer.h). A store
// that stops answering is logged once; the calls meanwhile find no seat and the node
// reconnects on its next call.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "platform/net/RoomDirectory.h"

struct redisContext;
struct redisReply;

namespace sc {

class Log;

struct RedisEndpoint {
    std::string host = "127.0.0.1";
    int port = 6379;
    /// "redis://host[:port]" (port 6379 when absent); false on anything else.
    static bool Parse(const std::string& url, RedisEndpoint& out);
    std::string ToString() const;
};

class RedisRoomDirectory final : public RoomDirectory {
public:
    /// Connects and checks the store answers; nullptr with `*error` set when it does not.
    /// `log` must outlive the directory. Keys start with `keyPrefix`.
    static std::unique_ptr<RedisRoomDirectory> Connect(const RedisEndpoint& endpoint, RoomDirectorySettings settings,
                                                       Log& log, std::string* error, std::string keyPrefix = "sc:");
    ~RedisRoomDirectory() override;
    RedisRoomDirectory(const RedisRoomDirectory&) = delete;
    RedisRoomDirectory& operator=(const RedisRoomDirectory&) = delete;

    void Renew(const RoomNode& node, double now) override;
    /// Also takes back the node's rooms when the store no longer knows the node.
    void Renew(const RoomNode& node, const std::vector<HeldRoom>& held, double now) override;
    void Forget(const std::string& nodeId) override;
    SeatAnswer ReserveSeat(const std::string& partition, double now) override;
    SeatAnswer ReserveRoom(const std::string& partition, int maxPeers, const std::string& preferred,
                                          double now) override;
    std::optional<SeatTicket> Claim(uint64_t token, const std::string& nodeId, double now) override;
    void Left(uint32_t room) override;
    void SetOpen(uint32_t room, bool open) override;
    std::optional<RoomNode> NodeOf(uint32_t room, double now) override;

    /// Whether the node's entry is live (tests, status).
    bool Knows(const std::string& nodeId);
    /// Rooms the directory holds for a node.
    int RoomsOf(const std::string& nodeId);

    enum class ScriptId : uint8_t { Renew, Forget, ReserveSeat, ReserveRoom, Claim, Left, SetOpen };
    static constexpr size_t kScriptCount = 7;

private:
    RedisRoomDirectory(const RedisEndpoint& endpoint, RoomDirectorySettings settings, Log& log, std::string prefix);

    struct ReplyFree {
        void operator()(redisReply* r) const;
    };
    using Reply = std::unique_ptr<redisReply, ReplyFree>;

    bool EnsureConnected(std::string* error);
    /// One command; nullptr when the store refused it or did not answer (logged, the
    /// outage once unless `report` is false). With `noScript`, a NOSCRIPT refusal is not
    /// logged but flagged there.
    Reply Command(const std::vector<std::string>& args, std::string* error = nullptr, bool report = true,
                  bool* noScript = nullptr);
    /// SCRIPT LOAD: the store's hash of the script, kept in hashes_.
    bool LoadScript(ScriptId id, std::string* error = nullptr);
    bool LoadScripts(std::string* error = nullptr);
    Reply Script(ScriptId id, std::vector<std::string> args);
    std::optional<SeatTicket> TicketFrom(const Reply& reply);
    /// A reservation's reply: no reply, a refusal or a malformed one is an outage; nil is
    /// "no seat".
    SeatAnswer SeatFrom(const Reply& reply);
    uint64_t NewToken();
    std::string Ms(double seconds) const;

    RedisEndpoint endpoint_;
    RoomDirectorySettings settings_;
    Log& log_;
    std::string prefix_;
    std::mutex mutex_;
    redisContext* context_ = nullptr;
    uint64_t connection_ = 0;  // counts the connections made, so that a new one is noticed
    uint64_t loadedOn_ = 0;    // the connection the scripts were last loaded on
    std::array<std::string, kScriptCount> hashes_;
    bool reportedDown_ = false;
    std::mt19937_64 random_;
};

}  // namespace sc
