// Commands of the backup file: export and import. Both pass the privacy gate first (no dialog opens
// while the protection is locked), then run the dialog and the file work as one job on the blocking
// pool; a job that ends abnormally gives its own "not completed" text.

#include <optional>
#include <string>
#include <utility>

#include "base/json/writer.hpp"
#include "lib/app/store_lock.hpp"
#include "lib/bridge/command_bodies.hpp"
#include "lib/bridge/events.hpp"
#include "lib/bridge/privacy_gate.hpp"
#include "lib/commands/services.hpp"
#include "lib/runtime/co_return.hpp"
#include "native_backup/backup_file.hpp"
#include "native_backup/backup_import.hpp"
#include "privacy/lock_state.hpp"
#include "shell/reminder_cards.hpp"
#include "work_reminders/work_reminders.hpp"

namespace app::lib {

namespace {

constexpr char kExportNotCompleted[] = "导出备份未完成。";
constexpr char kImportNotCompleted[] = "恢复备份未完成。";

std::string path_reply(const std::optional<std::string>& path)
{
    json::JsonWriter writer;
    if (path)
        writer.value(*path);
    else
        writer.null();
    return std::move(writer).take();
}

} // namespace

// The reply is the written file's path as a JSON string, or null when the dialog was cancelled. No
// event is sent.
asio::awaitable<Result<std::string>> handle_export_backup_file(App& app, CommandCall call)
{
    APP_CO_ASSIGN_OR_RETURN(privacy::PrivacyService * privacy, privacy_service(app, call));
    APP_CO_ASSIGN_OR_RETURN(store::AppStore * store, main_store(app, call));
    // The gate: a locked protection opens no dialog. The lock is released before the job starts.
    APP_CO_TRY(privacy::require_unlocked(*privacy));

    auto job = [&app, privacy, store]() -> Result<std::string> {
        native_backup::ExportContext context { *privacy, *store, [&app] { return read_utc_now(app); } };
        // The window system is the main thread's; the dialog resolves the owner there and goes without
        // one when the main window does not exist.
        APP_ASSIGN_OR_RETURN(std::optional<std::string> path,
            native_backup::export_backup_with_dialog(app.platform().dialogs, std::string("main"), context));
        return path_reply(path);
    };
    auto done = co_await app.runtime().run_blocking(job);
    co_return runtime::completed_or(std::move(done), kExportNotCompleted);
}

// On success, in this order: the work-reminder clock moves to now, "privacy_changed" with the now
// locked status, "state_changed" and "daily_tasks_changed", "manual_reminders_changed" and
// "reminder_delivery_changed"; the reply is the privacy envelope of the imported snapshot (masked, the
// protection being locked). A cancelled dialog replies with data null; a failure sends nothing.
asio::awaitable<Result<std::string>> handle_import_backup_file(App& app, CommandCall call)
{
    APP_CO_ASSIGN_OR_RETURN(privacy::PrivacyService * privacy, privacy_service(app, call));
    APP_CO_ASSIGN_OR_RETURN(store::AppStore * store, main_store(app, call));
    APP_CO_TRY(privacy::require_unlocked(*privacy));

    auto job = [&app, privacy, store]() -> Result<std::string> {
        native_backup::RestoreContext context { *privacy, *store, [&app] { return read_utc_now(app); }, {} };
        APP_ASSIGN_OR_RETURN(std::optional<native_backup::RestoreOutcome> outcome,
            native_backup::import_backup_with_dialog(app.platform().dialogs, std::string("main"), context));
        if (!outcome) {
            APP_ASSIGN_OR_RETURN(privacy::PrivacyEnvelope envelope, wrap_privacy_value(app, nlohmann::json(nullptr)));
            return envelope_reply_text(envelope);
        }
        // Work reminders worked out against the replaced content must not fire for the restored one,
        // and no card of it stays up.
        if (auto* shell_state = app.services().get<shell::ShellState>())
            shell::post_reminder_reset(*shell_state);
        else if (auto* reminders = app.services().get<work_reminders::WorkReminders>())
            work_reminders::reset_work_reminder_clock(*reminders, read_utc_now(app));
        emit_privacy_changed(app, outcome->status);
        emit_state_changed(app, outcome->snapshot);
        emit_manual_reminders_changed(app);
        APP_ASSIGN_OR_RETURN(privacy::PrivacyEnvelope envelope, wrap_privacy_reply(app, outcome->snapshot));
        return envelope_reply_text(envelope);
    };
    auto done = co_await app.runtime().run_blocking(job);
    co_return runtime::completed_or(std::move(done), kImportNotCompleted);
}

} // namespace app::lib
