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

#include "NetTestKit.h"

extern char** environ;

using namespace sc;
using namespace nettest;

namespace {

using Lines = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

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

std::string ClientConfig(int port, bool embedded) {
    return R"({"net": {"applications": {"first": "app-it"},
              "regions": {"eu": {"host": "127.0.0.1", "port": )" +
           std::to_string(port) + R"(}}, "embeddedServer": {"enabled": )" + (embedded ? "true" : "false") + "}}}";
}

/// strikecell-server as a child process, stopped (SIGTERM) at the end of the test.
class ServerProcess {
public:
    bool Start(int port, const std::string& configText) {
        configPath_ = std::filesystem::temp_directory_path() /
                      ("sc-net-test-" + std::to_string(getpid()) + "-" + std::to_string(port) + ".json");
        std::ofstream(configPath_) << configText;
        int fds[2];
        if (pipe(fds) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const std::string portText = std::to_string(port), config = configPath_.string();
        const char* argv[] = {SC_SERVER_PATH, "--port", portText.c_str(), "--config", config.c_str(), nullptr};
        const int rc = posix_spawn(&pid_, SC_SERVER_PATH, &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        out_ = fds[0];
        if (rc != 0) return false;
        return WaitFor("listening on", 10.0);
    }
    bool WaitFor(const std::string& text, double seconds) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        while (output_.find(text) == std::string::npos) {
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
        if (pid_ <= 0) return -1;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        char buf[512];
        ssize_t n;
        while ((n = read(out_, buf, sizeof buf)) > 0) output_.append(buf, static_cast<size_t>(n));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const std::string& output() const { return output_; }
    ~ServerProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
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
    Device& Add(const std::string& name, const std::string& config) {
        auto d = std::make_unique<Device>();
        RuntimeSettings rs;
        rs.name = name;
        d->rt = std::make_unique<Runtime>(rs);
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
        return *devices.back();
    }
    static void Connect(Device& d, std::string app = "app-it") {
        ConnectionSettings cs = DefaultConnectionSettings(d.rt->config());
        if (!app.empty()) cs.applicationId = app;
        ASSERT_TRUE(d.net->ConnectWithVersion(cs, kVersion));
    }
    /// Steps every device in real time until `done` holds (true) or `seconds` pass (false).
    bool StepUntil(const std::function<bool()>& done, double seconds = 10) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (Clock::now() > deadline) return false;
            for (auto& d : devices) d->rt->Frame(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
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
    ASSERT_TRUE(StepUntil([&] { return !a.journal->lines.empty(); }, 20));
    EXPECT_EQ(a.Take(), (Lines{"connect failed ConnectFailed"}));
    EXPECT_FALSE(a.net->IsConnected());
}

TEST_F(EnetTest, TheFirstGameOnAMachineServesTheOthers) {
    const int port = FreeUdpPort();
    Device& a = Add("A", ClientConfig(port, true));
    Device& b = Add("B", ClientConfig(port, true));
    Connect(a);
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
    a.rt->Frame(1 / 60.0f);
    EXPECT_EQ(a.Take(), (Lines{"connect failed NoEndpoint"}));
}
