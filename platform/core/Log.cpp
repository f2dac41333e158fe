/*
 * Passes each message through the problem count, the capture and the level filter, in that order,
 * before the sink gets it.
 */
#include "platform/core/Log.h"

#include <cstdio>

namespace sc {

const char* ToString(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

Log::Log() {
    sink_ = [](LogLevel level, std::string_view text) {
        // The explicit length is needed because a string_view may lack a terminating zero.
        std::fprintf(stderr, "[%s] %.*s\n", ToString(level), static_cast<int>(text.size()),
                     text.data());
    };
}

void Log::Write(LogLevel level, std::string_view text) {
    if (level >= LogLevel::Warning) ++problems_;
    // Kept before the filter and without the prefix, so tests see messages the sink never gets.
    if (capturing_) captured_.push_back({level, std::string(text)});
    if (level < min_ || !sink_) return;
    if (prefix_.empty()) {
        sink_(level, text);
    } else {
        const std::string line = prefix_ + std::string(text);
        sink_(level, line);
    }
}

bool Log::Contains(std::string_view needle, LogLevel level) const {
    for (const auto& e : captured_)
        if (e.level >= level && e.text.find(needle) != std::string::npos) return true;
    return false;
}

}  // namespace sc
