#pragma once
// The text of "StoredDate": the local date and time with its offset from UTC (ISO 8601,
// "2027-01-15T09:30:00+01:00"), so that a date saved in one time zone reads as the same
// instant in another. Earlier versions wrote local time with no offset
// ("2027-01-15 09:30:00"); that is still read, as local time, so stored files keep working.
#include <chrono>
#include <optional>
#include <string>

namespace game::storeddate {

using TimePoint = std::chrono::system_clock::time_point;

/// The local time of `at`, to the second, with the zone's offset at that instant.
std::string Format(TimePoint at);
/// ISO 8601 with an offset ("Z" or +HH:MM / -HH:MM), or the older offset-free local form;
/// nothing for any other text.
std::optional<TimePoint> Parse(const std::string& text);

}  // namespace game::storeddate
