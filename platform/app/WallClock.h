#pragma once
// The device's calendar clock: the local date and time, as text the game can store and
// read back. Tests and scripts freeze it and move it on by hand, so that "the application
// was closed for two hours" is one call instead of a wait.
#include <chrono>
#include <optional>
#include <string>

#include "platform/app/Service.h"

namespace sc {

class Runtime;

class WallClock : public Service {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    /// The device's clock, added when there is none yet.
    static WallClock& Of(Runtime& runtime);

    TimePoint Now() const { return frozen_ ? *frozen_ : std::chrono::system_clock::now(); }
    /// Stops the clock at `at`; Advance moves a stopped clock on.
    void Freeze(TimePoint at) { frozen_ = at; }
    void Advance(std::chrono::seconds by);

    /// Local date and time to the second, "YYYY-MM-DD HH:MM:SS".
    static std::string Format(TimePoint at);
    /// The inverse of Format; nothing for text in any other form.
    static std::optional<TimePoint> Parse(const std::string& text);

private:
    std::optional<TimePoint> frozen_;
};

}  // namespace sc
