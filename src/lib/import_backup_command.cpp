/*
 * Runs the restore-from-backup command after finding the privacy and store services and confirming
 * that the protection is unlocked. A single job on the blocking pool opens the dialog, restores,
 * resets the reminders, sends the events and builds the reply. A cancelled dialog replies with a
 * privacy-wrapped JSON null and sends nothing. A job that does not complete gives the fixed
 * not-completed text.
 */
#include "lib/import_backup_command.hpp"

#include <optional>
#include <utility>

#include "lib/events.hpp"
#include "lib/privacy_gate.hpp"
#include "lib/runtime/co_return.hpp"
#include "lib/store_lock.hpp"
#include "native_backup/backup_import.hpp"
#include "privacy/lock_state.hpp"
#include "shell/reminder_cards.hpp"
#include "work_reminders/work_reminders.hpp"

namespace app::lib {

namespace {

// Reply text used when the blocking job does not complete.
constexpr char kImportNotCompleted[] = "恢复备份未完成。";

} // namespace

asio::awaitable<Result<std::string>> run_import_backup_file(App& app, CommandCall call)
{
    APP_CO_ASSIGN_OR_RETURN(
        privacy::PrivacyService * privacy_service, call.service<privacy::PrivacyService>(app, "privacy"));
    APP_CO_ASSIGN_OR_RETURN(store::AppStore * store, call.service<store::AppStore>(app, "store"));
    // Checked before the job is queued, so a locked protection opens no dialog.
    APP_CO_TRY(privacy::require_unlocked(*privacy_service));

    auto job = [&app, privacy = privacy_service, store]() -> Result<std::string> {
        native_backup::RestoreContext context { *privacy, *store, [&app] { return read_utc_now(app); }, {} };
        APP_ASSIGN_OR_RETURN(std::optional<native_backup::RestoreOutcome> outcome,
            native_backup::import_backup_with_dialog(app.platform().dialogs, std::string("main"), context));
        if (!outcome) {
            // The cancel reply also goes through the privacy wrapper, so both outcomes reply with
            // an envelope.
            APP_ASSIGN_OR_RETURN(privacy::PrivacyEnvelope envelope, wrap_privacy_value(app, nlohmann::json(nullptr)));
            return envelope_reply_text(envelope);
        }
        // Work reminders worked out against the replaced content must not fire for the restored one,
        // and no card of it stays up.
        if (auto* shell_state = app.services().get<shell::ShellState>())
            shell::post_reminder_reset(*shell_state);
        else if (auto* reminders = app.services().get<work_reminders::WorkReminders>())
            work_reminders::reset_work_reminder_clock(*reminders, read_utc_now(app));
        // Events go out only after the reminder reset: the privacy status first, then the restored
        // snapshot, then manual reminders.
        emit_privacy_changed(app, outcome->status);
        emit_state_changed(app, outcome->snapshot);
        emit_manual_reminders_changed(app);
        // The success reply is the envelope of the restored snapshot.
        APP_ASSIGN_OR_RETURN(privacy::PrivacyEnvelope envelope, wrap_privacy_reply(app, outcome->snapshot));
        return envelope_reply_text(envelope);
    };
    // The job runs off the coroutine, and completed_or turns a job that did not complete into the
    // fixed message.
    auto done = co_await app.runtime().run_blocking(job);
    co_return runtime::completed_or(std::move(done), kImportNotCompleted);
}

} // namespace app::lib
