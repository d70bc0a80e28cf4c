/*
 * Checks the achievement and economy part of an imported backup against `now`.
 * validate_backup_achievements screens the schema, economy version and adoption, checks the start
 * points, and builds a Period holding the achievement zone, the dates from the achievement start
 * to the last clock, and the document's day plans by date and occurrences by id. Each health day
 * then goes through check_day, which shares one set of used occurrence ids, and a final walk
 * requires every date up to the last key.
 */
#include "achievement_store/backup_achievements.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "achievement_store/health_refresh.hpp"
#include "base/time/local_date_time.hpp"
#include "base/time/local_text.hpp"
#include "base/time/time_zone.hpp"
#include "domain/schedule.hpp"
#include "store/rule_calendar.hpp"
#include "store/snapshot_builder.hpp"

namespace app::achievement_store {

namespace {

// A start point or observation time may lie up to 300 seconds after `now` and still pass.
constexpr std::int64_t kClockAllowanceSeconds = 300;
// The date walk refuses once it reaches this date instead of adding a day past it.
constexpr LocalDate kLastDate { 9999, 12, 31 };

tl::unexpected<std::string> refuse(std::string_view text)
{
    return fail(std::string(text));
}

// Requires adopted <= cutoff <= start <= now + 300 s and cutoff no later than settled_through (or
// adopted_at when unset); it dereferences adopted_at, so it is called only after that is known to
// be set.
Result<void> check_start_points(const store::State& state, Instant now)
{
    if (!state.achievements_start_at)
        return refuse(kAchievementStartMissing);
    if (!state.work_coin_cutoff)
        return refuse(kWorkCoinCutoffMissing);
    const Instant adopted = *state.adopted_at;
    const Instant start = *state.achievements_start_at;
    const Instant cutoff = *state.work_coin_cutoff;
    if (start < adopted || start > now.plus_seconds(kClockAllowanceSeconds) || cutoff < adopted
        || cutoff > state.settled_through.value_or(adopted) || cutoff > start)
        return refuse(kStartPointsInvalid);
    return {};
}

// Returns the first rule with the id and its index; `position` is left untouched when none
// matches.
const store::Rule* find_rule(const store::RuleList& rules, std::string_view id, std::size_t& position)
{
    for (std::size_t i = 0; i < rules.size(); ++i) {
        if (rules[i].id == id) {
            position = i;
            return &rules[i];
        }
    }
    return nullptr;
}

using PlansByDate = std::multimap<std::string, const BackupDayPlan*, std::less<>>;

// The first plan of the date, in list order, created exactly at `created_at` and not after `bound`.
const BackupDayPlan* find_plan(const PlansByDate& plans, std::string_view date, Instant created_at, Instant bound)
{
    for (auto [it, end] = plans.equal_range(date); it != end; ++it) {
        if (it->second->created_at == created_at && created_at <= bound)
            return it->second;
    }
    return nullptr;
}

struct Period {
    const TimeZone& zone;
    LocalDate first;
    LocalDate last;
    // The first occurrence of each id, looked up once per evidence entry of every day.
    std::map<std::string, const CareOccurrence*, std::less<>> occurrences;
    PlansByDate plans;
};

Result<void> check_day(const AchievementBackupView& backup, Instant now, const Period& period, const std::string& key,
    const store::HealthDay& day, std::set<std::string>& used)
{
    const store::State& state = backup.state;
    const Instant start = *state.achievements_start_at;
    const std::optional<LocalDate> date = parse_local_date(key);
    if (!date)
        return fail(kDateInvalidPrefix + key);
    // The key must equal the day's own date and lie between the period's first and last dates, and
    // its observation must fall between the achievement start and now + 300 s.
    if (key != day.date || *date < period.first || *date > period.last || day.observed_at < start
        || day.observed_at > now.plus_seconds(kClockAllowanceSeconds))
        return refuse(kHealthDayKeyInvalid);
    std::size_t position = 0;
    const store::Rule* rule = find_rule(state.rules, day.rule_id, position);
    if (rule == nullptr)
        return refuse(kHealthDayRuleMissing);
    const domain::Settings settings = store::day_calendar(*rule, std::string_view(key).substr(0, 7));
    APP_ASSIGN_OR_RETURN(const domain::DaySchedule schedule, domain::work_day_for_date(settings, *date));
    if (day.timezone != rule->settings.timezone || day.working != schedule.has_work_time())
        return refuse(kHealthDayWorkingMismatch);

    if (day.plan_created_at) {
        const BackupDayPlan* plan = find_plan(period.plans, key, *day.plan_created_at, day.observed_at);
        if (plan == nullptr)
            return refuse(kHealthDayPlanMissing);
        if (plan->rule_id != day.rule_id || plan->timezone != day.timezone || plan->has_work_intervals != day.working)
            return refuse(kHealthDayPlanMismatch);
    } else {
        // Without a plan, the rule must be the one in force when the day is judged: local noon,
        // but not before the start nor after the observation; a noon that is skipped or repeated
        // in the zone refuses.
        const LocalToUtc noon = local_to_utc(period.zone, LocalDateTime { *date, LocalTime { 12, 0, 0 } });
        if (noon.kind != LocalTimeKind::Unique)
            return refuse(kHealthDayDateInvalid);
        const Instant judged_at = std::min(day.observed_at, std::max(start, noon.earlier));
        // The named rule must start at or before that time, and the rule after it in list order
        // must not start before it.
        if (rule->starts_at > judged_at
            || (position + 1 < state.rules.size() && state.rules[position + 1].starts_at < judged_at))
            return refuse(kHealthDayHistoricRuleMismatch);
    }

    for (const auto& [template_id, occurrence_id] : day.evidence) {
        const auto found = period.occurrences.find(occurrence_id);
        const CareOccurrence* occurrence = found == period.occurrences.end() ? nullptr : found->second;
        if (occurrence == nullptr)
            return refuse(kHealthEvidenceMissing);
        // `used` spans every day of the document, so an occurrence backs at most one evidence
        // entry; a rest day with any evidence refuses.
        if (!used.insert(occurrence_id).second || !day.working)
            return refuse(kHealthEvidenceInvalid);
        if (occurrence->template_id != template_id || occurrence->local_date != key
            || occurrence->timezone != day.timezone || !counts_for_achievements(*occurrence, start))
            return refuse(kHealthEvidenceInvalid);
    }
    return {};
}

} // namespace

Result<void> validate_backup_achievements(const AchievementBackupView& backup, Instant now)
{
    const store::State& state = backup.state;
    // Up to schema 5 none of the newer fields may be present, and nothing else is checked.
    if (backup.schema_version <= 5) {
        if (state.economy_version >= 2 || state.achievements_start_at || !state.health_days.empty()
            || !state.collection_grants.empty())
            return refuse(kOlderBackupHasEconomy);
        return {};
    }
    if (state.economy_version != 2)
        return refuse(kEconomyVersionInvalid);
    if (!state.adopted_at) {
        if (state.achievements_start_at || !state.health_days.empty())
            return refuse(kUnadoptedHasAchievements);
        return {};
    }
    APP_TRY(check_start_points(state, now));
    if (!state.achievement_timezone)
        return refuse(kAchievementZoneMissing);
    const std::optional<TimeZone> zone = find_time_zone(*state.achievement_timezone);
    if (!zone)
        return refuse(store::kAchievementZoneInvalid);
    // Without a last clock the period ends on the start's own local date.
    Period period { *zone, zone->local_date(*state.achievements_start_at),
        zone->local_date(state.last_clock.value_or(*state.achievements_start_at)), {}, {} };
    for (const BackupDayPlan& plan : backup.day_plans)
        period.plans.emplace(plan.local_date, &plan);
    // emplace keeps the first occurrence of a repeated id, so a repeated id resolves to the first
    // in list order.
    for (const CareOccurrence& occurrence : backup.occurrences)
        period.occurrences.emplace(occurrence.id, &occurrence);

    std::set<std::string> used;
    for (const auto& [key, day] : state.health_days)
        APP_TRY(check_day(backup, now, period, key, day, used));

    if (state.health_days.empty())
        return {};
    const std::string& last_key = state.health_days.rbegin()->first;
    // Walks from the start's date to the last key, in date order; with keys for the first and
    // third day but none for the second, the walk refuses on the second.
    for (LocalDate date = period.first;;) {
        const std::string text = format_local_date(date);
        if (text > last_key)
            break;
        if (!state.health_days.contains(text))
            return refuse(kHealthDaysIncomplete);
        if (date >= kLastDate)
            return refuse(kDateOverflowError);
        date = add_days(date, 1);
    }
    return {};
}

} // namespace app::achievement_store
