// The WebSocket door with real sockets on loopback: an EnetServer and its WsServer in this
// process, peers on the game's ENet transport and on the native WebSocket transport.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "platform/core/Log.h"
#include "platform/net/EnetServer.h"
#include "platform/net/EnetTransport.h"
#include "platform/net/Protocol.h"
#include "platform/net/RoomDirectory.h"
#include "platform/net/WsServer.h"
#include "platform/net/WsTransport.h"

using namespace sc;
using namespace sc::proto;

namespace {

// Greet sends this id in its Hello and both nodes list it in applicationIds, so client and server
// agree on the application by sharing one constant.
constexpr const char* kApp = "app-ws";

// Binding to port 0 lets the system pick an unused port, which getsockname then reads back.
// Closing the socket gives the port up again, so the number is a pick and not a reservation.
// `type` has to match the later server, because TCP and UDP ports are separate: SOCK_DGRAM for
// ENet, SOCK_STREAM for the door.
int FreePort(int type) {
    int fd = socket(AF_INET, type, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

/// A peer speaking the protocol by hand over either transport, keeping what it received.
struct Peer {
    std::unique_ptr<ClientTransport> net;
    // Grows in order of arrival and is emptied only by a test that reuses the peer, so a message
    // from an earlier connection still counts for Last.
    std::vector<Message> got;
    // Both flags are latched: Poll sets them and never clears them. A test that connects the same
    // peer again has to reset `connected` itself.
    bool connected = false, disconnected = false;
    NetCause cause = NetCause::None;

    // State messages go on the Sync channel and the rest on Reliable, chosen by the message's own
    // type. A message that cannot be encoded fails the test and returns from here with nothing
    // sent, but the calling test runs on.
    void Send(const Message& m) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(Encode(m, bytes));
        net->Send(TypeOf(m) == MsgType::Sync ? NetChannel::Sync : NetChannel::Reliable, bytes);
        net->Flush();
    }
    void Poll() {
        std::vector<TransportEvent> events;
        net->Poll(0, events);
        for (auto& e : events) {
            if (e.kind == TransportEvent::Kind::Connected) connected = true;
            if (e.kind == TransportEvent::Kind::Disconnected) {
                disconnected = true;
                cause = e.cause;
            }
            Message m;
            // A packet that does not decode is dropped without a trace, so a test notices it only
            // as a message that never comes.
            if (e.kind == TransportEvent::Kind::Packet && Decode(e.data, m)) got.push_back(std::move(m));
        }
        net->Flush();
    }
    // Searches from the newest message back. The pointer leads into `got`, which may reallocate
    // when Poll adds a message, so copy the values needed before the next step.
    template <class T> const T* Last() const {
        for (auto it = got.rbegin(); it != got.rend(); ++it)
            if (auto* m = std::get_if<T>(&*it)) return m;
        return nullptr;
    }
};

class WsDoorTest : public ::testing::Test {
protected:
    void SetUp() override { log.StartCapture(); }

    // The ENet server comes first because the door is started on top of it. With `shared` the node
    // enters the fixture's directory, which a test with a second node needs. `error` carries the
    // text of a door that would not start.
    bool StartServers(WsServerSettings ws = {}, bool shared = false) {
        EnetServerSettings s;
        s.bindAddress = "127.0.0.1";
        s.port = FreePort(SOCK_DGRAM);
        s.room.applicationIds = {kApp};
        s.directory = shared ? &directory : nullptr;
        s.nodeId = "a";
        enet = EnetServer::Start(s, log);
        if (!enet) return false;
        ws.bindAddress = "127.0.0.1";
        if (ws.port == 0) ws.port = FreePort(SOCK_STREAM);
        // The distance from a node's ENet port to its door, which turns the ENet port held in the
        // directory into a WebSocket one. With ENet on 40000 and the door on 41500 it is 1500; it
        // is negative when the door has the lower number.
        ws.redirectPortOffset = ws.port - s.port;
        door = WsServer::Start(ws, *enet, log, &error);
        return door != nullptr;
    }

    // A second node beside the first, in one directory, its door as far from its ENet port
    // as the first's.
    bool StartSecondNode() {
        EnetServerSettings s;
        s.bindAddress = "127.0.0.1";
        s.room.applicationIds = {kApp};
        s.directory = &directory;
        s.nodeId = "b";
        // Only the UDP port is picked freely; the door's TCP port follows from it and may be taken
        // or out of range. Each failed attempt therefore starts over with a new pair, and
        // assigning `enet2` drops the server of the attempt before.
        for (int attempt = 0; attempt < 20 && !door2; ++attempt) {
            s.port = FreePort(SOCK_DGRAM);
            enet2 = EnetServer::Start(s, log, &error);
            if (!enet2) continue;
            WsServerSettings ws;
            ws.bindAddress = "127.0.0.1";
            // With the first node on 40000 and 41500, a second ENet port of 42000 puts this door
            // on 43500. One offset then fits both nodes: a redirect to the first node is 40000 +
            // 1500 = 41500.
            ws.port = s.port + (door->port() - enet->port());
            ws.redirectPortOffset = door->port() - enet->port();
            door2 = WsServer::Start(ws, *enet2, log, &error);
        }
        return door2 != nullptr;
    }

    // One turn for the servers and then for the peers, all on the test's own thread. Waiting in a
    // test therefore means stepping; a plain sleep would move nothing forward.
    void Step() {
        door->Service(1);
        enet->Service(0);
        enet->Flush();
        if (door2) {
            door2->Service(0);
            enet2->Service(0);
            enet2->Flush();
        }
        for (auto* p : peers) p->Poll();
    }
    // Steps at least once before it asks `done`, and returns as soon as that holds, so the limit
    // costs time only when something fails. The steady clock keeps a change of the system time
    // from cutting the wait short.
    bool RunUntil(const std::function<bool()>& done, double seconds = 5) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            Step();
            if (done()) return true;
        }
        return false;
    }

