// Commands over the main store: the snapshot, care tasks, settings and salary, adoption and the
// wallet. Their operations arrive with the store's transaction frame; until then each reads its
// arguments exactly as it will and then says it is not available yet.

#include "domain/settings.hpp"
#include "domain/settings_json.hpp"
#include "lib/command_bodies.hpp"
#include "privacy/privacy_service.hpp"
#include "store/app_store.hpp"

namespace app::lib {

namespace {

// Looks up the service registered as "store". Every store command except the catalog calls this
// before reading arguments, so a missing store outranks bad arguments.
Result<store::AppStore*> main_store(App& app, const CommandCall& call)
{
    return call.service<store::AppStore>(app, "store");
}

} // namespace

Result<std::string> handle_get_snapshot(App& app, CommandCall& call)
{
    APP_TRY(main_store(app, call));
    return call.not_yet_available();
}

// The catalog needs no store, so this is the only command here that replies not-yet-available
// unconditionally.
Result<std::string> handle_get_catalog(App&, CommandCall& call)
{
    return call.not_yet_available();
}

Result<std::string> handle_get_collection_status(App& app, CommandCall& call)
{
    APP_TRY(main_store(app, call));
    return call.not_yet_available();
}

Result<std::string> handle_list_daily_tasks(App& app, CommandCall& call)
{
    APP_TRY(main_store(app, call));
    return call.not_yet_available();
}

// Preview takes only the schedule. Save adds requestId, and the patch form adds expectedSchedule,
// matching the fields of the task argument records.
Result<std::string> handle_preview_task_schedule(App& app, CommandCall& call)
{
    APP_TRY(main_store(app, call));
    APP_TRY(call.args.any_value("schedule"));
    return call.not_yet_available();
}

Result<std::string> handle_save_task_schedule(App& app, CommandCall& call)
{
    APP_TRY(main_store(app, call));
    APP_TRY(call.args.any_value("schedule"));
    APP_TRY(call.args.string("requestId"));
    return call.not_yet_available();
}

// Reads "patch", "expectedSchedule" and "requestId", in that order, after the store check.
Result<std::string> handle_save_task_schedule_patch(App& app, CommandCall& call)
{
    APP_TRY(main_store(app, call));
    APP_TRY(call.args.any_value("patch"));
    APP_TRY(call.args.any_value("expectedSchedule"));
    APP_TRY(call.args.string("requestId"));
    return call.not_yet_available();
}

namespace {

// Common checks of complete, snooze and skip: store, then "id" and "requestId", the two fields of
// TaskActionArgs.
Result<std::string> task_action(App& app, CommandCall& call)
{
    APP_TRY(main_store(app, call));
    APP_TRY(call.args.string("id"));
    APP_TRY(call.args.string("requestId"));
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
    APP_TRY(main_store(app, call));
    // "settings" is parsed through domain::read_settings, so settings that fail to read are
    // refused here, ahead of the requestId check.
    APP_TRY(call.args.read_with<domain::Settings>("settings", domain::read_settings));
    APP_TRY(call.args.string("requestId"));
    return call.not_yet_available();
}

Result<std::string> handle_preview_public_settings(App& app, CommandCall& call)
{
    APP_TRY(main_store(app, call));
    // "patch" must read as a PublicSettingsPatch record, and "effective" as a string.
    APP_TRY(call.args.record<domain::PublicSettingsPatch>("patch"));
    APP_TRY(call.args.string("effective"));
    return call.not_yet_available();
}

// Apply adds requestId and expectedRevision to the preview's arguments; the salary pair below
// follows the same pattern with a SalaryPatch.
Result<std::string> handle_apply_public_settings(App& app, CommandCall& call)
{
    APP_TRY(main_store(app, call));
    APP_TRY(call.args.record<domain::PublicSettingsPatch>("patch"));
    APP_TRY(call.args.string("effective"));
    APP_TRY(call.args.string("requestId"));
    APP_TRY(call.args.u64("expectedRevision"));
    return call.not_yet_available();
}

Result<std::string> handle_preview_salary_change(App& app, CommandCall& call)
{
    APP_TRY(main_store(app, call));
    APP_TRY(call.args.record<domain::SalaryPatch>("patch"));
    APP_TRY(call.args.string("effective"));
    return call.not_yet_available();
}

Result<std::string> handle_apply_salary_change(App& app, CommandCall& call)
{
    APP_TRY(main_store(app, call));
    APP_TRY(call.args.record<domain::SalaryPatch>("patch"));
    APP_TRY(call.args.string("effective"));
    APP_TRY(call.args.string("requestId"));
    APP_TRY(call.args.u64("expectedRevision"));
    return call.not_yet_available();
}

// "limit" is read as an unsigned 32-bit number, the type of ListWalletEntriesArgs::limit.
Result<std::string> handle_list_wallet_entries(App& app, CommandCall& call)
{
    APP_TRY(main_store(app, call));
    APP_TRY(call.args.u32("limit"));
    return call.not_yet_available();
}

} // namespace app::lib
