/*
 * Holds the transport's rules as plain functions without state of their own. ChooseEndpoint picks
 * a host and port from the page's query, the configuration or the page's own address, and UrlOf
 * turns such a pair into the address to open. EncodeFrame and DecodeFrame are each other's inverse
 * for packets within the size limit, and CauseOfClose translates the close code at the end.
 */
#include "client/web/WebSocketWire.h"

#include <charconv>
#include <string_view>

namespace strikecell::ws {

namespace {

// Minus one marks a character that is no hex digit, which Unescape relies on to spot a broken
// escape.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A query value as the browser escapes it; a broken escape is kept as it stands.
std::string Unescape(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text. "%3A" gives 3 * 16 + 10 = 58, a colon, while "%3"
        // at the end stays as it is.
        if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i] == '+' ? ' ' : text[i];
        }
    }
    return out;
}

// The first pair with the name wins, and names are compared unescaped. A name without "=" yields
// an empty string, so nothing is returned only when the name is absent.
std::optional<std::string> QueryValue(std::string_view search, std::string_view name) {
    if (!search.empty() && search.front() == '?') search.remove_prefix(1);
    while (!search.empty()) {
        const size_t amp = search.find('&');
        const std::string_view pair = search.substr(0, amp);
        const size_t eq = pair.find('=');
        if (pair.substr(0, eq) == name) return Unescape(eq == std::string_view::npos ? "" : pair.substr(eq + 1));
        if (amp == std::string_view::npos) break;
        search.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

bool IsLoopback(const std::string& host) {
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

bool ParsePort(std::string_view text, int& port) {
    const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), port);
    // The number must fill the whole text: "80x" and an empty text fail, as do 0 and 65536. On
    // failure, port may already have been overwritten.
    return err == std::errc() && end == text.data() + text.size() && port > 0 && port <= 65535;
}

}  // namespace

std::vector<uint8_t> EncodeFrame(sc::NetChannel channel, std::span<const uint8_t> packet) {
    std::vector<uint8_t> out;
    out.reserve(packet.size() + 1);
    out.push_back(static_cast<uint8_t>(channel));
    out.insert(out.end(), packet.begin(), packet.end());
    return out;
}

std::optional<Frame> DecodeFrame(std::span<const uint8_t> message, bool isText, std::string* why) {
    auto refuse = [&](std::string text) -> std::optional<Frame> {
        if (why) *why = std::move(text);
        return std::nullopt;
    };
    if (isText) return refuse("a text message (the service speaks in binary ones)");
    if (message.empty()) return refuse("an empty message");
    // Must follow the empty check, which makes reading the first byte valid.
    if (message[0] >= sc::kNetChannelCount) return refuse("a message on unknown channel " + std::to_string(message[0]));
    if (message.size() - 1 > sc::netlimits::kMaxPacketBytes)
        return refuse("a packet of " + std::to_string(message.size() - 1) + " bytes, over the limit of " +
                      std::to_string(sc::netlimits::kMaxPacketBytes));
    return Frame{static_cast<sc::NetChannel>(message[0]), std::vector<uint8_t>(message.begin() + 1, message.end())};
}

sc::NetCause CauseOfClose(int code, bool opened) {
    // A code of 4003 gives 3, taken as that NetCause if the enum reaches so far; 1000 gives -3000
    // and falls through. This comes before the test of opened, so the service's own reason wins.
    const int cause = code - kCauseCloseBase;
    if (cause > 0 && cause <= static_cast<int>(sc::NetCause::NoEndpoint)) return static_cast<sc::NetCause>(cause);
    if (!opened) return sc::NetCause::ConnectFailed;
    // 1000 normal, 1001 going away: the service ended it; anything else the link broke.
    return code == 1000 || code == 1001 ? sc::NetCause::DisconnectByServer : sc::NetCause::Timeout;
}

std::optional<Endpoint> ChooseEndpoint(const PageLocation& page, const std::string& configHost, int wsPort,
                                       std::string* why) {
    // A server in the query overrides everything else, and a malformed one, even an empty one,
    // fails rather than falling back to the configuration.
    if (const std::optional<std::string> server = QueryValue(page.search, "server")) {
        // The last colon splits host from port, so the colons of an IPv6 host do no harm:
        // "[::1]:8080" becomes host "::1" and port 8080.
        const size_t colon = server->rfind(':');
        Endpoint e;
        if (colon != std::string::npos) e.host = server->substr(0, colon);
        if (e.host.size() >= 2 && e.host.front() == '[' && e.host.back() == ']') e.host = e.host.substr(1, e.host.size() - 2);
        if (colon == std::string::npos || e.host.empty() || e.host.size() > sc::netlimits::kMaxHostLength ||
            !ParsePort(std::string_view(*server).substr(colon + 1), e.port)) {
            if (why) *why = "the page's ?server=" + *server + " is not host:port";
            return std::nullopt;
        }
        return e;
    }
    if (wsPort > 0) return Endpoint{configHost.empty() || IsLoopback(configHost) ? page.hostname : configHost, wsPort};
    // Without a wsPort the configured host is not used at all. A page on https with no explicit
    // port gives 443.
    return Endpoint{page.hostname, page.port > 0 ? page.port : page.protocol == "https:" ? 443 : 80};
}

std::string UrlOf(const PageLocation& page, const std::string& host, int port) {
    const bool v6 = host.find(':') != std::string::npos;
    // The port is written even when it is the protocol's default.
    return std::string(page.protocol == "https:" ? "wss://" : "ws://") + (v6 ? "[" + host + "]" : host) + ":" +
           std::to_string(port) + "/";
}

}  // namespace strikecell::ws
