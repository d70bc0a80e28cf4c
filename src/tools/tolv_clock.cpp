// tolv-clock: prints the current instant in both written forms and the local date, time and ISO
// weekday in one time zone. A quick check of the time core and of the machine's zone database.
//
//   tolv-clock [ZONE]      ZONE defaults to Asia/Shanghai

#include <chrono>
#include <cstdio>
#include <string>

#include "base/time/local_text.hpp"
#include "base/time/rfc3339.hpp"
#include "base/time/time_zone.hpp"

int main(int argc, char** argv)
{
    std::string zone_name = argc > 1 ? argv[1] : "Asia/Shanghai";
    auto zone = app::find_time_zone(zone_name);
    if (!zone) {
        std::fprintf(stderr, "tolv-clock: unknown time zone \"%s\" (an exact IANA name such as Asia/Shanghai)\n",
            zone_name.c_str());
        return 1;
    }

    app::Instant now = app::Instant::from_time_point(std::chrono::system_clock::now());
    app::LocalDateTime local = zone->to_local(now);
    std::printf("stored:     %s\n", app::format_rfc3339_z(now).c_str());
    std::printf("formatted:  %s\n", app::format_rfc3339_offset(now).c_str());
    std::printf("zone:       %s\n", zone->name().c_str());
    std::printf("local date: %s\n", app::format_local_date(local.date).c_str());
    std::printf("local time: %s\n", app::format_time_hms(local.time).c_str());
    std::printf("weekday:    %u (ISO, Monday 1 ... Sunday 7)\n", app::iso_weekday(local.date));
    return 0;
}
