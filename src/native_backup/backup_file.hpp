#pragma once

// Writing the backup to a file the user chose: the save dialog, the privacy and store locks, and a
// write that never leaves a half-written or world-readable file behind.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "platform/file_dialogs.hpp"
#include "privacy/privacy_service.hpp"
#include "store/app_store.hpp"

namespace app::native_backup {

inline constexpr char kCannotCreateText[] = "无法写入备份文件。";
inline constexpr char kSaveFailedText[] = "备份文件保存失败。";
inline constexpr char kTooLargeText[] = "备份文件超过 300 MB，无法导出。";
inline constexpr char kPathInvalidText[] = "备份路径无效。";
inline constexpr char kStoreUnavailableText[] = "本地存档暂不可用。";
// The longest backup: about twice what ten years of full care write (every task of the default schedule
// acted on every working day, reminders and shop visits: 153 MB in the store-life benchmark), so a
// long life always fits, and about what a document holds at the validation's own limits (150,000
// ledger rows, requests and care tasks). The import refuses longer documents unread, so the export does
// not write them.
inline constexpr std::size_t kMaxBackupBytes = 300'000'000;

inline constexpr char kSaveDialogTitle[] = "导出备份（包含薪资和金额，请妥善保存）";
inline constexpr char kFilterName[] = "JSON 备份";
inline constexpr char kProposedFileName[] = "tolvane-desktop-assistant-backup.json";

// The steps of writing one file, replaceable so tests can make a write or a flush fail. Each returns
// false on failure; `errno` is not looked at.
struct FileWriteSteps {
    std::function<bool(int fd, std::string_view bytes)> write_all;
    std::function<bool(int fd)> flush;
    // Tests write the limit's cases with a smaller limit than a backup's.
    std::size_t max_bytes = kMaxBackupBytes;
    // Off in tests that write as on a file system without unnamed files (see write_backup_text).
    bool unnamed_files = true;
};
FileWriteSteps default_file_write_steps();

// Writes `text` to `path` as a new file readable by the user only (0600): first to a temporary file in
// the same folder, flushed to the disk, then moved over `path` in one step. Whatever fails, the
// temporary file is removed and a file already at `path` stays exactly as it was. The temporary file
// has no name until it is whole where the file system allows it, so a process killed while writing
// leaves nothing behind; elsewhere it is `.<file name>.XXXXXX`, and such a file that a killed export
// left (a regular file of this user, mode 0600, older than this export) is removed first.
// Fails with "备份文件超过 300 MB，无法导出。" for a text above 300,000,000 bytes (`steps.max_bytes`;
// nothing is created),
// "无法写入备份文件。" when `path` names something other than a regular file (a directory, named
// pipe, socket or device) or the temporary file cannot be created, and "备份文件保存失败。" when
// writing, flushing or moving it fails.
[[nodiscard]] Result<void> write_backup_text(
    const std::filesystem::path& path, std::string_view text, const FileWriteSteps& steps = default_file_write_steps());

// What the export needs of the running program.
struct ExportContext {
    privacy::PrivacyService& privacy;
    store::AppStore& store;
    // The current UTC time; read once the store lock is held.
    std::function<Instant()> now;
    FileWriteSteps steps = default_file_write_steps();
};

// Takes the privacy lock ("金额保护暂不可用。" when poisoned), requires the protection unlocked at this
// moment ("privacy_locked: 请先解锁金额保护。": it may have locked while the dialog was open), takes
// the store lock ("本地存档暂不可用。" when poisoned), brings the store up to now (salary, today's
// tasks, health days; its failure is returned) and builds the document in one read transaction; then,
// with both locks released, writes it to `path`. Returns the path as UTF-8 text.
[[nodiscard]] Result<std::string> write_backup_file(ExportContext& context, const std::filesystem::path& path);

// The save dialog's options: title, the one JSON filter, the proposed name, and the owner window.
platform::DialogOptions export_dialog_options(std::optional<std::string> parent_window);

// Shows the save dialog (blocking the calling thread, never the main thread) with no lock held, then
// writes the backup to the chosen file. None when the user cancels; "备份路径无效。" when the choice is
// no file-system path.
[[nodiscard]] Result<std::optional<std::string>> export_backup_with_dialog(
    platform::FileDialogs& dialogs, std::optional<std::string> parent_window, ExportContext& context);

// A file-system path as UTF-8 text, any invalid byte sequence replaced by U+FFFD.
std::string path_to_utf8_text(const std::filesystem::path& path);

} // namespace app::native_backup
