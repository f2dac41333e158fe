// Who may send each remote call, as the service is told it: the shipped configuration's
// net.server.rpcSenders must say what the game's handlers say, so that strikecell-server
// and the embedded server, which do not link the game, refuse what every client would.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "common/Messages.h"
#include "content/Content.h"
#include "frontend/StoredKeys.h"
#include "platform/app/Runtime.h"
#include "platform/core/Config.h"
#include "platform/net/NetHub.h"
#include "platform/net/RoomServer.h"
#include "platform/scene/Scene.h"

namespace game::content {
namespace {

const char* Name(sc::RpcSender s) {
    switch (s) {
        case sc::RpcSender::Host: return "host";
        case sc::RpcSender::Owner: return "owner";
        case sc::RpcSender::Anyone: break;
    }
    return "anyone";
}

TEST(SenderRules, TheShippedConfigurationTellsTheServiceWhatTheHandlersDeclare) {
    sc::Runtime rt;
    rt.log().SetSink(nullptr);
    ASSERT_TRUE(rt.config().LoadFile(std::string(SC_SOURCE_DIR) + "/config/net.json", rt.log()));
    sc::NetHub hub{sc::NetHubSettings::Accepting({})};
    InstallServices(rt, &hub);
    RegisterGame(rt);
    Set(rt.prefs(), keys::Offline, 1);
    rt.LoadScene(1);
    rt.Run(60);
    // Every handler the game has: the mission scene's objects and every template's.
    for (const std::string& path : rt.templates().paths()) rt.scene().Instantiate(path, {0, 200, 0});
    sc::RoomServerSettings fromHandlers;
    for (sc::Component* c : rt.scene().FindObjectsOfType<sc::Component>(true)) fromHandlers.AddSenderRules(c->type());
    ASSERT_TRUE(fromHandlers.rpcSenders.count("MissionFailedRPC")) << "the walk found the mission controller";

    sc::Log log;
    log.SetSink(nullptr);
    log.StartCapture();
    const sc::RoomServerSettings shipped = sc::RoomServerSettings::FromConfig(rt.config(), &log);
    EXPECT_FALSE(log.Contains("rpcSenders", sc::LogLevel::Warning));
    auto ruleOf = [](const sc::RoomServerSettings& s, std::string_view name) {
        auto it = s.rpcSenders.find(name);
        return it == s.rpcSenders.end() ? sc::RpcSender::Anyone : it->second;
    };
    for (const Message& m : msg::kAll)
        EXPECT_STREQ(Name(ruleOf(shipped, m.name)), Name(ruleOf(fromHandlers, m.name)))
            << "net.server.rpcSenders." << m.name << " in config/net.json";
    for (const auto& [name, rule] : shipped.rpcSenders) {
        const bool inCatalogue = std::any_of(std::begin(msg::kAll), std::end(msg::kAll),
                                             [&name = name](const Message& m) { return m.name == name; });
        EXPECT_TRUE(inCatalogue) << name << " is no message of the catalogue";
    }
}

}  // namespace
}  // namespace game::content
