#pragma once

#include <string>

#include "base/result.hpp"
#include "lib/app.hpp"
#include "lib/command_call.hpp"
#include "lib/runtime/asio.hpp"

namespace app::lib {

// The body of `import_backup_file`: the privacy gate (no dialog opens while the protection is locked),
// then the open dialog and the restore as one job on the blocking pool. On success, in this order: the
// work-reminder clock moves to now, "privacy_changed" with the now locked status, "state_changed" and
// "daily_tasks_changed", "manual_reminders_changed" and "reminder_delivery_changed"; the reply is the
// privacy envelope of the imported snapshot (masked, the protection being locked). A cancelled dialog
// replies with data null; a failure sends nothing.
asio::awaitable<Result<std::string>> run_import_backup_file(App& app, CommandCall call);

} // namespace app::lib
