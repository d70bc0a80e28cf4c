/*
 * Chooses the rule in force, builds its settings for one month, and moves rules onto the current
 * built-in holiday calendar. effective_rule_calendar finds the rule with rule_index_at and builds
 * its month with day_calendar, which starts from settings_for_month. upgrade_rule_calendars
 * rewrites only the end of state.rules, from the first rule that must change.
 */
#include "store/rule_calendar.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

#include "base/uuid.hpp"
#include "domain/national_calendar.hpp"
#include "domain/schedule.hpp"
#include "store/working_time.hpp"

namespace app::store {

namespace {

bool in_month(const domain::DayOverride& day, std::string_view month)
{
    // A day belongs to the month when its date text begins with the month key; this is a plain
    // prefix test on the text.
    return std::string_view(day.date).starts_with(month);
}

} // namespace

Result<Rule> new_rule(const domain::Settings& settings, Instant starts_at)
{
    // The calendar is loaded before anything else, so a load failure returns before an id is
    // drawn.
    APP_ASSIGN_OR_RETURN(std::vector<domain::DayOverride> calendar, domain::national_calendar_patches());
    Rule rule;
    rule.id = new_uuid_v4();
    rule.starts_at = starts_at;
    rule.settings = settings;
    rule.calendar_policy = kNationalCalendarPolicy;
    rule.calendar_snapshot = std::move(calendar);
    return rule;
}

std::optional<std::size_t> rule_index_at(const RuleList& rules, Instant instant)
{
    // The scan runs from the end, so list order decides, not start order. With starts [t5, t3] and
    // instant t6, index 1 (t3) is returned even though the rule at index 0 (t5) also started.
    for (std::size_t index = rules.size(); index > 0; --index) {
        if (rules[index - 1].starts_at <= instant)
            return index - 1;
    }
    return std::nullopt;
}

domain::Settings settings_for_month(const Rule& rule, std::string_view month)
{
    domain::Settings settings = rule.settings;
    // The key is built as std::string because the map compares std::string keys.
    const auto patch = rule.calendar_patches.find(std::string(month));
    if (patch == rule.calendar_patches.end())
        return settings;
    const domain::Settings& patched = patch->second;
    settings.work_start = patched.work_start;
    settings.break_start = patched.break_start;
    settings.break_end = patched.break_end;
    settings.work_end = patched.work_end;
    settings.weekdays = patched.weekdays;
    // Removing first and then appending replaces the month's overrides instead of merging them;
    // overrides of other months stay as they were.
    std::erase_if(settings.overrides, [&](const domain::DayOverride& day) { return in_month(day, month); });
    for (const domain::DayOverride& day : patched.overrides) {
        if (in_month(day, month))
            settings.overrides.push_back(day);
    }
    // The check keeps a month that is already confirmed from being listed twice.
    if (std::find(settings.confirmed_months.begin(), settings.confirmed_months.end(), month)
        == settings.confirmed_months.end())
        settings.confirmed_months.emplace_back(month);
    return settings;
}

domain::Settings day_calendar(const Rule& rule, std::string_view month)
{
    domain::Settings settings = settings_for_month(rule, month);
    if (rule.calendar_policy == kNationalCalendarPolicy)
        return domain::apply_national_calendar(settings, rule.calendar_snapshot);
    return settings;
}

Result<RuleCalendar> effective_rule_calendar(const State& state, Instant instant)
{
    const Instant at = effective_time(state, instant);
    if (const auto index = rule_index_at(state.rules, at)) {
        const Rule& rule = state.rules[*index];
        // The rule is chosen at the working time, but the month comes from `instant` itself, read
        // in the rule's own settings and not a month's patch.
        APP_ASSIGN_OR_RETURN(std::string month, domain::month_key_at(instant, rule.settings));
        return RuleCalendar { day_calendar(rule, month), rule.id };
    }
    APP_ASSIGN_OR_RETURN(std::vector<domain::DayOverride> calendar, domain::national_calendar_patches());
    return RuleCalendar { domain::apply_national_calendar(state.settings, calendar), std::string {} };
}

Result<void> upgrade_rule_calendars(State& state)
{
    // Without settled time this returns before the calendar is loaded, so a load failure cannot
    // happen here.
    if (!state.settled_through)
        return {};
    const Instant settled = *state.settled_through;
    APP_ASSIGN_OR_RETURN(std::vector<domain::DayOverride> calendar, domain::national_calendar_patches());

    const RuleList& rules = state.rules;
    const auto keeps_as_is = [&](std::size_t index) {
        const Rule& rule = rules[index];
        // When the next rule starts within settled time, this rule is followed by another before
        // settled_through, so it is kept as is.
        const bool superseded_in_settled_time = index + 1 < rules.size() && rules[index + 1].starts_at <= settled;
        return superseded_in_settled_time
            || (rule.calendar_policy == kNationalCalendarPolicy && rule.calendar_snapshot == calendar);
    };
    // Every write runs this on the whole history, and nearly always nothing changes: the rules before
    // the first one that changes stay where they are.
    std::size_t first = 0;
    // For example, with rules A (superseded), B (already on the current calendar) and C (legacy),
    // first stops at 2; A and B keep their shared entries and their written text.
    while (first < rules.size() && keeps_as_is(first))
        ++first;
    if (first == rules.size())
        return {};

    std::vector<Rule> tail;
    // The +1 leaves room for one rule that is both kept and followed by its successor.
    tail.reserve(rules.size() - first + 1);
    for (std::size_t index = first; index < rules.size(); ++index) {
        // Decided while the rule is still in place: the test reads the rule itself.
        const bool keep = keeps_as_is(index);
        const Rule& rule = rules[index];
        if (keep) {
            tail.push_back(rule);
            continue;
        }
        Rule successor = rule;
        successor.id = new_uuid_v4();
        successor.starts_at = std::max(settled, rule.starts_at);
        successor.calendar_policy = kNationalCalendarPolicy;
        successor.calendar_snapshot = calendar;
        // With settled time S, a rule starting at S-1 is kept and gains a successor at S. A rule
        // starting at S+1 is dropped, and only its successor remains, at S+1.
        if (rule.starts_at <= settled)
            tail.push_back(rule);
        tail.push_back(std::move(successor));
    }
    // Nothing changes until this point, so every earlier return leaves the state as it was. Rules
    // pushed back here get new entries and so lose their kept text.
    state.rules.truncate(first);
    for (Rule& rule : tail)
        state.rules.push_back(std::move(rule));
    return {};
}

} // namespace app::store
