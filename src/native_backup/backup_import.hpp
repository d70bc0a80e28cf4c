#pragma once

// Bringing a backup back: the document read, checked, and swapped in whole inside one transaction,
// with the content it replaces kept as a restore point.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "collection_store/economy_migration.hpp"
#include "domain/snapshot.hpp"
#include "native_backup/backup_file.hpp"
#include "native_backup/backup_validation.hpp"
#include "platform/file_dialogs.hpp"
#include "privacy/privacy_service.hpp"
#include "privacy/privacy_status.hpp"
#include "sql/database.hpp"
#include "store/app_store.hpp"
#include "store/state.hpp"
#include "task_statistics/statistics_start.hpp"

namespace app::native_backup {

inline constexpr char kImportTooLargeText[] = "备份文件超过 300 MB，无法导入。";
inline constexpr char kFileTooLargeText[] = "备份超过300 MB。";
inline constexpr char kCannotOpenText[] = "无法读取备份文件。";
inline constexpr char kCannotStatText[] = "无法读取备份信息。";
inline constexpr char kNotTextText[] = "备份内容不是有效文本。";
inline constexpr char kFormatInvalidPrefix[] = "备份格式无效：";
inline constexpr char kOpenDialogTitle[] = "选择要恢复的禾朔桌宠备份";

// The catch-up steps an older document needs on its way in, as the database upgrade runs them. Tests
// put their own in place to watch or fail them.
struct ImportSteps {
    // Documents below schema version 6: the coin economy catch-up.
    std::function<Result<void>(sql::Connection&, store::State&, Instant now)> migrate_economy
        = collection_store::migrate_economy;
    // Documents below schema version 7: the start of the care-task statistics.
    std::function<Result<void>(sql::Connection&, store::State&, Instant now)> start_task_statistics
        = task_statistics::start_task_statistics;
    BackupSubsystemChecks checks = standard_backup_checks();
    // The longest backup text and file (kMaxBackupBytes); tests read the limit's cases with a smaller one.
    std::size_t max_bytes = kMaxBackupBytes;
};

// Replaces the user's content with the document `text` at `now`. The caller holds the store lock.
// Nothing is written unless the whole document reads and passes every check; then in one write
// transaction the present content becomes a restore point, every table of the user's data is
// rewritten from the document, the catch-up steps run, and the state is saved. Returns the snapshot of
// the imported state at `now`.
//
// When the present content cannot be assembled into a document (a State row damaged by hand, say),
// the restore point keeps the raw stored texts instead, so the import is still the way back and the
// damaged content is kept, not thrown away.
// The text is taken over and let go as soon as it is read into the document, so the import never holds
// the text, the document and the restore point at once.
[[nodiscard]] Result<domain::Snapshot> import_backup(
    sql::Connection& connection, std::string text, Instant now, const ImportSteps& steps = {});

// The restore point's text when the present content does not build into a document: the app_state
// row text and every row of the replaced tables, each column as it is stored.
[[nodiscard]] Result<std::string> raw_restore_point(sql::Connection& connection, Instant now);

// Reads a backup file: refused with "备份超过300 MB。" when it holds more than `max_bytes`
// (300,000,000), checked by its size before a byte is read, and again by what was read. Anything
// but a regular file (a directory, named pipe, socket or device) is refused as unreadable
// ("无法读取备份文件。") without waiting on it.
[[nodiscard]] Result<std::string> read_backup_file(
    const std::filesystem::path& path, std::size_t max_bytes = kMaxBackupBytes);

// What the restore needs of the running program.
struct RestoreContext {
    privacy::PrivacyService& privacy;
    store::AppStore& store;
    std::function<Instant()> now;
    ImportSteps steps;
};

struct RestoreOutcome {
    domain::Snapshot snapshot;
    privacy::PrivacyStatus status;
};

// The protection unlocked ("privacy_locked: ...", "金额保护暂不可用。" when its lock is poisoned), the
// file read with no lock held, then the privacy lock with the protection still unlocked, the store
// lock ("本地存档暂不可用。"), the import; on success the protection is locked as the lock command
// locks it and its new status returned.
[[nodiscard]] Result<RestoreOutcome> restore_backup_file(RestoreContext& context, const std::filesystem::path& path);

platform::DialogOptions import_dialog_options(std::optional<std::string> parent_window);

// Shows the open dialog with no lock held, then restores the chosen file. None when cancelled;
// "备份路径无效。" when the choice is no file-system path.
[[nodiscard]] Result<std::optional<RestoreOutcome>> import_backup_with_dialog(
    platform::FileDialogs& dialogs, std::optional<std::string> parent_window, RestoreContext& context);

} // namespace app::native_backup