    Peer& AddWs(WsTransportSettings settings = {}, int port = 0) {
        // The peer lives on the heap, so the reference returned and the pointer in `peers` stay
        // valid when `owned` grows.
        auto& p = owned.emplace_back(std::make_unique<Peer>());
        p->net = CreateWsTransport(log, std::move(settings));
        // Port 0 stands for the first node's door. Connect only begins the connection here; the
        // outcome shows up later in `connected` or `disconnected`, once steps have run.
        EXPECT_TRUE(p->net->Connect("127.0.0.1", port ? port : door->port()));
        peers.push_back(p.get());
        return *p;
    }
    Peer& AddEnet() {
        auto& p = owned.emplace_back(std::make_unique<Peer>());
        p->net = CreateEnetTransport(log);
        // Goes straight to the ENet port and so never touches the door, which is why the door's
        // connection count leaves this peer out.
        EXPECT_TRUE(p->net->Connect("127.0.0.1", enet->port()));
        peers.push_back(p.get());
        return *p;
    }
    // Connected and welcomed into the partition of `code`.
    bool Greet(Peer& p, const std::string& code) {
        // Waiting for either flag lets a refused peer fail at once instead of using up the whole
        // time limit.
        if (!RunUntil([&] { return p.connected || p.disconnected; }) || !p.connected) return false;
        // The code is appended to the version text, so "12345" is sent as "1.112345". Two peers
        // have to greet with the same code to find each other's rooms.
        p.Send(Hello{netlimits::kProtocolVersion, kApp, "eu", "1.1" + code, "nick"});
        return RunUntil([&] { return p.Last<Welcome>() != nullptr; });
    }

    // Members are destroyed from the bottom up, so the log, which servers and transports are given
    // at their start, goes last.
    Log log;
    std::string error;
    LocalRoomDirectory directory;  // outlives the servers that name it
    // Each door is declared after the ENet server it was started on and is therefore destroyed
    // before it. Keep this order when adding members.
    std::unique_ptr<EnetServer> enet;
    std::unique_ptr<WsServer> door;
    std::unique_ptr<EnetServer> enet2;
    std::unique_ptr<WsServer> door2;
    std::vector<std::unique_ptr<Peer>> owned;
    std::vector<Peer*> peers;
};

