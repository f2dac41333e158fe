/*
 * Turns an instant into local date text with its UTC offset and back again. Parse reads the date
 * fields as if they were UTC, then takes the offset off; text without the 19-character ISO date
 * goes to the platform's parser.
 */
#include "ads/StoredDate.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/app/WallClock.h"

namespace game::storeddate {

std::string Format(TimePoint at) {
    const std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    localtime_r(&t, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    const long offset = local.tm_gmtoff / 60;  // minutes east of UTC
    const long size = std::labs(offset);
    char zone[16];
    // The sign is written apart from the size, so -210 minutes gives "-03:30" with no second minus
    // in the minutes.
    std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', size / 60 % 100, size % 60);
    return std::string(date) + zone;
}

std::optional<TimePoint> Parse(const std::string& text) {
    std::tm utc{};
    int consumed = 0;
    // The count from %n must be 19, so fields with missing digits do not pass as the ISO form.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &utc.tm_year, &utc.tm_mon, &utc.tm_mday, &utc.tm_hour,
                    &utc.tm_min, &utc.tm_sec, &consumed) != 6 || consumed != 19)
        return sc::WallClock::Parse(text);  // the older local form, or nothing
    if (utc.tm_mon < 1 || utc.tm_mon > 12 || utc.tm_mday < 1 || utc.tm_mday > 31 || utc.tm_hour > 23 ||
        utc.tm_min > 59 || utc.tm_sec > 60 || utc.tm_year < 1970)
        return std::nullopt;
    const std::string zone = text.substr(19);
    long offset = 0;  // minutes east of UTC
    if (zone != "Z") {
        int h = 0, m = 0, tail = 0;
        if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':' ||
            std::sscanf(zone.c_str() + 1, "%2d:%2d%n", &h, &m, &tail) != 2 || tail != 5 || h > 23 || m > 59)
            return std::nullopt;
        offset = (zone[0] == '-' ? -1 : 1) * (h * 60L + m);
    }
    utc.tm_year -= 1900;
    utc.tm_mon -= 1;
    const std::time_t t = timegm(&utc);
    if (t == std::time_t(-1)) return std::nullopt;
    // 09:30 at +01:00 has an offset of 60, so 3600 s come off and the instant is 08:30 UTC.
    return std::chrono::system_clock::from_time_t(t - offset * 60);
}

}  // namespace game::storeddate
