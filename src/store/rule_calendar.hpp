#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "domain/settings.hpp"
#include "store/state.hpp"

namespace app::store {

// The rule machinery that settlement, the snapshot, the daily tasks, the reminders and the backup
// checks share: which rule is in force, what its settings are in a given month, and moving the rules
// still in force onto the current built-in holiday calendar.

// A new rule starting at `starts_at` with a fresh UUID, the given settings, no month patches, and the
// built-in holiday calendar as it stands now ("national-v1"). Fails with the calendar's load text.
[[nodiscard]] Result<Rule> new_rule(const domain::Settings& settings, Instant starts_at);

// The index of the rule in force at `instant`: the last one in list order that starts at or before
// it. None when no rule has started yet.
std::optional<std::size_t> rule_index_at(const RuleList& rules, Instant instant);

// The rule's settings for the month "YYYY-MM". When the rule has a patch for exactly that month, the
// patch's four work times and weekdays replace the rule's, the rule's overrides of the month give way
// to the patch's overrides of the month (in the patch's order), and the month counts as confirmed.
// Name, salary, basis, zone and display flags always stay the rule's own. Never fails.
domain::Settings settings_for_month(const Rule& rule, std::string_view month);

// `settings_for_month`, with the rule's own copy of the holiday calendar laid under the overrides
// when the rule follows the national calendar. A legacy rule gets no holiday calendar.
domain::Settings day_calendar(const Rule& rule, std::string_view month);

// The settings in force at an instant and the id of the rule they come from.
struct RuleCalendar {
    domain::Settings settings;
    std::string rule_id; // empty when no rule applies
};

// The rule in force at the store's working time for `instant` (cut to whole seconds, never before
// `last_clock`) gives `day_calendar` for the month of `instant` itself in that rule's zone. Without
// such a rule, the state's own settings over the current built-in calendar, with an empty rule id.
// Fails with "排班时区无效。" or the calendar's load text.
[[nodiscard]] Result<RuleCalendar> effective_rule_calendar(const State& state, Instant instant);

// Moves every rule that still rules time after `settled_through` onto the current built-in holiday
// calendar: such a rule (unless it already carries exactly that calendar) is followed by a successor
// with a new id, starting at the later of `settled_through` and its own start, with the same settings
// and month patches; a rule starting after `settled_through` is replaced by its successor. Settled
// time keeps the calendar it was settled with, so its income never changes after the fact. Nothing
// happens without `settled_through`; running it twice changes nothing more. Fails with the calendar's
// load text, leaving the state unchanged.
[[nodiscard]] Result<void> upgrade_rule_calendars(State& state);

} // namespace app::store
