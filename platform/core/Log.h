#pragma once
// A device's log: levels, a replaceable sink, and a capture that tests assert on.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sc {

enum class LogLevel { Debug, Info, Warning, Error };
const char* ToString(LogLevel level);

struct LogEntry {
    LogLevel level;
    std::string text;
};

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    /// Writes to stderr at `minLevel` and above until a sink is set.
    Log();
    void SetSink(Sink sink) { sink_ = std::move(sink); }
    void SetMinLevel(LogLevel level) { min_ = level; }
    /// Prefix for every line, e.g. the device's name when several share a terminal.
    void SetPrefix(std::string prefix) { prefix_ = std::move(prefix); }

    void Write(LogLevel level, std::string_view text);
    void Debug(std::string_view t) { Write(LogLevel::Debug, t); }
    void Info(std::string_view t) { Write(LogLevel::Info, t); }
    void Warning(std::string_view t) { Write(LogLevel::Warning, t); }
    void Error(std::string_view t) { Write(LogLevel::Error, t); }

    /// While capturing, every entry (any level) is also kept for inspection.
    void StartCapture() { capturing_ = true; captured_.clear(); }
    void StopCapture() { capturing_ = false; }
    const std::vector<LogEntry>& captured() const { return captured_; }
    /// True if a captured entry at `level` or above contains `needle`.
    bool Contains(std::string_view needle, LogLevel level = LogLevel::Debug) const;
    /// Entries at Warning and above since construction (cheap health check for tests).
    int problems() const { return problems_; }

private:
    Sink sink_;
    LogLevel min_ = LogLevel::Info;
    std::string prefix_;
    bool capturing_ = false;
    std::vector<LogEntry> captured_;
    int problems_ = 0;
};

}  // namespace sc
