#include "lib/export_backup_command.hpp"

#include <optional>
#include <utility>

#include "base/json/writer.hpp"
#include "lib/runtime/co_return.hpp"
#include "lib/store_lock.hpp"
#include "native_backup/backup_file.hpp"
#include "privacy/lock_state.hpp"

namespace app::lib {

namespace {

using native_backup::export_backup_with_dialog;
using native_backup::ExportContext;

constexpr char kExportNotCompleted[] = "导出备份未完成。";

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

asio::awaitable<Result<std::string>> run_export_backup_file(App& app, CommandCall call)
{
    APP_CO_ASSIGN_OR_RETURN(
        privacy::PrivacyService * privacy_service, call.service<privacy::PrivacyService>(app, "privacy"));
    APP_CO_ASSIGN_OR_RETURN(store::AppStore * store, call.service<store::AppStore>(app, "store"));
    // The gate: a locked protection opens no dialog. The lock is released before the job starts.
    APP_CO_TRY(privacy::require_unlocked(*privacy_service));

    auto job = [&app, privacy = privacy_service, store]() -> Result<std::string> {
        ExportContext context { *privacy, *store, [&app] { return read_utc_now(app); } };
        // The window system is the main thread's; the dialog resolves the owner there and goes without
        // one when the main window does not exist.
        APP_ASSIGN_OR_RETURN(std::optional<std::string> path,
            export_backup_with_dialog(app.platform().dialogs, std::string("main"), context));
        return path_reply(path);
    };
    auto done = co_await app.runtime().run_blocking(job);
    co_return runtime::completed_or(std::move(done), kExportNotCompleted);
}

} // namespace app::lib
