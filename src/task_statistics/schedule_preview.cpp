#include "task_statistics/schedule_preview.hpp"

#include "store/settlement.hpp"
#include "store/state_store.hpp"
#include "task_statistics/task_records_json.hpp"
#include "task_statistics/task_schedule.hpp"

namespace app::task_statistics {

Result<std::string> preview_task_schedule(sql::Connection& connection, const TaskSchedule& schedule, Instant now)
{
    APP_ASSIGN_OR_RETURN(store::State state, store::load_state(connection));
    if (!state.adopted_at)
        return fail(kPreviewBeforeAdoption);
    // Settling in memory brings the rules onto the current calendar and applies a settings change that
    // has come due, so the check sees the work times the user has now. The ledger rows are dropped.
    APP_TRY(store::settle_state_in_place(state, now.whole_seconds()));
    APP_TRY(check_task_times_in_work_hours(schedule, state.settings));
    return write_schedule_preview_json(TaskSchedulePreview { schedule, kPreviewNotice });
}

} // namespace app::task_statistics
