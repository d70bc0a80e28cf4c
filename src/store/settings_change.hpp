#pragma once

#include <cstdint>
#include <string_view>

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "domain/settings.hpp"
#include "domain/snapshot.hpp"
#include "sql/database.hpp"

namespace app::store {

inline constexpr char kRevisionChanged[] = "设置已发生变化，请重新查看预览后再保存。";

// Changes the user's settings (everything a PublicSettingsPatch carries) or the salary, effective
// "now" or "nextMonth", in one write transaction on the store's connection, and replies with the
// Snapshot at `now` as passed. The caller holds the store lock (and, for the salary, has found the
// privacy protection unlocked).
//
// In this order: (public only) at least one key in the patch ("请至少修改一项设置。"); the request id
// ("请求标识无效。"); the effective text ("设置生效方式无效。"); BEGIN IMMEDIATE; the request id's replay
// (the same arguments give the first reply back unchanged, other arguments "相同请求标识不能用于不同操作。");
// the state, which must be adopted; a pending change that has fallen due by the working time becomes a
// rule; `expected_revision` must equal the revision after that ("设置已发生变化，请重新查看预览后再保存。");
// the new settings and, for "now", the recorded pending change with the same edit must validate and
// keep every work time of this month and the next clear of daylight-saving gaps and overlaps; then
// salary is settled under the old rules and the change made (a rule from the working time, or the
// pending change for the local midnight starting next month), raising the revision by one
// ("设置版本超限。" at its largest value). Any failure after BEGIN rolls everything back.
[[nodiscard]] Result<domain::Snapshot> apply_public_settings(sql::Connection& connection,
    const domain::PublicSettingsPatch& patch, std::string_view effective, std::string_view request_id,
    std::uint64_t expected_revision, Instant now);
[[nodiscard]] Result<domain::Snapshot> apply_salary_change(sql::Connection& connection,
    const domain::SalaryPatch& patch, std::string_view effective, std::string_view request_id,
    std::uint64_t expected_revision, Instant now);

} // namespace app::store
