#include "achievement_store/health_refresh.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "achievement_store/care_evidence.hpp"
#include "achievement_store/health_day_record.hpp"
#include "base/time/local_date_time.hpp"
#include "base/time/local_text.hpp"

namespace app::achievement_store {
namespace {

// Keys are written with four-digit years, and only they sort in date order, so the walk stops there.
constexpr LocalDate kLastRecordableDate { 9999, 12, 31 };

using OccurrencesByDate = std::map<std::string, std::vector<const CareOccurrence*>, std::less<>>;

// Each date's evidence step then looks only at that date's occurrences, in the order they were read.
OccurrencesByDate group_by_date(const std::vector<CareOccurrence>& occurrences)
{
    OccurrencesByDate groups;
    for (const CareOccurrence& occurrence : occurrences)
        groups[occurrence.local_date].push_back(&occurrence);
    return groups;
}

// The proofs a day gains in this refresh, template id to occurrence id. The first counting occurrence
// of a template wins, both over proofs the day already holds and over later ones of this refresh.
std::map<std::string, std::string> new_evidence(
    const store::HealthDay& day, const std::vector<const CareOccurrence*>& occurrences, Instant start)
{
    std::map<std::string, std::string> found;
    for (const CareOccurrence* occurrence : occurrences) {
        if (!counts_for_achievements(*occurrence, start) || occurrence->timezone != day.timezone)
            continue;
        if (day.evidence.find(occurrence->template_id) == day.evidence.end())
            found.emplace(occurrence->template_id, occurrence->id);
    }
    return found;
}

// Where a recent walk may begin: three dates before the earlier of the record's last date and today,
// when the record holds exactly one entry for every date from `first` to its last one. A task is
// completed on its own local date, which lies within two dates of the achievement zone's today, and
// the completing transaction records it; dates further back can gain nothing. None means: walk
// everything.
std::optional<LocalDate> recent_walk_start(
    const std::map<std::string, store::HealthDay>& health_days, LocalDate first, LocalDate today)
{
    if (health_days.empty() || health_days.begin()->first != format_local_date(first))
        return std::nullopt;
    const std::optional<LocalDate> last = parse_local_date(health_days.rbegin()->first);
    if (!last || *last < first)
        return std::nullopt;
    const std::int64_t span = days_between(first, *last);
    if (span < 0 || static_cast<std::uint64_t>(span) + 1 != health_days.size())
        return std::nullopt;
    const LocalDate start = add_days(std::min(*last, today), -3);
    if (start <= first)
        return std::nullopt;
    return start;
}

} // namespace

Result<TimeZone> achievement_zone(const store::State& state)
{
    const std::string& name = state.achievement_timezone ? *state.achievement_timezone : state.settings.timezone;
    std::optional<TimeZone> zone = find_time_zone(name);
    if (!zone)
        return fail(kAchievementZoneInvalid);
    return *std::move(zone);
}

Result<void> refresh_health_days(store::State& state, Instant now, HealthDayInputs& inputs, store::HealthWalk walk)
{
    if (!state.achievements_start_at || now < *state.achievements_start_at
        || (state.last_clock && now < *state.last_clock))
        return {};
    const Instant start = *state.achievements_start_at;
    APP_ASSIGN_OR_RETURN(const TimeZone zone, achievement_zone(state));
    const LocalDate today = zone.local_date(now);
    const LocalDate first = zone.local_date(start);
    const std::optional<LocalDate> recent
        = walk == store::HealthWalk::recent ? recent_walk_start(state.health_days, first, today) : std::nullopt;
    APP_ASSIGN_OR_RETURN(const std::vector<CareOccurrence> occurrences,
        recent ? inputs.list_occurrences_from(format_local_date(*recent)) : inputs.list_occurrences());
    const OccurrencesByDate by_date = group_by_date(occurrences);
    const std::vector<const CareOccurrence*> none;

    // Changes wait here until the whole walk has succeeded.
    std::map<std::string, store::HealthDay> created;
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> gained;

    if (first > kLastRecordableDate)
        return fail(kDateOverflowError);
    // The skipped dates count as visited, so the walk's length limit falls on the same date.
    std::size_t visited = recent ? static_cast<std::size_t>(days_between(first, *recent)) : 0;
    for (LocalDate date = recent.value_or(first); date <= today;) {
        if (++visited > kMaxRefreshDates)
            return fail(kDateRangeTooLongError);
        std::string key = format_local_date(date);

        const auto existing = state.health_days.find(key);
        store::HealthDay* fresh = nullptr;
        if (existing == state.health_days.end()) {
            APP_ASSIGN_OR_RETURN(store::HealthDay day, record_health_day(inputs, state.rules, start, zone, date, now));
            fresh = &created.insert_or_assign(key, std::move(day)).first->second;
        }
        const store::HealthDay* day = fresh != nullptr ? fresh : &existing->second;
        if (day == nullptr)
            return fail(kMissingDateError);

        if (day->working) {
            const auto group = by_date.find(key);
            auto found = new_evidence(*day, group != by_date.end() ? group->second : none, start);
            if (fresh != nullptr)
                fresh->evidence.merge(found);
            else if (!found.empty())
                gained.emplace_back(std::move(key), std::move(found));
        }

        if (date == today)
            break;
        if (date >= kLastRecordableDate)
            return fail(kDateOverflowError);
        date = add_days(date, 1);
    }

    state.health_days.merge(created);
    for (auto& [key, evidence] : gained)
        state.health_days[key].evidence.merge(evidence);
    return {};
}

} // namespace app::achievement_store
