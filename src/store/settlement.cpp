#include "store/settlement.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <utility>

#include "base/time/local_text.hpp"
#include "domain/income.hpp"
#include "domain/national_calendar.hpp"
#include "domain/schedule.hpp"
#include "store/pending_settings.hpp"
#include "store/rule_calendar.hpp"
#include "store/settlement_entry.hpp"
#include "store/wallet_ledger.hpp"
#include "store/working_time.hpp"

namespace app::store {

namespace {

bool confirmed(const domain::Settings& settings, const std::string& month)
{
    return std::find(settings.confirmed_months.begin(), settings.confirmed_months.end(), month)
        != settings.confirmed_months.end();
}

// The end of the paid part of [cursor, end): all of it in the older economies; from economy version 2
// on, only the time before the work-coin cutoff, and none at all without one.
Instant pay_end_of(const State& state, Instant cursor, Instant end)
{
    if (state.economy_version < kCurrentEconomyVersion)
        return end;
    if (!state.work_coin_cutoff)
        return cursor;
    return std::min(*state.work_coin_cutoff, end);
}

void add_growth(State& state, const std::vector<domain::DaySchedule>& days, Instant from, Instant to)
{
    for (const domain::DaySchedule& day : days) {
        std::int64_t seconds = 0;
        for (const domain::WorkInterval& interval : day.intervals) {
            const std::int64_t overlap = seconds_between(std::max(interval.start, from), std::min(interval.end, to));
            if (overlap > 0)
                seconds += overlap;
        }
        if (seconds <= 0)
            continue;
        std::uint64_t& total = state.growth_seconds[format_local_date(day.date)];
        total = std::min(total + static_cast<std::uint64_t>(seconds), kMaxGrowthSecondsPerDay);
    }
}

// Settles `state` in place; the callers run it on a copy so that a failure changes nothing.
Result<std::vector<Entry>> settle_in_place(State& state, Instant now)
{
    const Instant t = effective_time(state, now);
    APP_TRY(apply_due_pending_settings(state, t));
    state.last_clock = t;
    if (!state.settled_through)
        return fail(kSettlementStartMissing);

    std::vector<Entry> entries;
    Instant cursor = *state.settled_through;
    std::size_t spans = 0;
    while (cursor < t) {
        if (++spans > kMaxSettlementSpans)
            return fail(kSettlementTooLong);
        const auto index = rule_index_at(state.rules, cursor);
        if (!index)
            return fail(kSettlementRuleMissing);
        const Rule& rule = state.rules[*index];

        APP_ASSIGN_OR_RETURN(std::string month, domain::month_key_at(cursor, rule.settings));
        domain::Settings settings = settings_for_month(rule, month);
        if (rule.calendar_policy == kNationalCalendarPolicy)
            settings = domain::apply_national_calendar(settings, rule.calendar_snapshot);
        else if (rule.calendar_policy == kLegacyCalendarPolicy && !confirmed(settings, month))
            break; // an unconfirmed month waits, with everything after it, until the user confirms it

        APP_ASSIGN_OR_RETURN(Instant month_end, domain::next_month_start(cursor, settings));
        const Instant rule_end = *index + 1 < state.rules.size() ? state.rules[*index + 1].starts_at : t;
        const Instant end = std::min({ month_end, t, rule_end });
        if (end <= cursor)
            return fail(kSettlementTimelineInvalid);
        APP_ASSIGN_OR_RETURN(std::vector<domain::DaySchedule> days, domain::month_work_days(settings, month));

        const Instant pay_end = pay_end_of(state, cursor, end);
        if (pay_end > cursor) {
            // The difference of the month's accrued income, which is rounded as a whole: however the
            // month is cut into spans, its entries add up to exactly its income at the settled end.
            APP_ASSIGN_OR_RETURN(std::int64_t accrued_end, domain::accrued_month_income(settings, days, pay_end));
            APP_ASSIGN_OR_RETURN(std::int64_t accrued_start, domain::accrued_month_income(settings, days, cursor));
            const std::int64_t amount = accrued_end - accrued_start;
            if (amount < 0)
                return fail(kIncomeSnapshotChanged);
            if (amount > 0) {
                APP_ASSIGN_OR_RETURN(state.balance, add_amount(state.balance, amount));
                APP_ASSIGN_OR_RETURN(state.earned, add_amount(state.earned, amount));
                APP_ASSIGN_OR_RETURN(TimeZone zone, domain::parse_schedule_timezone(settings));
                entries.push_back(make_earn_entry(rule.id, month, zone, cursor, end, pay_end, amount));
            }
        }
        add_growth(state, days, cursor, end);
        cursor = end;
        state.settled_through = end;
    }
    return entries;
}

// Runs `settle` on a copy of `state` and keeps the copy only when it succeeds, so a failure leaves
// `state` exactly as it was. Copies share their rules, so the copy does not grow with the history of
// settings changes.
template<typename Settle> Result<std::vector<Entry>> settle_or_restore(State& state, Settle settle)
{
    State work = state;
    Result<std::vector<Entry>> entries = settle(work);
    if (entries)
        state = std::move(work);
    return entries;
}

} // namespace

Result<std::vector<Entry>> settle_salary(State& state, Instant now)
{
    if (!state.adopted_at)
        return std::vector<Entry> {};
    return settle_or_restore(state, [now](State& work) { return settle_in_place(work, now); });
}

Result<std::vector<Entry>> settle_state(State& state, Instant now)
{
    return settle_or_restore(state, [now](State& work) { return settle_state_in_place(work, now); });
}

Result<std::vector<Entry>> settle_state_in_place(State& state, Instant now)
{
    APP_TRY(upgrade_rule_calendars(state));
    std::vector<Entry> entries;
    if (state.adopted_at) {
        APP_ASSIGN_OR_RETURN(entries, settle_in_place(state, now));
    }
    return entries;
}

} // namespace app::store
