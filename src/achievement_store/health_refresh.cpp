#include "achievement_store/health_refresh.hpp"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "achievement_store/care_evidence.hpp"
#include "achievement_store/health_day_record.hpp"
#include "base/time/calendar.hpp"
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

} // namespace

Result<TimeZone> achievement_zone(const store::State& state)
{
    const std::string& name = state.achievement_timezone ? *state.achievement_timezone : state.settings.timezone;
    std::optional<TimeZone> zone = find_time_zone(name);
    if (!zone)
        return fail(kAchievementZoneInvalid);
    return *std::move(zone);
}

Result<void> refresh_health_days(store::State& state, Instant now, HealthDayInputs& inputs)
{
    if (!state.achievements_start_at || now < *state.achievements_start_at
        || (state.last_clock && now < *state.last_clock))
        return {};
    const Instant start = *state.achievements_start_at;
    APP_ASSIGN_OR_RETURN(const TimeZone zone, achievement_zone(state));
    const LocalDate today = zone.local_date(now);
    const LocalDate first = zone.local_date(start);
    APP_ASSIGN_OR_RETURN(const std::vector<CareOccurrence> occurrences, inputs.list_occurrences());
    const OccurrencesByDate by_date = group_by_date(occurrences);
    const std::vector<const CareOccurrence*> none;

    // Changes wait here until the whole walk has succeeded.
    std::map<std::string, store::HealthDay> created;
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> gained;

    if (first > kLastRecordableDate)
        return fail(kDateOverflowError);
    std::size_t visited = 0;
    for (LocalDate date = first; date <= today;) {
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
