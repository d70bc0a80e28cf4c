#include "work_reminders/work_day_context.hpp"

#include <utility>

#include "domain/schedule.hpp"
#include "store/rule_calendar.hpp"
#include "store/settlement.hpp"
#include "store/state_store.hpp"

namespace app::work_reminders {

Result<std::optional<WorkDayContext>> load_work_day_context(sql::Connection& connection, Instant now)
{
    APP_ASSIGN_OR_RETURN(store::State state, store::load_state(connection));
    if (!state.adopted_at)
        return std::optional<WorkDayContext> {};
    // The state is this function's own copy and is never saved, so a failure half-way leaves nothing
    // behind and the copying variant is not needed.
    APP_TRY(store::settle_state_in_place(state, now));
    if (state.last_clock && *state.last_clock > now)
        return std::optional<WorkDayContext> {};

    APP_ASSIGN_OR_RETURN(store::RuleCalendar in_force, store::effective_rule_calendar(state, now));
    APP_ASSIGN_OR_RETURN(TimeZone zone, domain::parse_schedule_timezone(in_force.settings));
    APP_ASSIGN_OR_RETURN(
        domain::DaySchedule schedule, domain::work_day_for_date(in_force.settings, zone.local_date(now)));
    return std::optional<WorkDayContext>(work_day_context_of(std::move(schedule)));
}

} // namespace app::work_reminders
