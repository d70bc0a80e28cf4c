#include "store/snapshot_builder.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "base/time/local_text.hpp"
#include "base/time/time_zone.hpp"
#include "domain/schedule.hpp"
#include "domain/schedule_view.hpp"
#include "store/rule_calendar.hpp"
#include "store/wallet_ledger.hpp"
#include "store/working_time.hpp"

namespace app::store {
namespace {

constexpr std::uint64_t kPointsPerLevel = 600;

// Totals of points cannot overflow from anything the store writes (a day holds at most eight hours of
// work), but a hand-edited or restored document may hold any u64; the total then stops at the largest
// value instead of wrapping round to a tiny level.
std::uint64_t add_points(std::uint64_t a, std::uint64_t b)
{
    return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

std::uint64_t value_or_zero(const std::map<std::string, std::uint64_t>& map, const std::string& key)
{
    auto found = map.find(key);
    return found == map.end() ? 0 : found->second;
}

// The settings the store works under at `now`: the rule in force at the working time, laid out for
// the month `now` itself falls in (a clock set back shows that month's own calendar patch). The
// holiday calendar stays out: the schedule view lays it under the personal overrides itself.
Result<domain::Settings> settings_in_force(const State& state, Instant now)
{
    std::optional<std::size_t> index = rule_index_at(state.rules, effective_time(state, now));
    if (!index)
        return state.settings;
    const Rule& rule = state.rules[*index];
    APP_ASSIGN_OR_RETURN(std::string month, domain::month_key_at(now, rule.settings));
    return settings_for_month(rule, month);
}

domain::Growth growth_on(const State& state, const std::string& date)
{
    domain::Growth growth;
    growth.work_today_points = value_or_zero(state.growth_seconds, date) / 60;
    growth.task_today_points = value_or_zero(state.task_growth, date);
    growth.today_points = add_points(growth.work_today_points, growth.task_today_points);
    std::uint64_t total = 0;
    for (const auto& [day, seconds] : state.growth_seconds)
        total = add_points(total, seconds / 60); // each day rounds down on its own
    for (const auto& [day, points] : state.task_growth)
        total = add_points(total, points);
    growth.total_points = total;
    growth.level = total / kPointsPerLevel + 1;
    growth.progress = static_cast<double>(total % kPointsPerLevel) / 6.0;
    return growth;
}

Result<domain::AchievementProgress> achievements_at(const State& state, Instant now, const SnapshotSteps& steps)
{
    const std::string& zone_name = state.achievement_timezone ? *state.achievement_timezone : state.settings.timezone;
    std::optional<TimeZone> zone = find_time_zone(zone_name);
    if (!zone)
        return fail(kAchievementZoneInvalid);
    const std::string today = format_local_date(zone->local_date(now));
    return steps.fold_achievement_progress(state.health_days, today, state.achievements_start_at);
}

} // namespace

Result<domain::Snapshot> build_snapshot(const State& state, Instant now, const SnapshotSteps& steps)
{
    if (!steps_complete(steps))
        return fail(kStoreStepsMissing);
    APP_ASSIGN_OR_RETURN(domain::Settings settings, settings_in_force(state, now));
    APP_ASSIGN_OR_RETURN(domain::Snapshot snapshot, domain::build_schedule_view(settings, now));

    snapshot.adopted = state.adopted_at.has_value();
    snapshot.revision = state.revision;
    snapshot.pending_settings.reset();
    if (state.pending)
        snapshot.pending_settings = state.pending->settings;
    if (!snapshot.adopted) {
        snapshot.state = kUnconfiguredState;
        snapshot.status_text = kUnconfiguredStatusText;
    }

    snapshot.wallet.balance_minor = amount_text(state.balance);
    snapshot.wallet.earned_minor = amount_text(state.earned);
    snapshot.wallet.spent_minor = amount_text(state.spent);
    snapshot.wallet.task_earned_minor = amount_text(state.task_earned);

    snapshot.growth = growth_on(state, snapshot.date);

    snapshot.equipment = state.equipment;
    snapshot.active_character_id = state.active_character_id;
    snapshot.equipment_by_character = state.equipment_by_character;

    snapshot.owned_character_ids = steps.owned_character_ids(state);

    APP_ASSIGN_OR_RETURN(snapshot.achievements, achievements_at(state, now, steps));

    snapshot.owned_item_ids.clear();
    if (snapshot.adopted) {
        for (const auto& [item_id, owned] : state.owned) // map keys ascend in byte order
            snapshot.owned_item_ids.push_back(item_id);
    } else {
        snapshot.owned_item_ids.emplace_back(kDefaultSkinId);
    }

    snapshot.clock_warning.reset();
    if (state.last_clock && now < state.last_clock->minus_seconds(2))
        snapshot.clock_warning = kClockWarning;
    return snapshot;
}

} // namespace app::store
