// The room service over ENet on loopback: a real strikecell-server process, and the server
// a game embeds.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <enet/enet.h>

#include "NetTestKit.h"
#include "platform/core/Config.h"

// POSIX leaves declaring environ to the program; posix_spawn gets it so that the server inherits
// the test's environment.
extern char** environ;

using namespace sc;
using namespace nettest;

namespace {

using Lines = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

// Binding to port 0 makes the kernel choose a free port, and getsockname reads back which one. The
// socket is closed before returning so that the server can bind the same number.
int FreeUdpPort() {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

/// The first of `n` consecutive UDP ports that are free on loopback.
int FreeUdpPorts(int n) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int base = FreeUdpPort();
        // A run must not pass the last port: with n = 3, base 65534 would need 65536. The check
        // also keeps the cast to uint16_t below from wrapping.
        if (base + n - 1 > 65535) continue;
        std::vector<int> held;
        bool ok = true;
        // The sockets stay open until the whole run has been tried. A socket whose bind failed is
        // put in the list too, so that it gets closed with the others.
        for (int i = 0; i < n && ok; ++i) {
            int fd = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            addr.sin_port = htons(static_cast<uint16_t>(base + i));
            ok = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
            held.push_back(fd);
        }
        for (int fd : held) close(fd);
        if (ok) return base;
    }
    // Zero means that fifty attempts found no run; callers assert on it before they start a
    // server.
    return 0;
}