TEST_F(WsDoorTest, AWebSocketPeerAndAnEnetPeerMeetByCodeAndRelayStateBothWays) {
    ASSERT_TRUE(StartServers()) << error;
    Peer& ws = AddWs();
    Peer& udp = AddEnet();
    ASSERT_TRUE(Greet(ws, "12345"));
    ASSERT_TRUE(Greet(udp, "12345"));
    ws.Send(CreateRoom{4});
    ASSERT_TRUE(RunUntil([&] { return ws.Last<Joined>() != nullptr; }));
    udp.Send(JoinRandom{});
    // Waits for both sides: the joiner has its seat and the creator has heard of it. Only then do
    // both actor numbers exist and can state be sent.
    ASSERT_TRUE(RunUntil([&] { return udp.Last<Joined>() != nullptr && ws.Last<ActorJoined>() != nullptr; }));
    EXPECT_EQ(udp.Last<Joined>()->roomId, ws.Last<Joined>()->roomId);

    const int wsActor = ws.Last<Joined>()->actor, udpActor = udp.Last<Joined>()->actor;
    // Builds a view id from the owner's actor number in the high bits and 1 in the low ones, so
    // the two peers' objects cannot share an id.
    auto viewOf = [](int actor) { return (uint32_t(actor) << netlimits::kActorViewShift) + 1; };
    for (auto [p, actor] : {std::pair{&ws, wsActor}, std::pair{&udp, udpActor}}) {
        Spawn s;
        s.viewId = viewOf(actor);
        s.path = "Body";
        p->Send(s);
        Sync sync;
        // The first payload byte is the sender's actor number, which `heard` compares, so a
        // relayed state with the right header but the wrong contents would be noticed.
        sync.entries.push_back({viewOf(actor), 1, {uint8_t(actor), 2, 3}});
        p->Send(sync);
    }
    // Sender, view id and payload must all name the other peer. Since Last looks at the newest
    // Sync only, this asks what the peer heard most recently.
    auto heard = [&](Peer& p, int from) {
        const Sync* s = p.Last<Sync>();
        return s && s->actor == from && s->entries.at(0).viewId == viewOf(from) && s->entries[0].payload.at(0) == from;
    };
    EXPECT_TRUE(RunUntil([&] { return heard(ws, udpActor) && heard(udp, wsActor); }));
    // The room counts peers of both transports, the door only its own: two against one.
    EXPECT_EQ(enet->room().peerCount(), 2u);
    EXPECT_EQ(door->connections(), 1u);

    // The WebSocket peer's leaving is the room's news as an ENet peer's would be.
    ws.net->Disconnect();
    EXPECT_TRUE(RunUntil([&] { return udp.Last<ActorLeft>() != nullptr; }));
    EXPECT_EQ(udp.Last<ActorLeft>()->actor, wsActor);
    EXPECT_EQ(door->connections(), 0u);
}

TEST_F(WsDoorTest, BadFramesAreRefusedAndCountedByCause) {
    ASSERT_TRUE(StartServers()) << error;
    Peer& p = AddWs();
    ASSERT_TRUE(Greet(p, "11111"));
    std::vector<uint8_t> hello;
    ASSERT_TRUE(Encode(Hello{netlimits::kProtocolVersion, kApp, "eu", "1.1", "x"}, hello));
    // The first byte of a frame is the channel, so a frame of kMaxPacketBytes + 1 still carries a
    // packet of the largest size. One byte more makes the packet too long, and the zero in front
    // is a known channel, which leaves the size as the only thing wrong.
    std::vector<uint8_t> oversized(netlimits::kMaxPacketBytes + 2, 0);
    // SendFrame puts bytes on the wire as given, where Peer::Send could only make well-formed
    // frames. The cast holds because AddWs creates this peer's transport with CreateWsTransport.
    auto* raw = static_cast<WsTransport*>(p.net.get());
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool binary;
        wsframe::FrameError cause;
    } cases[] = {
        {"text", {0, 1}, false, wsframe::FrameError::Text},
        {"empty", {}, true, wsframe::FrameError::Empty},
        {"unknown channel", {7, 1}, true, wsframe::FrameError::UnknownChannel},
        {"over the packet limit", oversized, true, wsframe::FrameError::Oversized},
    };
    for (auto& c : cases) {
        raw->SendFrame(c.bytes, c.binary);
        // Each cause occurs once in the table, so a count of exactly 1 also shows that the other
        // cases were not booked under it.
        EXPECT_TRUE(RunUntil([&] { return door->stats().framesOf(c.cause) == 1; })) << c.name;
    }
    // Of the four refusals the room's own numbers show just the oversized one; its malformed count
    // is still zero at the end.
    EXPECT_EQ(enet->room().stats().oversized, 1u);
    EXPECT_TRUE(log.Contains("frame refused: text", LogLevel::Warning));
    // The peer goes on: a good packet after them is served.
    p.Send(CreateRoom{2});
    EXPECT_TRUE(RunUntil([&] { return p.Last<Joined>() != nullptr; }));
    EXPECT_FALSE(p.disconnected);
    EXPECT_EQ(enet->room().stats().malformed, 0u);
}

