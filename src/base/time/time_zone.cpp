#include "base/time/time_zone.hpp"

#include <date/tz.h>

namespace app {

namespace {

constexpr std::size_t kMaxZoneNameBytes = 255;

bool is_name_byte(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '_'
        || c == '+' || c == '-';
}

// True when `name` has the shape of an IANA zone name. This alone keeps NUL bytes, "." and ".."
// segments, absolute paths and empty segments away from the library.
bool has_zone_name_shape(std::string_view name)
{
    if (name.empty() || name.size() > kMaxZoneNameBytes)
        return false;
    std::size_t segment_start = 0;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '/') {
            std::string_view segment = name.substr(segment_start, i - segment_start);
            if (segment.empty())
                return false;
            segment_start = i + 1;
            continue;
        }
        if (!is_name_byte(name[i]))
            return false;
    }
    return true;
}

// Entries the operating system's zone folder holds beside the IANA names.
bool is_system_only_entry(std::string_view name)
{
    return name == "localtime" || name == "posixrules" || name.starts_with("posix/") || name.starts_with("right/");
}

} // namespace

std::optional<TimeZone> find_time_zone(std::string_view name)
{
    if (!has_zone_name_shape(name) || is_system_only_entry(name))
        return std::nullopt;
    try {
        const date::time_zone* zone = date::locate_zone(name);
        // The library loads a zone's rules on first use; doing it here, where failures are caught,
        // means the conversions below never meet an unreadable zone file.
        (void)zone->get_info(date::sys_seconds {});
        return TimeZone(zone, std::string(name));
    } catch (...) {
        return std::nullopt;
    }
}

LocalDateTime TimeZone::to_local(Instant instant) const
{
    return from_local_seconds(m_zone->to_local(instant.to_sys_seconds()));
}

std::int64_t TimeZone::utc_offset_seconds(Instant instant) const
{
    return m_zone->get_info(instant.to_sys_seconds()).offset.count();
}

LocalToUtc local_to_utc(const TimeZone& zone, const LocalDateTime& local)
{
    date::local_seconds seconds = to_local_seconds(local);
    date::local_info info = zone.zone()->get_info(seconds);
    auto instant_with = [&](const date::sys_info& offset_info) {
        return Instant::from_sys_seconds(date::sys_seconds { seconds.time_since_epoch() - offset_info.offset });
    };
    switch (info.result) {
    case date::local_info::unique: {
        Instant instant = instant_with(info.first);
        return LocalToUtc { LocalTimeKind::Unique, instant, instant };
    }
    case date::local_info::nonexistent:
        return LocalToUtc { LocalTimeKind::Skipped, Instant {}, Instant {} };
    case date::local_info::ambiguous:
        break;
    }
    return LocalToUtc { LocalTimeKind::Repeated, instant_with(info.first), instant_with(info.second) };
}

} // namespace app
