// Commands over the main store: the snapshot, care tasks, settings and salary, adoption and the
// wallet. Each reads its arguments, takes the store lock (directly, or inside the privacy protection
// for the salary and the adoption), reads the clock, runs one store operation and releases the lock;
// only then does it send its events and pass its reply through the privacy gate. A failed operation
// sends no event at all. The catalogue and the collection status are served here too. The care-task
// commands wait for their operations: they read their arguments exactly as they will and then say they
// are not available yet.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "collection_store/collection_status.hpp"
#include "domain/settings.hpp"
#include "domain/settings_json.hpp"
#include "lib/command_bodies.hpp"
#include "lib/commands/arguments.hpp"
#include "lib/events.hpp"
#include "lib/pet_window.hpp"
#include "lib/privacy_gate.hpp"
#include "lib/privacy_gated.hpp"
#include "lib/store_lock.hpp"
#include "privacy/privacy_service.hpp"
#include "store/app_store.hpp"
#include "store/settings_change.hpp"
#include "store/settings_preview.hpp"
#include "store/snapshot_builder.hpp"
#include "store/wallet_ledger.hpp"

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
    APP_TRY(main_store(app, call));
    return call.not_yet_available();
}

Result<std::string> handle_preview_task_schedule(App& app, CommandCall& call)
{
    APP_TRY(main_store(app, call));
    APP_TRY(call.args.read<PreviewTaskScheduleArgs>());
    return call.not_yet_available();
}

Result<std::string> handle_save_task_schedule(App& app, CommandCall& call)
{
    APP_TRY(main_store(app, call));
    APP_TRY(call.args.read<SaveTaskScheduleArgs>());
    return call.not_yet_available();
}

Result<std::string> handle_save_task_schedule_patch(App& app, CommandCall& call)
{
    APP_TRY(main_store(app, call));
    APP_TRY(call.args.read<SaveTaskSchedulePatchArgs>());
    return call.not_yet_available();
}

namespace {

Result<std::string> task_action(App& app, CommandCall& call)
{
    APP_TRY(main_store(app, call));
    APP_TRY(call.args.read<TaskActionArgs>());
    return call.not_yet_available();
}

} // namespace

Result<std::string> handle_complete_task(App& app, CommandCall& call)
{
    return task_action(app, call);
}

Result<std::string> handle_snooze_task(App& app, CommandCall& call)
{
    return task_action(app, call);
}

Result<std::string> handle_skip_task(App& app, CommandCall& call)
{
    return task_action(app, call);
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