TEST_F(WsDoorTest, APeerThatKeepsSendingBadFramesOrHugeOnesIsDropped) {
    ASSERT_TRUE(StartServers()) << error;
    Peer& chatty = AddWs();
    Peer& huge = AddWs();
    ASSERT_TRUE(Greet(chatty, "11111"));
    ASSERT_TRUE(Greet(huge, "11111"));
    // The loop includes its upper bound and so sends maxMalformed + 1 frames, one more than the
    // room puts up with. Each is a lone byte naming an unknown channel.
    for (int i = 0; i <= enet->room().settings().maxMalformed; ++i)
        static_cast<WsTransport*>(chatty.net.get())->SendFrame(std::vector<uint8_t>{9}, true);
    // A single frame of 102400 bytes is enough for a drop, whereas a frame one byte over the
    // packet limit is merely refused and its peer stays.
    static_cast<WsTransport*>(huge.net.get())->SendFrame(std::vector<uint8_t>(100 * 1024, 0), true);
    EXPECT_TRUE(RunUntil([&] { return chatty.disconnected && huge.disconnected; }));
    EXPECT_EQ(chatty.cause, NetCause::MalformedTraffic);
    EXPECT_EQ(huge.cause, NetCause::MalformedTraffic);
    EXPECT_EQ(enet->room().peerCount(), 0u);
}

TEST_F(WsDoorTest, OnlyAllowedOriginsAndNonBrowsersGetIn) {
    WsServerSettings s;
    s.origins = {"https://play.example.org"};
    ASSERT_TRUE(StartServers(s)) << error;
    struct Case {
        const char* origin;
        bool admitted;
    } cases[] = {{"https://play.example.org", true}, {"https://elsewhere.example.org", false}, {"", true}};
    for (auto& c : cases) {
        WsTransportSettings t;
        t.origin = c.origin;
        Peer& p = AddWs(t);
        // Waits for either outcome, since a refusal is an expected result here and should not run
        // into the time limit.
        ASSERT_TRUE(RunUntil([&] { return p.connected || p.disconnected; })) << c.origin;
        EXPECT_EQ(p.connected, c.admitted) << c.origin;
        if (!c.admitted) {
            // The refusal is an HTTP 403 answer to the upgrade request, so the connection never
            // becomes a WebSocket.
            EXPECT_EQ(static_cast<WsTransport*>(p.net.get())->refusedStatus(), 403) << c.origin;
        }
    }
    EXPECT_EQ(door->stats().badOrigin, 1u);
    EXPECT_TRUE(log.Contains("Origin 'https://elsewhere.example.org' is not allowed", LogLevel::Warning));
}

