#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/time/instant.hpp"
#include "base/time/local_date_time.hpp"

namespace date {
class time_zone;
}

namespace app {

// A zone of the IANA database, found by its exact name, with that name kept as it was given (an alias
// such as "Asia/Chongqing" stays "Asia/Chongqing"). Copying is cheap: the zone data lives in the
// process-wide database.
class TimeZone {
public:
    const std::string& name() const { return m_name; }
    const date::time_zone* zone() const { return m_zone; }

    // The local date and time shown on a wall clock in this zone at `instant`; the fraction of a
    // second is dropped.
    LocalDateTime to_local(Instant instant) const;
    LocalDate local_date(Instant instant) const { return to_local(instant).date; }
    // Offset from UTC in seconds at `instant` (east positive).
    std::int64_t utc_offset_seconds(Instant instant) const;

    friend bool operator==(const TimeZone& a, const TimeZone& b) { return a.m_name == b.m_name; }

private:
    friend std::optional<TimeZone> find_time_zone(std::string_view name);

    TimeZone(const date::time_zone* zone, std::string name)
        : m_zone(zone)
        , m_name(std::move(name))
    {
    }

    const date::time_zone* m_zone;
    std::string m_name;
};

// Looks a zone up by its exact IANA name, alias (link) names included; letter case counts. Returns
// no zone for any other name. Names reach this from settings and backups, i.e. from outside, so a
// name is first held to the shape of IANA names (letters, digits, "/", "_", "+", "-"; no empty, "."
// or ".." segment; at most 255 bytes) and only then looked up in the database's own list of names,
// which never turns the name into a file path. The machine-specific "localtime" entry and the
// "posix/" and "right/" copies of the database are not IANA names and are refused. A missing or
// unreadable database yields no zone rather than an exception.
std::optional<TimeZone> find_time_zone(std::string_view name);

// What a local date and time denote in a zone.
enum class LocalTimeKind {
    Unique, // one instant: `earlier` and `later` are both it.
    Skipped, // none: the wall clock jumped over it (a daylight-saving gap); both instants are unset.
    Repeated, // two: the wall clock showed it twice (an overlap); `earlier` comes first.
};

struct LocalToUtc {
    LocalTimeKind kind = LocalTimeKind::Unique;
    Instant earlier;
    Instant later;
};

LocalToUtc local_to_utc(const TimeZone& zone, const LocalDateTime& local);

} // namespace app