// Settings for a game whose region "eu" is this machine at `port`. With `embedded` true the game
// may serve the rooms itself when nobody else does.
std::string ClientConfig(int port, bool embedded) {
    return R"({"net": {"applications": {"first": "app-it"},
              "regions": {"eu": {"host": "127.0.0.1", "port": )" +
           std::to_string(port) + R"(}}, "embeddedServer": {"enabled": )" + (embedded ? "true" : "false") + "}}}";
}

/// strikecell-server as a child process, stopped (SIGTERM) at the end of the test.
class ServerProcess {
public:
    // Writes the configuration to a temporary file, spawns the server with its stdout on a pipe
    // and returns once it reports that it listens. On false, what the server printed so far is in
    // output().
    bool Start(int port, const std::string& configText, int workers = 1) {
        // Process id and port in the name keep test programs running side by side from overwriting
        // each other's file.
        configPath_ = std::filesystem::temp_directory_path() /
                      ("sc-net-test-" + std::to_string(getpid()) + "-" + std::to_string(port) + ".json");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the child opens it.
        std::ofstream(configPath_) << configText;
        int fds[2];
        if (pipe(fds) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // In the child the pipe's write end becomes stdout, and the read end, which belongs to the
        // test, is closed.
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const std::string portText = std::to_string(port), config = configPath_.string(),
                          workersText = std::to_string(workers);
        const char* argv[] = {SC_SERVER_PATH, "--port", portText.c_str(), "--config", config.c_str(),
                              "--workers", workersText.c_str(), nullptr};
        const int rc = posix_spawn(&pid_, SC_SERVER_PATH, &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent must give up its copy of the write end. While it is open, read() would never
        // report the end of the output, and the draining loop in Stop() would hang.
        close(fds[1]);
        // Stored before the result is checked, so that the destructor closes it after a failed
        // spawn as well.
        out_ = fds[0];
        if (rc != 0) return false;
        return WaitFor("listening on", 10.0);
    }
    // Searches everything collected so far, so a text that has already arrived is found without
    // waiting. False means the time ran out, the pipe ended or a system call failed.
    bool WaitFor(const std::string& text, double seconds) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        while (output_.find(text) == std::string::npos) {
            // The remaining time is worked out anew for each poll; otherwise a server that keeps
            // printing other lines could extend the wait without end.
            const int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
            if (ms <= 0) return false;
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, ms) <= 0) return false;
            char buf[512];
            const ssize_t n = read(out_, buf, sizeof buf);
            if (n <= 0) return false;
            output_.append(buf, static_cast<size_t>(n));
        }
        return true;
    }
    /// SIGTERM, then the exit status (-1 if it did not exit normally).
    int Stop() {
        // Nothing to stop: the server was not started, or Stop() has already run.
        if (pid_ <= 0) return -1;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        // The process has been reaped and its id may be reused, so the destructor must not signal
        // it. The loop below then collects what was printed during shutdown, which the tests
        // search for status lines.
        pid_ = -1;
        char buf[512];
        ssize_t n;
        while ((n = read(out_, buf, sizeof buf)) > 0) output_.append(buf, static_cast<size_t>(n));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const std::string& output() const { return output_; }
    // Still running here means the test ended before Stop(), for instance at a failed ASSERT.
    // SIGKILL cannot be ignored, so the waitpid after it does not depend on the server's
    // cooperation.
    ~ServerProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
        // With an error_code, remove() reports a failure there instead of throwing out of a
        // destructor.
        std::error_code ec;
        std::filesystem::remove(configPath_, ec);
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string output_;
    std::filesystem::path configPath_;
};

class EnetTest : public ::testing::Test {
protected:
    // Builds a complete game: configuration first, then journal and network client, then the
    // content, and the scene last. The tests wait to be in a room without asking for one, so
    // joining is left to what the scene contains.
    Device& Add(const std::string& name, const std::string& config) {
        auto d = std::make_unique<Device>();
        RuntimeSettings rs;
        rs.name = name;
        d->rt = std::make_unique<Runtime>(rs);
        // Errors alone pass the minimum level, yet the embedded-server test finds Info lines
        // through the capture.
        d->rt->log().SetMinLevel(LogLevel::Error);
        d->rt->log().StartCapture();
        Log& log = d->rt->log();
        EXPECT_TRUE(d->rt->config().LoadText(config, log));
        d->journal = &d->rt->AddService<Journal>();
        d->net = &d->rt->AddService<NetClient>(*d->rt);
        d->net->SetNickName(name);
        RegisterContent(*d->rt);
        d->rt->LoadScene(1);
        devices.push_back(std::move(d));
        // The reference stays valid as more devices are added: the vector moves its unique_ptrs,
        // not the devices they own.
        return *devices.back();
    }
    // An empty `app` keeps the application from the configuration. A failed ASSERT leaves just
    // this function, so the calling test goes on and fails at its next wait.
    static void Connect(Device& d, std::string app = "app-it", std::string version = kVersion) {
        ConnectionSettings cs = DefaultConnectionSettings(d.rt->config());
        if (!app.empty()) cs.applicationId = app;
        ASSERT_TRUE(d.net->ConnectWithVersion(cs, version));
    }
    /// Steps every device in real time until `done` holds (true) or `seconds` pass (false).
    bool StepUntil(const std::function<bool()>& done, double seconds = 10) {
        // `done` is tested before the clock and before the first frame, so a condition that
        // already holds passes at once. Stepping all devices matters even if `done` looks at one:
        // the others must keep their connections going, and one of them may be the server.
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (Clock::now() > deadline) return false;
            for (auto& d : devices) d->rt->Frame(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Needs the "joined" line still in the journal, so it has to be asked before Take() empties
    // that.
    bool InRoom(Device& d) { return d.net->InRoom() && Contains(d.journal->lines, "joined"); }
    static bool Contains(const Lines& lines, const std::string& s) {
        return std::find(lines.begin(), lines.end(), s) != lines.end();
    }

    std::vector<std::unique_ptr<Device>> devices;
};

}  // namespace

TEST_F(EnetTest, TwoClientsPlayThroughARealServerProcess) {
    const int port = FreeUdpPort();
    ServerProcess server;
    ASSERT_TRUE(server.Start(port, R"({"net": {"applications": {"first": "app-it"}}})")) << server.output();

    Device& a = Add("A", ClientConfig(port, false));
    Device& b = Add("B", ClientConfig(port, false));
    Connect(a);
    ASSERT_TRUE(StepUntil([&] { return InRoom(a); }));
    Connect(b);
    ASSERT_TRUE(StepUntil([&] { return InRoom(b) && a.net->RoomPlayerCount() == 2; }));
    EXPECT_TRUE(a.net->IsHost());
    EXPECT_EQ(b.net->NickNameOf(1), "A");

    // Spawn, calls on the reliable channel, sync on the unreliable one.
    GameObject* body = a.net->NetSpawn("Body", {1, 0, 0}, Quat::identity());
    const uint32_t id = body->GetComponent<NetView>()->viewId();
    ASSERT_TRUE(StepUntil([&] { return b.View(id) != nullptr; }));
    a.Take();
    b.Take();
    b.View(id)->SendRpc("Note", RpcTarget::ToAllViaServer, {std::string("hello")});
    ASSERT_TRUE(StepUntil([&] { return !a.journal->lines.empty() && !b.journal->lines.empty(); }));
    EXPECT_EQ(a.Take(), (Lines{"Note hello from 2"}));
    EXPECT_EQ(b.Take(), (Lines{"Note hello from 2"}));
    body->transform().SetPosition({4, 0, 0});
    EXPECT_TRUE(StepUntil([&] { return std::abs(b.View(id)->transform().position().x - 4.0f) < 0.01f; }));
    // The round trip over the wire is measured (loopback: a few milliseconds at most).
    EXPECT_GE(a.net->RoundTripMs(), 0.0f);
    EXPECT_LT(a.net->RoundTripMs(), 1000.0f);

    // The real server refuses what it does not know, with the cause.
    Device& c = Add("C", ClientConfig(port, false));
    Connect(c, "not-an-app");
    ASSERT_TRUE(StepUntil([&] { return !c.journal->lines.empty(); }));
    EXPECT_EQ(c.Take(), (Lines{"connect failed InvalidApplicationId"}));

    EXPECT_EQ(server.Stop(), 0) << server.output();
    EXPECT_NE(server.output().find("status peers="), std::string::npos);
    ASSERT_TRUE(StepUntil([&] { return !a.net->IsConnected() && !b.net->IsConnected(); }));
    EXPECT_TRUE(Contains(a.Take(), "disconnected DisconnectByServer"));
    EXPECT_EQ(a.CountNamed("Body"), 0);
}

TEST_F(EnetTest, NoServerAnswersSoTheConnectionFails) {
    const int port = FreeUdpPort();
    Device& a = Add("A", ClientConfig(port, false));
    Connect(a);
    // No refusal comes back, so the client has to give up by itself. It gets twice the usual time
    // for that.
    ASSERT_TRUE(StepUntil([&] { return !a.journal->lines.empty(); }, 20));
    EXPECT_EQ(a.Take(), (Lines{"connect failed ConnectFailed"}));
    EXPECT_FALSE(a.net->IsConnected());
}

TEST_F(EnetTest, TheFirstGameOnAMachineServesTheOthers) {
    const int port = FreeUdpPort();
    Device& a = Add("A", ClientConfig(port, true));
    Device& b = Add("B", ClientConfig(port, true));
    Connect(a);
    // A must be serving before B connects. Both are allowed to serve on the same port, so B finds
    // it taken and joins A as an ordinary client.
    ASSERT_TRUE(StepUntil([&] { return InRoom(a); }));
    EXPECT_TRUE(a.rt->log().Contains("serving rooms in-process", LogLevel::Info));
    Connect(b);
    ASSERT_TRUE(StepUntil([&] { return InRoom(b); }));
    EXPECT_TRUE(b.rt->log().Contains("served by another program", LogLevel::Info));
    EXPECT_EQ(a.net->RoomPlayerCount(), 2);
    EXPECT_EQ(b.net->RoomPlayerCount(), 2);
}

TEST_F(EnetTest, ARegionWithoutAnEndpointFailsAtOnce) {
    Device& a = Add("A", R"({"net": {"applications": {"first": "app-it"}}})");
    Connect(a);
    // One frame has to be enough: without an endpoint there is nothing to wait for.
    a.rt->Frame(1 / 60.0f);
    EXPECT_EQ(a.Take(), (Lines{"connect failed NoEndpoint"}));
}

namespace {

/// Sum of one counter over the server's status lines.
uint64_t StatusSum(const std::string& output, const std::string& key) {
    uint64_t sum = 0;
    // The space in front and the "=" behind keep a key from matching the tail of a longer one,
    // such as "refused" in "sender_refused". For " redirected=4" the number starts 12 characters
    // on: ten for the key and two for those marks. Tests that expect an exact sum need an event to
    // be counted in one status line only.
    for (size_t at = output.find(" " + key + "="); at != std::string::npos; at = output.find(" " + key + "=", at + 1))
        sum += std::stoull(output.substr(at + key.size() + 2));
    return sum;
}

}  // namespace

TEST_F(EnetTest, PeersOfOneCodeMeetAcrossWorkersWhicheverPortTheyEnterBy) {
    // Three workers take three consecutive ports, starting at the one passed to the server.
    const int port = FreeUdpPorts(3);
    ASSERT_NE(port, 0);
    ServerProcess server;
    ASSERT_TRUE(server.Start(port, R"({"net": {"applications": {"first": "app-it"}}})", 3)) << server.output();

    // Eight games with one code, each entering through one of the three workers' ports: the
    // ones whose room lives elsewhere are redirected there without seeing a disconnect.
    std::vector<Device*> same;
    for (int i = 0; i < 8; ++i) {
        // The entry ports go 0, 1, 2, 0, 1, 2, 0, 1. Waiting for each game to be in before adding
        // the next lets the first room fill before the second opens.
        Device& d = Add("P" + std::to_string(i), ClientConfig(port + i % 3, false));
        Connect(d);
        ASSERT_TRUE(StepUntil([&] { return InRoom(d); })) << "P" << i;
        same.push_back(&d);
    }
    // A game's own join comes before news of later ones, so the full count of four needs a wait of
    // its own.
    ASSERT_TRUE(StepUntil([&] {
        return std::all_of(same.begin(), same.end(), [](Device* d) { return d->net->RoomPlayerCount() == 4; });
    }));
    // Eight players in rooms of four make two rooms, and so two hosts.
    EXPECT_EQ(std::count_if(same.begin(), same.end(), [](Device* d) { return d->net->IsHost(); }), 2);
    for (Device* d : same) {
        // A redirect changes the connection underneath; the game must see neither a disconnect nor
        // a second "joined".
        EXPECT_FALSE(Contains(d->journal->lines, "disconnected DisconnectByServer"));
        EXPECT_EQ(std::count(d->journal->lines.begin(), d->journal->lines.end(), "joined"), 1);
    }
    // Another code, entering where the first rooms are, is alone in a room of its own.
    Device& other = Add("Q", ClientConfig(port, false));
    // The version string is what differs here; the application is the same.
    Connect(other, "app-it", "1.1other");
    ASSERT_TRUE(StepUntil([&] { return InRoom(other); }));
    EXPECT_EQ(other.net->RoomPlayerCount(), 1);
    EXPECT_TRUE(other.net->IsHost());

    // A room spans workers only by its peers' redirects: calls still reach everyone.
    Device& host = **std::find_if(same.begin(), same.end(), [](Device* d) { return d->net->IsHost(); });
    GameObject* body = host.net->NetSpawn("Body", {0, 0, 0}, Quat::identity());
    const uint32_t id = body->GetComponent<NetView>()->viewId();
    std::vector<Device*> mates;  // the host's room: those whose first actor is the host
    for (Device* d : same)
        if (d != &host && d->net->NickNameOf(1) == host.net->NickNameOf(1)) mates.push_back(d);
    // Nicknames are unique in this test, so the name of actor 1 tells the two rooms apart. Four
    // players less the host leave three.
    ASSERT_EQ(mates.size(), 3u);
    ASSERT_TRUE(StepUntil([&] { return std::all_of(mates.begin(), mates.end(), [&](Device* d) { return d->View(id); }); }));
    for (Device* d : mates) d->Take();
    host.net->SendRpc(*body->GetComponent<NetView>(), "Note", RpcTarget::ToOthers, {std::string("hi")});
    ASSERT_TRUE(StepUntil([&] {
        return std::all_of(mates.begin(), mates.end(), [](Device* d) { return !d->journal->lines.empty(); });
    }));
    // The sender's number is read from the host instead of being written out, so the check does
    // not depend on who entered first.
    for (Device* d : mates) EXPECT_EQ(d->Take(), (Lines{"Note hi from " + std::to_string(host.net->LocalActor())}));

    EXPECT_EQ(server.Stop(), 0) << server.output();
    // Rooms fill in order, so P0 to P3 enter by ports 0, 1, 2, 0 and P4 to P7 by 1, 2, 0, 1. At
    // most two of each four can enter where their room lives, which leaves at least two redirects
    // per room and four in total.
    EXPECT_GE(StatusSum(server.output(), "redirected"), 4u) << server.output();
    EXPECT_EQ(StatusSum(server.output(), "tickets_refused"), 0u) << server.output();
}

TEST_F(EnetTest, AWorkersRoomPlaysOnWhileAnotherWorkerIsFlooded) {
    const int port = FreeUdpPorts(2);
    ASSERT_NE(port, 0);
    ServerProcess server;
    ASSERT_TRUE(server.Start(port, R"({"net": {"applications": {"first": "app-it"}}})", 2)) << server.output();
    Device& a = Add("A", ClientConfig(port, false));
    Device& b = Add("B", ClientConfig(port, false));
    Connect(a);
    ASSERT_TRUE(StepUntil([&] { return InRoom(a); }));
    Connect(b);
    ASSERT_TRUE(StepUntil([&] { return InRoom(b) && a.net->RoomPlayerCount() == 2; }));
    GameObject* body = a.net->NetSpawn("Body", {0, 0, 0}, Quat::identity());
    const uint32_t id = body->GetComponent<NetView>()->viewId();
    ASSERT_TRUE(StepUntil([&] { return b.View(id) != nullptr; }));
    // From here on B's journal holds notes alone, so its length can be compared with the number
    // sent.
    b.Take();

    // Forty hostile connections on the other worker, sending junk as fast as they can.
    ENetHost* flood = enet_host_create(nullptr, 40, kNetChannelCount, 0, 0);
    ASSERT_NE(flood, nullptr);
    // ENet drops packets whose checksum does not match, so both ends must use the same function or
    // the flood would not get past the transport.
    flood->checksum = enet_crc32;
    ENetAddress addr{};
    enet_address_set_host_ip(&addr, "127.0.0.1");
    addr.port = static_cast<enet_uint16>(port + 1);
    // The flood carries the right magic: connections with a wrong one are turned away before their
    // junk could load the worker.
    for (int i = 0; i < 40; ++i) enet_host_connect(flood, &addr, kNetChannelCount, netlimits::kProtocolMagic);
    const std::vector<uint8_t> junk(600, 0xEE);
    int notes = 0;
    const auto until = Clock::now() + std::chrono::seconds(2);
    while (Clock::now() < until) {
        ENetEvent ev;
        // A timeout of 0 takes just what is waiting, so the flood does not stall the games. A
        // received packet belongs to the receiver and must be destroyed.
        while (enet_host_service(flood, &ev, 0) > 0)
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
        // Connected peers send one unreliable packet per pass and dropped ones connect again;
        // peers in between are left to finish their handshake.
        for (size_t i = 0; i < flood->peerCount; ++i) {
            ENetPeer& peer = flood->peers[i];
            if (peer.state == ENET_PEER_STATE_CONNECTED)
                enet_peer_send(&peer, 1, enet_packet_create(junk.data(), junk.size(), 0));
            else if (peer.state == ENET_PEER_STATE_DISCONNECTED)  // dropped for its junk: again
                enet_host_connect(flood, &addr, kNetChannelCount, netlimits::kProtocolMagic);
        }
        // Sends the queued junk now instead of at the next service call.
        enet_host_flush(flood);
        body->GetComponent<NetView>()->SendRpc("Note", RpcTarget::ToOthers, {std::string("n")});
        ++notes;
        // The room's games run in the same loop as the flood, so their traffic and the junk reach
        // the server over the same two seconds.
        for (auto& d : devices) d->rt->Frame(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Every call of the room on the first worker arrived, in order, none lost.
    ASSERT_TRUE(StepUntil([&] { return static_cast<int>(b.journal->lines.size()) >= notes; }));
    // Parentheses make this `notes` copies of one line. The exact comparison rules out duplicates
    // as well as losses.
    EXPECT_EQ(b.Take(), Lines(static_cast<size_t>(notes), "Note n from 1"));
    EXPECT_TRUE(a.net->InRoom() && b.net->InRoom());
    enet_host_destroy(flood);
    EXPECT_EQ(server.Stop(), 0) << server.output();
    // Without this count the test could pass with a flood that never arrived.
    EXPECT_GT(StatusSum(server.output(), "malformed"), 0u) << "the flood reached the other worker";
}

namespace {

/// A raw ENet connection, for what a game client would never send.
struct RawPeer {
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    explicit RawPeer(int port, uint32_t magic) {
        host = enet_host_create(nullptr, 1, kNetChannelCount, 0, 0);
        // Must match the server's checksum, or not even the handshake gets through.
        host->checksum = enet_crc32;
        // ENet refuses to send a packet above its own host's limit. One MiB lets the 200 KiB
        // packet of the test below leave this side, so that the server is the one to judge it.
        host->maximumPacketSize = 1 << 20;
        ENetAddress addr{};
        enet_address_set_host_ip(&addr, "127.0.0.1");
        addr.port = static_cast<enet_uint16>(port);
        // This just starts the handshake; it completes while Await() services the host.
        peer = enet_host_connect(host, &addr, kNetChannelCount, magic);
    }
    ~RawPeer() { enet_host_destroy(host); }
    /// Services for up to `seconds`; the first event of `type` (its packet's message in `out`).
    bool Await(ENetEventType type, double seconds, proto::Message* out = nullptr) {
        // Events of other types that arrive first are dropped, so waits must follow the order in
        // which things happen.
        const auto until = Clock::now() + std::chrono::duration<double>(seconds);
        ENetEvent ev;
        while (Clock::now() < until) {
            // Waits at most 5 ms at a time, so the deadline is checked often even when nothing
            // comes.
            while (enet_host_service(host, &ev, 5) > 0) {
                const bool hit = ev.type == type;
                if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                    // Decoding has to come before the destroy below, which frees the bytes.
                    if (hit && out) proto::Decode(std::span<const uint8_t>(ev.packet->data, ev.packet->dataLength), *out);
                    enet_packet_destroy(ev.packet);
                }
                if (hit) return true;
            }
        }
        return false;
    }
    // The flush sends what ENet's window allows. Acknowledgements, repeats and the rest of a long
    // packet need a later Await().
    void SendReliable(const std::vector<uint8_t>& bytes) {
        enet_peer_send(peer, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(host);
    }
};

}  // namespace

// What is refused below the room logic is counted by cause, and a peer's oversized packet
// costs it only that packet: its reliable channel goes on.
TEST_F(EnetTest, OversizedPacketsAndForeignConnectsAreCountedAndDropped) {
    const int port = FreeUdpPort();
    ServerProcess server;
    ASSERT_TRUE(server.Start(port, R"({"net": {"applications": {"first": "app-it"}}})")) << server.output();

    // ENet repeats an unanswered connect, so one stranger may be counted several times; the check
    // at the end asks for at least one.
    RawPeer stranger(port, 0xDEADBEEF);
    EXPECT_FALSE(stranger.Await(ENET_EVENT_TYPE_CONNECT, 1.0)) << "a foreign connect gets no peer";

    RawPeer peer(port, netlimits::kProtocolMagic);
    ASSERT_TRUE(peer.Await(ENET_EVENT_TYPE_CONNECT, 5.0));
    // Sent ahead of the Hello on the same reliable channel. The channel keeps order, so an answer
    // to the Hello shows that the server got past this packet.
    peer.SendReliable(std::vector<uint8_t>(4000, 0x11));
    std::vector<uint8_t> hello;
    ASSERT_TRUE(proto::Encode(proto::Hello{proto::kProtocolVersion, "app-it", "eu", "1.1x", "raw"}, hello));
    peer.SendReliable(hello);
    proto::Message reply;
    ASSERT_TRUE(peer.Await(ENET_EVENT_TYPE_RECEIVE, 5.0, &reply)) << "the Hello after the oversized packet is answered";
    EXPECT_TRUE(std::holds_alternative<proto::Welcome>(reply));

    // Past anything ENet will assemble: the channel could never go on, so the peer goes.
    peer.SendReliable(std::vector<uint8_t>(200 * 1024, 0x22));
    EXPECT_TRUE(peer.Await(ENET_EVENT_TYPE_DISCONNECT, 5.0));

    EXPECT_EQ(server.Stop(), 0) << server.output();
    EXPECT_GE(StatusSum(server.output(), "wrong_magic"), 1u) << server.output();  // one per attempt
    // The 4000-byte packet and the 200 KiB one.
    EXPECT_EQ(StatusSum(server.output(), "oversized"), 2u) << server.output();
}

// strikecell-server with the shipped configuration knows the game's sender rules without
// linking the game: a guest's "MissionFailedRPC" is refused and counted, its other calls go.
TEST_F(EnetTest, TheShippedConfigurationRefusesCallsFromPeersWhoMayNotSendThem) {
    std::ifstream file(std::string(SC_SOURCE_DIR) + "/config/net.json");
    const std::string shipped((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    sc::Config config;
    Log parse;
    ASSERT_TRUE(config.LoadText(shipped, parse));
    // Taken from the same file the server gets, so the clients ask for an application it accepts
    // whatever the file says.
    const std::string app = config.GetString("net.applications.first");
    const int port = FreeUdpPort();
    ServerProcess server;
    ASSERT_TRUE(server.Start(port, shipped)) << server.output();

    Device& a = Add("A", ClientConfig(port, false));
    Device& b = Add("B", ClientConfig(port, false));
    Connect(a, app);
    // A enters first and is the host, which makes B the guest whose call is refused.
    ASSERT_TRUE(StepUntil([&] { return InRoom(a); }));
    Connect(b, app);
    ASSERT_TRUE(StepUntil([&] { return InRoom(b) && a.net->RoomPlayerCount() == 2; }));
    GameObject* body = a.net->NetSpawn("Body", {0, 0, 0}, Quat::identity());
    const uint32_t id = body->GetComponent<NetView>()->viewId();
    ASSERT_TRUE(StepUntil([&] { return b.View(id) != nullptr; }));
    a.Take();
    // The refused call goes out before the allowed one. Once "Note after" has arrived, a relayed
    // "MissionFailedRPC" would have shown up ahead of it, so a single look at the journal settles
    // both.
    b.View(id)->SendRpc("MissionFailedRPC", RpcTarget::ToOthers, {});
    b.View(id)->SendRpc("Note", RpcTarget::ToOthers, {std::string("after")});
    ASSERT_TRUE(StepUntil([&] { return !a.journal->lines.empty(); }));
    EXPECT_EQ(a.Take(), (Lines{"Note after from 2"}));

    EXPECT_EQ(server.Stop(), 0) << server.output();
    EXPECT_EQ(StatusSum(server.output(), "sender_refused"), 1u) << server.output();
}
