// Commands of today's care tasks: the list, the schedule's preview and saves, and the three task
// actions. Each takes the store lock, reads the clock, runs one operation and releases the lock; only
// then does a success send its events and pass its reply through the privacy gate (the preview holds no
// amount and skips it). A failure sends nothing.

#include <string>
#include <string_view>

#include "lib/app/store_lock.hpp"
#include "lib/bridge/command_bodies.hpp"
#include "lib/bridge/events.hpp"
#include "lib/bridge/privacy_gate.hpp"
#include "lib/commands/services.hpp"
#include "lib/commands/tasks_args.hpp"
#include "store/request_log.hpp"
#include "task_replanning/task_operations.hpp"
#include "task_statistics/schedule_preview.hpp"
#include "task_statistics/task_records_json.hpp"

namespace app::lib {

// The schedule and its patch are held as plain JSON here and read as their records by the bodies,
// after the request id, so a missing request id is named before a malformed schedule.
const ArgsDecl<PreviewTaskScheduleArgs>& command_args_decl(ArgsTag<PreviewTaskScheduleArgs>)
{
    static const ArgsDecl<PreviewTaskScheduleArgs> decl { {
        arg("schedule", &PreviewTaskScheduleArgs::schedule).holding<task_statistics::TaskSchedule>(),
    } };
    return decl;
}

const ArgsDecl<SaveTaskScheduleArgs>& command_args_decl(ArgsTag<SaveTaskScheduleArgs>)
{
    static const ArgsDecl<SaveTaskScheduleArgs> decl { {
        arg("schedule", &SaveTaskScheduleArgs::schedule).holding<task_statistics::TaskSchedule>(),
        arg("requestId", &SaveTaskScheduleArgs::request_id),
    } };
    return decl;
}

const ArgsDecl<SaveTaskSchedulePatchArgs>& command_args_decl(ArgsTag<SaveTaskSchedulePatchArgs>)
{
    static const ArgsDecl<SaveTaskSchedulePatchArgs> decl { {
        arg("patch", &SaveTaskSchedulePatchArgs::patch).holding<task_statistics::TaskSchedulePatch>(),
        arg("expectedSchedule", &SaveTaskSchedulePatchArgs::expected_schedule).holding<task_statistics::TaskSchedule>(),
        arg("requestId", &SaveTaskSchedulePatchArgs::request_id),
    } };
    return decl;
}

const ArgsDecl<TaskActionArgs>& command_args_decl(ArgsTag<TaskActionArgs>)
{
    static const ArgsDecl<TaskActionArgs> decl { {
        arg("id", &TaskActionArgs::id),
        arg("requestId", &TaskActionArgs::request_id),
    } };
    return decl;
}

namespace {

Result<std::string> wrap_daily_tasks(App& app, const task_statistics::DailyTasks& tasks)
{
    return wrap_privacy_reply_with(app, [&] {
        return task_statistics::daily_tasks_to_json_value(tasks);
    }).map(envelope_reply_text);
}

// A schedule save changes only the task list: `daily_tasks_changed` with null to every window.
void emit_daily_tasks_changed(App& app)
{
    app.emit(event::kDailyTasksChanged, "null");
}

// The three task actions differ only in their kind. A success (a replay included) tells the pet
// window and the pages through the result's snapshot; a failure sends nothing.
Result<std::string> task_action(App& app, CommandCall& call, std::string_view kind)
{
    APP_ASSIGN_OR_RETURN(store::AppStore * store, main_store(app, call));
    APP_TRY(call.args.read<TaskActionArgs>());
    APP_ASSIGN_OR_RETURN(std::string id, call.args.string("id"));
    APP_ASSIGN_OR_RETURN(std::string request_id, call.args.string("requestId"));
    APP_ASSIGN_OR_RETURN(task_statistics::TaskActionResult result,
        with_store_at_now(app, *store, [&](sql::Connection& connection, Instant now) {
            return task_replanning::apply_task_action(connection, kind, id, request_id, now);
        }));
    emit_state_changed(app, result.snapshot);
    return wrap_privacy_reply_with(app, [&] {
        return task_statistics::task_action_result_to_json_value(result);
    }).map(envelope_reply_text);
}

} // namespace

Result<std::string> handle_list_daily_tasks(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(store::AppStore * store, main_store(app, call));
    // The list may save settlement and refresh work, yet nothing the user did changed: only the gate's
    // privacy_changed goes out.
    APP_ASSIGN_OR_RETURN(
        task_statistics::DailyTasks tasks, with_store_at_now(app, *store, [](sql::Connection& connection, Instant now) {
            return task_replanning::list_daily_tasks(connection, now);
        }));
    return wrap_daily_tasks(app, tasks);
}

Result<std::string> handle_preview_task_schedule(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(store::AppStore * store, main_store(app, call));
    APP_TRY(call.args.read<PreviewTaskScheduleArgs>());
    APP_ASSIGN_OR_RETURN(
        task_statistics::TaskSchedule schedule, call.args.record<task_statistics::TaskSchedule>("schedule"));
    // The preview holds no amount: plain JSON, no gate and no event.
    return with_store_at_now(app, *store, [&](sql::Connection& connection, Instant now) {
        return task_statistics::preview_task_schedule(connection, schedule, now);
    });
}

Result<std::string> handle_save_task_schedule(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(store::AppStore * store, main_store(app, call));
    APP_TRY(call.args.read<SaveTaskScheduleArgs>());
    APP_ASSIGN_OR_RETURN(
        task_statistics::TaskSchedule schedule, call.args.record<task_statistics::TaskSchedule>("schedule"));
    APP_ASSIGN_OR_RETURN(std::string request_id, call.args.string("requestId"));
    APP_ASSIGN_OR_RETURN(task_statistics::DailyTasks tasks,
        with_store_at_now(app, *store, [&](sql::Connection& connection, Instant now) {
            return task_replanning::save_task_schedule(connection, schedule, request_id, now);
        }));
    emit_daily_tasks_changed(app);
    return wrap_daily_tasks(app, tasks);
}

Result<std::string> handle_save_task_schedule_patch(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(store::AppStore * store, main_store(app, call));
    APP_TRY(call.args.read<SaveTaskSchedulePatchArgs>());
    APP_ASSIGN_OR_RETURN(
        task_statistics::TaskSchedulePatch patch, call.args.record<task_statistics::TaskSchedulePatch>("patch"));
    APP_ASSIGN_OR_RETURN(
        task_statistics::TaskSchedule expected, call.args.record<task_statistics::TaskSchedule>("expectedSchedule"));
    APP_ASSIGN_OR_RETURN(std::string request_id, call.args.string("requestId"));
    APP_ASSIGN_OR_RETURN(task_statistics::DailyTasks tasks,
        with_store_at_now(app, *store, [&](sql::Connection& connection, Instant now) {
            return task_replanning::save_task_schedule_patch(connection, patch, expected, request_id, now);
        }));
    emit_daily_tasks_changed(app);
    return wrap_daily_tasks(app, tasks);
}

Result<std::string> handle_complete_task(App& app, CommandCall& call)
{
    return task_action(app, call, store::tag::kTaskComplete);
}

Result<std::string> handle_snooze_task(App& app, CommandCall& call)
{
    return task_action(app, call, store::tag::kTaskSnooze);
}

Result<std::string> handle_skip_task(App& app, CommandCall& call)
{
    return task_action(app, call, store::tag::kTaskSkip);
}

} // namespace app::lib
