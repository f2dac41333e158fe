// The web client's WebSocket wire, on the desktop: the frames a browser sends and takes,
// what a close code means to the game, and where a page finds the room service.
#include <gtest/gtest.h>

#include "client/web/WebSocketWire.h"

namespace strikecell::ws {
namespace {

using sc::NetCause;
using sc::NetChannel;

TEST(WebSocketWire, AFrameIsTheChannelThenThePacketAndDecodesBackToBoth) {
    // The packet holds both 0 and 255, so a codec that stopped at a zero byte or mishandled the
    // highest value would fail.
    const std::vector<uint8_t> packet = {7, 0, 255, 42};
    for (NetChannel c : {NetChannel::Reliable, NetChannel::Sync}) {
        const std::vector<uint8_t> frame = EncodeFrame(c, packet);
        ASSERT_EQ(frame.size(), packet.size() + 1);
        EXPECT_EQ(frame[0], static_cast<uint8_t>(c));
        std::string why;
        const std::optional<Frame> back = DecodeFrame(frame, false, &why);
        ASSERT_TRUE(back) << why;
        EXPECT_EQ(back->channel, c);
        EXPECT_EQ(back->packet, packet);
    }
    // A packet with no bytes is still a packet: the channel byte alone.
    const std::optional<Frame> bare = DecodeFrame(EncodeFrame(NetChannel::Sync, {}), false, nullptr);
    // The reason pointer is null here and in the limit check of the next test: a caller that does
    // not need the text may leave it out.
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->packet.empty());
}

TEST(WebSocketWire, MessagesTheServiceWouldNeverSendAreRefusedWithAReason) {
    struct Case {
        const char* name;
        std::vector<uint8_t> message;
        bool text;
        const char* says;
    };
    // One byte is the channel, so this frame carries a packet one byte over the limit and
    // `largest` one exactly at it. Both start with channel 0, which leaves size as the only
    // difference between them.
    std::vector<uint8_t> oversized(sc::netlimits::kMaxPacketBytes + 2, 0);
    std::vector<uint8_t> largest(sc::netlimits::kMaxPacketBytes + 1, 0);
    // The text case has bytes that begin with a valid channel, so it is the message type alone
    // that gets it refused.
    const Case cases[] = {
        {"text", {0, 1, 2}, true, "text"},
        {"empty", {}, false, "empty"},
        {"unknown channel", {2, 1}, false, "channel 2"},
        {"oversized", oversized, false, "over the limit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_FALSE(DecodeFrame(c.message, c.text, &why));
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
    }
    EXPECT_TRUE(DecodeFrame(largest, false, nullptr)) << "a packet at the limit is taken";
}

TEST(WebSocketWire, CloseCodesSayWhyTheLinkEnded) {
    struct Case {
        int code;
        bool opened;
        NetCause cause;
    };
    // Codes above the base carry the cause as their offset, whether or not the link had opened.
    // Offsets 0 and 99 name no cause and fall back to a timeout. Code 1006 is what a browser
    // reports when no close frame arrived, so only `opened` can tell a failed connection from a
    // broken one.
    const Case cases[] = {
        {kCauseCloseBase + static_cast<int>(NetCause::ServerFull), true, NetCause::ServerFull},
        {kCauseCloseBase + static_cast<int>(NetCause::Flooding), true, NetCause::Flooding},
        {kCauseCloseBase + static_cast<int>(NetCause::ProtocolMismatch), false, NetCause::ProtocolMismatch},
        {1006, false, NetCause::ConnectFailed},  // nobody answered
        {1006, true, NetCause::Timeout},         // the link broke
        {1000, true, NetCause::DisconnectByServer},
        {1001, true, NetCause::DisconnectByServer},
        {kCauseCloseBase, true, NetCause::Timeout},  // no cause carried
        {kCauseCloseBase + 99, true, NetCause::Timeout},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(CauseOfClose(c.code, c.opened), c.cause);
    }
}

TEST(WebSocketWire, ThePageFindsTheDoorByQueryThenConfigurationThenItsOwnAddress) {
    struct Case {
        const char* name;
        PageLocation page;
        std::string configHost;
        int wsPort;
        std::string host;
        int port;
    };
    // A page port of 0 means that the address names none, so the https page falls back to 443. In
    // the first case `%3A` must be decoded to a colon before host and port are split, and the
    // parameters around `server` are passed over. A loopback host given in the query is kept as
    // written, unlike one from the configuration.
    const Case cases[] = {
        {"query wins", {"http:", "10.0.0.5", 8080, "?a=1&server=127.0.0.1%3A27600&b"}, "game.example", 27600,
         "127.0.0.1", 27600},
        {"bracketed v6 query", {"http:", "h", 0, "?server=[::1]:9000"}, "", 0, "::1", 9000},
        {"configured host and port", {"https:", "10.0.0.5", 0, ""}, "rooms.example", 27600, "rooms.example", 27600},
        // A loopback host in the configuration means the machine that served the page.
        {"loopback is the page's host", {"http:", "192.168.1.20", 8080, ""}, "127.0.0.1", 27600, "192.168.1.20",
         27600},
        {"no door port: the page's own", {"http:", "192.168.1.20", 27600, ""}, "127.0.0.1", 0, "192.168.1.20", 27600},
        {"default https port", {"https:", "play.example", 0, ""}, "127.0.0.1", 0, "play.example", 443},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        const std::optional<Endpoint> e = ChooseEndpoint(c.page, c.configHost, c.wsPort, &why);
        ASSERT_TRUE(e) << why;
        EXPECT_EQ(e->host, c.host);
        EXPECT_EQ(e->port, c.port);
    }
    // The configuration passed below is usable, so these cases also show that a malformed `server`
    // value is an error and not a reason to fall back. They cover a missing host, a missing port,
    // ports just outside 1 to 65535 and trailing characters.
    for (const char* bad : {"?server=", "?server=host", "?server=host:0", "?server=host:65536", "?server=:80",
                            "?server=host:80x"}) {
        SCOPED_TRACE(bad);
        std::string why;
        EXPECT_FALSE(ChooseEndpoint({"http:", "h", 0, bad}, "127.0.0.1", 27600, &why));
        EXPECT_NE(why.find("host:port"), std::string::npos) << why;
    }
}

// Browsers block plain `ws` connections from an https page, so the scheme has to follow the page's
// own. An IPv6 host goes in brackets, since its colons would otherwise run into the one before the
// port.
TEST(WebSocketWire, ASecurePageOpensOnlyWss) {
    EXPECT_EQ(UrlOf({"http:", "h", 0, ""}, "10.0.0.5", 27600), "ws://10.0.0.5:27600/");
    EXPECT_EQ(UrlOf({"https:", "h", 0, ""}, "rooms.example", 443), "wss://rooms.example:443/");
    EXPECT_EQ(UrlOf({"http:", "h", 0, ""}, "::1", 9000), "ws://[::1]:9000/");
}

}  // namespace
}  // namespace strikecell::ws
