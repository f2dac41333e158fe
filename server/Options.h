#pragma once
// strikecell-server's command line. Parsing never exits the process: main decides what to
// do with the outcome, so that every refusal can be tested without starting a server.
#include <string>
#include <vector>

namespace sc {

class Config;
class Log;

/// The longest --stats or --drain, in seconds (a day).
inline constexpr double kMaxOptionSeconds = 86400;
inline constexpr int kMaxWorkers = 256;

struct ServerOptions {
    int port = 0;     ///< 0: net.server.port from the configuration
    int workers = 0;  ///< 0: one per core
    std::string config;
    std::string bind = "0.0.0.0";
    std::string advertise;  ///< empty: the address each client used
    double statsEvery = 0;  ///< 0: no status lines
    double drainSeconds = -1;  ///< < 0: net.server.drainSeconds from the configuration
    int wsPort = -1;           ///< the first worker's WebSocket port; 0: no door; < 0: net.server.webSocket.port
    std::string webRoot;       ///< served on the WebSocket ports when set
};

/// The WebSocket door's part of the configuration (net.server.webSocket): its first port
/// (0: none), wss:// when a certificate and its key are named, the origins a browser may
/// open it from (none: any).
struct WsDoorConfig {
    int port = 0;
    std::string certificate;
    std::string privateKey;
    std::vector<std::string> origins;
};

/// Reads net.server.webSocket. False, with one error line per fault in `log`, when a value
/// is out of its range or of the wrong kind, only one of certificate and privateKey is
/// set, or an origin is not "scheme://host[:port]" over http or https.
bool ReadWsDoorConfig(const Config& config, Log& log, WsDoorConfig& out);

/// Run with `options`, or stop at once with `exitCode` (0 after --help and --version, 2
/// for a refused command line) after printing `text` (to standard output when the code is
/// 0, else to standard error as one line).
struct ParsedServerOptions {
    bool run = false;
    int exitCode = 0;
    std::string text;
    ServerOptions options;
};

ParsedServerOptions ParseServerOptions(int argc, const char* const* argv);

/// "strikecell-server VERSION", for --version.
std::string ServerVersionLine();

}  // namespace sc