TEST_F(WsDoorTest, ARedirectForAWebSocketPeerNamesTheOtherNodesWebSocketDoor) {
    ASSERT_TRUE(StartServers({}, true)) << error;
    ASSERT_TRUE(StartSecondNode()) << error;
    Peer& first = AddWs();
    ASSERT_TRUE(Greet(first, "22222"));
    // Opens the room on the first node, so the shared directory has something to offer a peer that
    // greets the other node with the same code.
    first.Send(CreateRoom{4});
    ASSERT_TRUE(RunUntil([&] { return first.Last<Joined>() != nullptr; }));

    Peer& second = AddWs({}, door2->port());
    ASSERT_TRUE(Greet(second, "22222"));
    second.Send(JoinRandom{});
    // The second node has no such room itself, so its answer to JoinRandom is a Redirect and not a
    // Joined.
    ASSERT_TRUE(RunUntil([&] { return second.Last<proto::Redirect>() != nullptr; }));
    // A copy, because `got` is cleared below while the port and token are still needed.
    const proto::Redirect r = *second.Last<proto::Redirect>();
    EXPECT_EQ(static_cast<int>(r.port), door->port());  // not the ENet port the directory holds

    second.net->Disconnect();
    // Without this reset Greet would take the old connection for the new one and send its Hello
    // too early.
    second.connected = false;
    ASSERT_TRUE(second.net->Connect("127.0.0.1", static_cast<int>(r.port)));
    // The Welcome from the other node has to go as well, or Greet would be satisfied by it before
    // this node has answered.
    second.got.clear();
    ASSERT_TRUE(Greet(second, "22222"));
    // The token from the redirect is what leads this peer to the seat in the room; it sends no
    // JoinRandom to this node.
    second.Send(ClaimSeat{r.token});
    ASSERT_TRUE(RunUntil([&] { return second.Last<Joined>() != nullptr; }));
    EXPECT_EQ(second.Last<Joined>()->roomId, first.Last<Joined>()->roomId);
}

