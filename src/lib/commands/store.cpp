// Commands over the main store: the snapshot, care tasks, settings and salary, adoption and the
// wallet. Each reads its arguments, takes the store lock (directly, or inside the privacy protection
// for the salary and the adoption), reads the clock, runs one store operation and releases the lock;
// only then does it send its events and pass its reply through the privacy gate. A failed operation
// sends no event at all. The catalogue and the collection status are served here too.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "collection_store/collection_status.hpp"
#include "domain/settings.hpp"
#include "domain/settings_json.hpp"
#include "lib/app.hpp"
#include "lib/command_bodies.hpp"
#include "lib/commands/arguments.hpp"
#include "lib/events.hpp"
#include "lib/pet_window.hpp"
#include "lib/privacy_gate.hpp"
#include "lib/privacy_gated.hpp"
#include "lib/store_lock.hpp"
#include "privacy/privacy_service.hpp"
#include "store/app_store.hpp"
#include "store/request_log.hpp"
#include "store/settings_change.hpp"
#include "store/settings_preview.hpp"
#include "store/snapshot_builder.hpp"
#include "store/wallet_ledger.hpp"
#include "task_replanning/task_operations.hpp"
#include "task_statistics/schedule_preview.hpp"
#include "task_statistics/task_records_json.hpp"

namespace app::lib {

namespace {

Result<store::AppStore*> main_store(App& app, const CommandCall& call)
{
    return call.service<store::AppStore>(app, "store");
}

Result<privacy::PrivacyService*> privacy_service(App& app, const CommandCall& call)
{
    return call.service<privacy::PrivacyService>(app, "privacy");
}

// After a write that returns a snapshot, with no lock held: the change notice, then the gate, whose
// privacy_changed follows state_changed and daily_tasks_changed. A replayed request comes back here
// like a first success, so the pages hear of it again.
Result<std::string> reply_written_snapshot(App& app, Result<domain::Snapshot> written)
{
    if (!written)
        return fail(std::move(written.error()));
    emit_state_changed(app, *written);
    return wrap_privacy_reply(app, *written).map(envelope_reply_text);
}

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

template<typename Reply> Result<std::string> reply_through_gate(App& app, Result<Reply> reply)
{
    if (!reply)
        return fail(std::move(reply.error()));
    return wrap_privacy_reply(app, *reply).map(envelope_reply_text);
}

} // namespace

Result<std::string> handle_get_snapshot(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(store::AppStore * store, main_store(app, call));
    APP_ASSIGN_OR_RETURN(domain::Snapshot snapshot,
        with_store_at_now(app, *store,
            [](sql::Connection& connection, Instant now) { return store::refresh_snapshot(connection, now); }));
    // Looking may have settled salary and saved it, yet nothing the user did changed: the pet window
    // follows the snapshot, and no state_changed goes out.
    apply_pet_window_state(app, pet_window_state_of(snapshot));
    return wrap_privacy_reply(app, snapshot).map(envelope_reply_text);
}

Result<std::string> handle_get_catalog(App& app, CommandCall& call)
{
    // The catalogue is built in memory: no store, no lock, no clock.
    APP_TRY(privacy_service(app, call));
    return wrap_catalog_reply(app).map(envelope_reply_text);
}

Result<std::string> handle_get_collection_status(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(store::AppStore * store, main_store(app, call));
    APP_TRY(privacy_service(app, call));
    // Only the snapshot transaction needs the store; the status is judged from the snapshot alone,
    // after the lock is released. Settlement saved on the way changes nothing the user did, so only
    // the gate's privacy_changed goes out.
    APP_ASSIGN_OR_RETURN(domain::Snapshot snapshot,
        with_store_at_now(app, *store,
            [](sql::Connection& connection, Instant now) { return store::refresh_snapshot(connection, now); }));
    return reply_through_gate(app, collection_store::collection_status(std::move(snapshot)));
}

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

namespace {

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

Result<std::string> handle_adopt_pet(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(store::AppStore * store, main_store(app, call));
    APP_ASSIGN_OR_RETURN(AdoptPetArgs args, call.args.read<AdoptPetArgs>());
    APP_ASSIGN_OR_RETURN(privacy::PrivacyService * privacy, privacy_service(app, call));
    return reply_written_snapshot(app, adopt_pet_unlocked(app, *privacy, *store, args.settings, args.request_id));
}

Result<std::string> handle_preview_public_settings(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(store::AppStore * store, main_store(app, call));
    APP_ASSIGN_OR_RETURN(PreviewPublicSettingsArgs args, call.args.read<PreviewPublicSettingsArgs>());
    return reply_through_gate(app, with_store_at_now(app, *store, [&](sql::Connection& connection, Instant now) {
        return store::preview_public_settings(connection, args.patch, args.effective, now);
    }));
}

Result<std::string> handle_apply_public_settings(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(store::AppStore * store, main_store(app, call));
    APP_ASSIGN_OR_RETURN(ApplyPublicSettingsArgs args, call.args.read<ApplyPublicSettingsArgs>());
    return reply_written_snapshot(app, with_store_at_now(app, *store, [&](sql::Connection& connection, Instant now) {
        return store::apply_public_settings(
            connection, args.patch, args.effective, args.request_id, args.expected_revision, now);
    }));
}

Result<std::string> handle_preview_salary_change(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(store::AppStore * store, main_store(app, call));
    APP_ASSIGN_OR_RETURN(PreviewSalaryChangeArgs args, call.args.read<PreviewSalaryChangeArgs>());
    APP_ASSIGN_OR_RETURN(privacy::PrivacyService * privacy, privacy_service(app, call));
    return reply_through_gate(app, preview_salary_change_unlocked(app, *privacy, *store, args.patch, args.effective));
}

Result<std::string> handle_apply_salary_change(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(store::AppStore * store, main_store(app, call));
    APP_ASSIGN_OR_RETURN(ApplySalaryChangeArgs args, call.args.read<ApplySalaryChangeArgs>());
    APP_ASSIGN_OR_RETURN(privacy::PrivacyService * privacy, privacy_service(app, call));
    return reply_written_snapshot(app,
        apply_salary_change_unlocked(
            app, *privacy, *store, args.patch, args.effective, args.request_id, args.expected_revision));
}

Result<std::string> handle_list_wallet_entries(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(store::AppStore * store, main_store(app, call));
    APP_ASSIGN_OR_RETURN(ListWalletEntriesArgs args, call.args.read<ListWalletEntriesArgs>());
    APP_TRY(privacy_service(app, call));
    // No clock: the ledger is read as it stands. The store clamps the limit to 1..500.
    return reply_through_gate(app, with_store(*store, [&](sql::Connection& connection) {
        return store::query_wallet_entries(connection, args.limit);
    }));
}

} // namespace app::lib
