#pragma once

// Whether a parsed backup describes a history this program could itself have written. It re-derives
// what it can (wallet totals from the ledger, salary income and growth from the rules, prices from the
// catalogue, purchases from the request log) and compares; it repairs nothing. The first failing
// check ends it with one text, which the import shows unchanged.

#include <functional>
#include <string>

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "native_backup/backup_document.hpp"

namespace app::native_backup {

inline constexpr char kValidationPrefix[] = "备份校验失败：";

// The checks other modules own: the achievements, the care tasks, the task statistics, the user's own
// reminders and the collection. Each returns its own text unchanged. An empty one is skipped, so tests
// of the core checks can run without the others.
struct BackupSubsystemChecks {
    std::function<Result<void>(const Backup&, Instant now)> achievements;
    std::function<Result<void>(const Backup&, Instant now)> tasks;
    std::function<Result<void>(const Backup&, Instant now)> task_statistics;
    std::function<Result<void>(const Backup&, Instant now)> manual_reminders;
    std::function<Result<void>(const Backup&, Instant now)> collection;
};

// Every check the program has, in its fixed order.
const BackupSubsystemChecks& standard_backup_checks();

// Runs the checks in their order and returns the first failure. Writes nothing.
[[nodiscard]] Result<void> validate_backup(
    const Backup& backup, Instant now, const BackupSubsystemChecks& checks = standard_backup_checks());

// True for the hyphenated 8-4-4-4-12 form of hexadecimal digits (either case).
bool is_uuid_text(std::string_view text);

} // namespace app::native_backup