// A test folder that is removed with the test.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        // Process id and test name keep test runs side by side out of each other's folders. A
        // leftover with the same name is cleared before the folder is made.
        path = std::filesystem::temp_directory_path() /
               ("sc-ws-" + std::to_string(getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    // Runs at the end of the test body, while the fixture's servers still exist; they are
    // destroyed only afterwards.
    ~TempDir() { std::filesystem::remove_all(path); }
};

// A self-signed certificate for localhost and 127.0.0.1, made with the openssl program.
bool MakeCertificate(const std::filesystem::path& dir, const std::string& name) {
    const std::string cmd = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
                            "-subj /CN=localhost -addext subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout " +
                            (dir / (name + ".key")).string() + " -out " + (dir / (name + ".pem")).string() +
                            " >/dev/null 2>&1";
    // The shell also reports failure when there is no openssl program, which lets callers skip the
    // test rather than fail it.
    return std::system(cmd.c_str()) == 0;
}

TEST_F(WsDoorTest, WssCarriesTheProtocolWithTheConfiguredCertificate) {
#if defined(__SANITIZE_ADDRESS__)
    // libwebsockets 4.1 leaves its server TLS context behind once a TLS session has run on
    // it (freed by the process's end, once per door): not this code's to mend.
    __lsan::ScopedDisabler tlsContextOutlivesTheDoor;
#endif
    TempDir dir;
    if (!MakeCertificate(dir.path, "door")) GTEST_SKIP() << "no openssl program to make a certificate with";
    WsServerSettings s;
    s.certificateFile = (dir.path / "door.pem").string();
    s.privateKeyFile = (dir.path / "door.key").string();
    ASSERT_TRUE(StartServers(s)) << error;
    EXPECT_TRUE(door->tls());
    WsTransportSettings t;
    t.tls = true;
    // A self-signed certificate is its own issuer, so the client can verify the server with the
    // very file the server presents.
    t.caFile = s.certificateFile;
    Peer& secure = AddWs(t);
    EXPECT_TRUE(Greet(secure, "33333"));
    Peer& plain = AddWs();  // a plain handshake on a TLS port is no handshake
    EXPECT_TRUE(RunUntil([&] { return plain.connected || plain.disconnected; }));
    EXPECT_FALSE(plain.connected);
}

TEST_F(WsDoorTest, ACertificateOrKeyThatCannotServeIsAClearStartupError) {
    TempDir dir;
    // Two separate pairs, so that a perfectly readable key can be offered with the certificate it
    // does not belong to.
    if (!MakeCertificate(dir.path, "a") || !MakeCertificate(dir.path, "b"))
        GTEST_SKIP() << "no openssl program to make a certificate with";
    std::ofstream(dir.path / "junk.pem") << "not a certificate\n";
    const std::string a = (dir.path / "a.pem").string(), aKey = (dir.path / "a.key").string(),
                      bKey = (dir.path / "b.key").string(), junk = (dir.path / "junk.pem").string(),
                      missing = (dir.path / "missing.pem").string();
    struct Case {
        std::string cert, key, says;
    } cases[] = {
        {missing, aKey, "certificate '" + missing + "' cannot be read"},
        {junk, aKey, "certificate '" + junk + "' cannot be read"},
        {a, junk, "private key '" + junk + "' cannot be read"},
        {a, bKey, "does not belong to certificate"},
        {a, "", "both a certificate and a private key"},
    };
    for (auto& c : cases) {
        WsServerSettings s;
        s.certificateFile = c.cert;
        s.privateKeyFile = c.key;
        // The door goes before the ENet server it was started on, and both go before the next case
        // starts new ones.
        door.reset();
        enet.reset();
        EXPECT_FALSE(StartServers(s)) << c.says;
        // `error` is shared by the cases, but each expects a different text, so a message left
        // over from the case before cannot pass for the new one.
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

// One GET on a fresh connection: the status code and the response's head.
std::pair<int, std::string> Get(const std::function<void()>& step, int port, const std::string& path) {
    // This client is a bare socket in the same thread as the server. The connect can finish before
    // the door has run, because the system completes TCP handshakes for a listening socket by
    // itself.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return {0, ""};
    }
    // The path goes out exactly as written, so "/../" reaches the server where a browser would
    // have resolved it first. Connection: close asks the server to end the stream, which is how
    // the loop below learns that the response is complete.
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    send(fd, request.data(), request.size(), 0);
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        // The door answers only while it is stepped, so reading takes turns with it. MSG_DONTWAIT
        // gives -1 when nothing has come yet, and the loop simply goes round again.
        step();
        char buf[4096];
        const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0) break;
        if (n > 0) got.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    if (got.rfind("HTTP/1.1 ", 0) != 0) return {0, got};
    // Skips the nine characters of "HTTP/1.1 " and reads up to the next space: "HTTP/1.1 404 Not
    // Found" gives 404. A reply without that start, or none at all, has status 0.
    return {std::atoi(got.c_str() + 9), got};
}

TEST_F(WsDoorTest, TheWebPagesFilesAreServedAndNothingOutsideTheirFolder) {
    TempDir dir;
    // The root is one level below the test folder, so secret.html lies outside what is served and
    // is still removed with the rest.
    const auto root = dir.path / "web";
    std::filesystem::create_directories(root / "assets");
    std::ofstream(root / "index.html") << "<html>page</html>";
    std::ofstream(root / "game.wasm") << "wasm";
    std::ofstream(root / "assets" / "look.css") << "body{}";
    std::ofstream(root / "notes.txt") << "not served";
    std::ofstream(dir.path / "secret.html") << "outside";
    std::filesystem::create_symlink(dir.path / "secret.html", root / "link.html");
    std::filesystem::create_directory_symlink(dir.path, root / "up");
    WsServerSettings s;
    s.webRoot = root.string();
    ASSERT_TRUE(StartServers(s)) << error;
    struct Case {
        const char* path;
        int status;
        const char* type;
    } cases[] = {
        {"/", 200, "text/html"},
        {"/index.html?v=2", 200, "text/html"},
        {"/game.wasm", 200, "application/wasm"},
        {"/assets/look.css", 200, "text/css"},
        {"/notes.txt", 404, nullptr},        // a type the page does not use
        {"/missing.js", 404, nullptr},
        {"/assets", 404, nullptr},           // a folder
        {"/../secret.html", 404, nullptr},
        {"/assets/../../secret.html", 404, nullptr},
        {"/link.html", 404, nullptr},        // a link out of the root
        {"/up/secret.html", 404, nullptr},   // through a linked folder
    };
    auto step = [this] { Step(); };
    for (auto& c : cases) {
        auto [status, text] = Get(step, door->port(), c.path);
        EXPECT_EQ(status, c.status) << c.path << "\n" << text;
        if (c.type) {
            // The search is case-sensitive, so it expects the header name in lower case.
            EXPECT_NE(text.find(std::string("content-type: ") + c.type), std::string::npos) << c.path << "\n" << text;
        }
        // "outside" is the body of secret.html; looking for it catches a leak even in a response
        // whose status is right.
        EXPECT_EQ(text.find("outside"), std::string::npos) << c.path;
    }
}

}  // namespace
