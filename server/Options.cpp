/*
 * Turns the server's command line and the WebSocket section of its configuration into plain
 * structs, and reports faults to the caller instead of exiting. Numeric options are first
 * collected as text, checked by validators while CLI11 parses, and converted only once the whole
 * line has passed. An option that was not given keeps its struct's default.
 */
#include "server/Options.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>

#include "platform/app/CommandLine.h"
#include "platform/core/Config.h"
#include "platform/core/DataReader.h"
#include "platform/core/Log.h"
#include "platform/net/NetTypes.h"

#ifndef SC_VERSION
#error "SC_VERSION must name the build's version (server/CMakeLists.txt)"
#endif

namespace sc {
namespace {

using cli::Decimal;
using cli::DecimalIn;
using cli::OneLine;
using cli::RegularFile;

// The whole text must be consumed, so "5s" and an empty text fail. from_chars also accepts "inf"
// and "nan", which isfinite turns down. `out` may have been written even when the result is false:
// "5s" leaves 5 in it.
bool Seconds(const std::string& text, double& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out) && out >= 0 &&
           out <= kMaxOptionSeconds;
}

CLI::Validator SecondsCheck() {
    // CLI11 takes an empty returned string as acceptance and any other as the error message.
    return CLI::Validator(
        [](std::string& text) {
            double v = 0;
            // The 86400 here is kMaxOptionSeconds written out, so the two must change together.
            if (!Seconds(text, v)) return "'" + text + "' is not a number of seconds in [0, 86400]";
            return std::string();
        },
        "");
}

// An address goes into redirects and log lines: bounded like a host on the wire.
CLI::Validator HostCheck(bool allowEmpty) {
    return CLI::Validator(
        [allowEmpty](std::string& text) {
            // --bind needs an address, while an empty --advertise is a valid choice: it means the
            // address each client used.
            if (text.empty() && !allowEmpty) return std::string("an address is needed, e.g. 0.0.0.0");
            if (text.size() > netlimits::kMaxHostLength || text.find_first_of(" \t\r\n") != std::string::npos)
                return "'" + text + "' is not a host name or address (at most " +
                       std::to_string(netlimits::kMaxHostLength) + " characters, no spaces)";
            return std::string();
        },
        "");
}


// What a browser sends as Origin: "https://host" or "http://host:port", nothing after.
bool IsOrigin(const std::string& text) {
    size_t at = 0;
    if (text.rfind("https://", 0) == 0) at = 8;
    else if (text.rfind("http://", 0) == 0) at = 7;
    else return false;
    if (at == text.size() || text.size() > 256) return false;
    return text.find_first_of("/ \t\r\n?#", at) == std::string::npos;
}

}  // namespace

bool ReadWsDoorConfig(const Config& config, Log& log, WsDoorConfig& out) {
    // The log keeps a running count, so only a rise from here on marks this section as faulty, not
    // problems logged earlier.
    const int before = log.problems();
    DataReader r = config.Read("net.server.webSocket", log);
    r.Read("port", out.port, Need::Checked, {0, 65535});
    r.Read("certificate", out.certificate, Need::Checked, true);
    r.Read("privateKey", out.privateKey, Need::Checked, true);
    r.Read("origins", out.origins, Need::Checked);
    bool ok = log.problems() == before;
    // True when exactly one of the two is set. This and the origin checks run even after a failed
    // read, so that one call reports as many faults as it can.
    if (out.certificate.empty() != out.privateKey.empty()) {
        log.Error("config: net.server.webSocket: wss needs both a certificate and a privateKey");
        ok = false;
    }
    for (const auto& origin : out.origins)
        if (!IsOrigin(origin)) {
            log.Error("config: net.server.webSocket.origins: '" + origin +
                      "' is no origin (\"https://host\" or \"http://host:port\", nothing after)");
            ok = false;
        }
    return ok;
}

std::string ServerVersionLine() { return std::string("strikecell-server ") + SC_VERSION; }

// `run` stays false until the very end, so each early return tells the caller to stop. The exit
// code is 0 for help and version and 2 for a refused line.
ParsedServerOptions ParseServerOptions(int argc, const char* const* argv) {
    ParsedServerOptions out;
    ServerOptions& o = out.options;
    // Empty text marks an option as absent, which a number could not do where 0 is a valid value.
    std::string port, workers, stats, drain, wsPort;

    CLI::App app("strikecell-server: the room service, N workers on ports P .. P + N - 1.", "strikecell-server");
    // Must come before the add_option calls, because CLI11 copies these defaults into each option
    // as it is added. With TakeLast, "--port 7000 --port 8000" means 8000 instead of an error.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.set_version_flag("--version", ServerVersionLine(), "Print the program's name and version and exit");
    app.add_option("--port", port, "The first worker's UDP port (default net.server.port)")
        ->type_name("P")
        ->check(DecimalIn(1, 65535));
    app.add_option("--workers", workers, "Workers, each on its own thread and port (default: one per core)")
        ->type_name("N")
        ->check(DecimalIn(1, kMaxWorkers));
    app.add_option("--config", o.config, "The configuration (default config/net.json when present)")
        ->type_name("FILE")
        ->check(RegularFile());
    app.add_option("--bind", o.bind, "The address to listen on (default 0.0.0.0)")
        ->type_name("ADDR")
        ->check(HostCheck(false));
    app.add_option("--advertise", o.advertise, "The address put in redirects (default: the one the client used)")
        ->type_name("HOST")
        ->check(HostCheck(true));
    app.add_option("--stats", stats, "Print a status line per worker every SECONDS (default never)")
        ->type_name("SECONDS")
        ->check(SecondsCheck());
    app.add_option("--ws-port", wsPort,
                   "The first worker's WebSocket port, worker i on P + i; 0: no WebSocket door "
                   "(default net.server.webSocket.port)")
        ->type_name("P")
        ->check(DecimalIn(0, 65535));
    app.add_option("--web-root", o.webRoot, "Serve the web page's files from DIR on the WebSocket ports")
        ->type_name("DIR")
        ->check(CLI::ExistingDirectory);
    app.add_option("--drain", drain, "On SIGTERM, let rooms play on for at most SECONDS (default net.server.drainSeconds)")
        ->type_name("SECONDS")
        ->check(SecondsCheck());

    // CLI11 signals help and version with exceptions that derive from ParseError, so their
    // handlers must stand before the general one; otherwise --help would end with code 2.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out.text = app.help();
        return out;
    } catch (const CLI::CallForAllHelp&) {
        out.text = app.help("", CLI::AppFormatMode::All);
        return out;
    } catch (const CLI::CallForVersion&) {
        out.text = ServerVersionLine() + "\n";
        return out;
    } catch (const CLI::ParseError& e) {
        out.exitCode = 2;
        out.text = "strikecell-server: " + OneLine(e.what()) + " (see --help)";
        return out;
    }
    // The checks above passed, so these conversions cannot fail.
    if (!port.empty()) Decimal(port, o.port);
    if (!workers.empty()) Decimal(workers, o.workers);
    if (!stats.empty()) Seconds(stats, o.statsEvery);
    // The text is tested, not the value: "--drain 0" has to replace the default of -1, since 0 is
    // a limit of its own and not a request for the configured one. The same holds for --ws-port
    // below.
    if (!drain.empty()) Seconds(drain, o.drainSeconds);
    if (!wsPort.empty()) Decimal(wsPort, o.wsPort);
    out.run = true;
    return out;
}

}  // namespace sc
