/*
 * Supplies a calendar clock that can be stopped and stepped, and converts its times to local text
 * and back through the C library's time zone rules.
 */
#include "platform/app/WallClock.h"

#include <cstdio>
#include <ctime>

#include "platform/app/Runtime.h"

namespace sc {

WallClock& WallClock::Of(Runtime& runtime) {
    if (auto* c = runtime.GetService<WallClock>()) return *c;
    return runtime.AddService<WallClock>();
}

void WallClock::Advance(std::chrono::seconds by) {
    // A running clock is stopped at the present moment first, so after Advance time no longer
    // passes by itself.
    if (!frozen_) frozen_ = std::chrono::system_clock::now();
    *frozen_ += by;
}

std::string WallClock::Format(TimePoint at) {
    const std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::optional<WallClock::TimePoint> WallClock::Parse(const std::string& text) {
    // The seventh conversion exists to detect trailing text: "2024-01-02 03:04:05x" yields 7 and
    // is refused, as is a shorter text that yields fewer than 6.
    std::tm local{};
    char tail = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &local.tm_year, &local.tm_mon, &local.tm_mday,
                    &local.tm_hour, &local.tm_min, &local.tm_sec, &tail) != 6)
        return std::nullopt;
    if (local.tm_mon < 1 || local.tm_mon > 12 || local.tm_mday < 1 || local.tm_mday > 31 || local.tm_hour > 23 ||
        local.tm_min > 59 || local.tm_sec > 60 || local.tm_year < 1970)
        return std::nullopt;
    // tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2.
    local.tm_year -= 1900;
    local.tm_mon -= 1;
    local.tm_isdst = -1;  // the zone's own rule for that date
    const std::time_t t = std::mktime(&local);
    if (t == std::time_t(-1)) return std::nullopt;
    return std::chrono::system_clock::from_time_t(t);
}

}  // namespace sc
