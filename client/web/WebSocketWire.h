#pragma once
// What the web client's WebSocket transport decides without a browser: how a packet rides a
// binary message (its NetChannel in the first byte, then exactly an ENet packet's bytes),
// what a close code says about why the connection ended, and which address the page dials.
// Plain C++, so the native suite checks it; WebSocketTransport.cpp is the browser's side.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/net/NetTypes.h"

namespace strikecell::ws {

/// A room service's door closes a connection it drops with this plus the NetCause.
inline constexpr int kCauseCloseBase = 4000;

std::vector<uint8_t> EncodeFrame(sc::NetChannel channel, std::span<const uint8_t> packet);

struct Frame {
    sc::NetChannel channel = sc::NetChannel::Reliable;
    std::vector<uint8_t> packet;
};
/// The packet a received message carries, or nothing with `why` said: a text message, an
/// empty one, an unknown channel or a packet over the wire's limit.
std::optional<Frame> DecodeFrame(std::span<const uint8_t> message, bool isText, std::string* why);

/// Why a connection ended, from its close event. `opened`: the socket was ever open.
sc::NetCause CauseOfClose(int code, bool opened);

/// The page's own place, as the browser's location gives it.
struct PageLocation {
    std::string protocol;  ///< "http:" or "https:"
    std::string hostname;  ///< without the port
    int port = 0;          ///< 0: the protocol's default
    std::string search;    ///< the query, "?..." or ""
};

struct Endpoint {
    std::string host;
    int port = 0;
};

/// Where the page finds the room service's WebSocket door: `?server=host:port` when the
/// query has one; else the configured host with `wsPort` (a loopback host means "this
/// machine", which from a phone is the page's own host); else, with no `wsPort`, the page's
/// own host and port (the service serving the page on its door). Nothing when the query's
/// server is malformed (`why` says so).
std::optional<Endpoint> ChooseEndpoint(const PageLocation& page, const std::string& configHost, int wsPort,
                                       std::string* why);

/// The address a WebSocket opens: wss:// when the page is https (a secure page may open
/// nothing else). IPv6 hosts are bracketed.
std::string UrlOf(const PageLocation& page, const std::string& host, int port);

}  // namespace strikecell::ws
