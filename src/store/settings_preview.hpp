#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "domain/settings.hpp"
#include "domain/snapshot.hpp"
#include "sql/database.hpp"
#include "store/state.hpp"

namespace app::store {

inline constexpr char kPreviewNotice[] = "仅更新本次编辑的设置；其他已预约的薪资或排班保留，已发放奖励不变。";

// What a settings or salary change would do, shown before the user saves it.
struct SettingsChangePreview {
    domain::Snapshot current; // the state now, settled up to now
    domain::Snapshot proposed; // the state as the change would leave it
    Instant effective_at; // whole seconds
    std::uint64_t expected_revision = 0; // the revision the change must be sent with
    std::string notice = kPreviewNotice;

    friend bool operator==(const SettingsChangePreview&, const SettingsChangePreview&) = default;
};

// The reply value: the keys "current", "effectiveAt" (RFC 3339 in UTC written with "+00:00"),
// "expectedRevision", "notice" and "proposed", every object listing its keys in ascending byte order.
[[nodiscard]] nlohmann::json settings_change_preview_to_json_value(const SettingsChangePreview& preview);

// The previews run the change rule of the matching change on copies of the stored state and write
// nothing: they read the state document once, outside any transaction, under the caller's store lock.
// A pending change that has fallen due becomes a rule in memory only, as any writing operation would
// make it. In this order they fail with: "请至少修改一项设置。" (public patches only), "设置生效方式无效。",
// the texts of `load_state`, "请先完成领养与排班设置。", the settlement's texts, the snapshot's texts, the
// validation texts of the new and (for "now") the edited pending settings, the daylight-saving text,
// the texts of the change rule, and for "nextMonth" those of settling up to the effective time.
[[nodiscard]] Result<SettingsChangePreview> preview_public_settings(
    sql::Connection& connection, const domain::PublicSettingsPatch& patch, std::string_view effective, Instant now);
[[nodiscard]] Result<SettingsChangePreview> preview_salary_change(
    sql::Connection& connection, const domain::SalaryPatch& patch, std::string_view effective, Instant now);

// Runs the change rule on `copy` (which it changes) and gives the instant the change takes effect:
// for "now" the copy's working time, for "nextMonth" the effective time of the pending change it
// recorded. The ledger entries of the settlement are dropped.
[[nodiscard]] Result<Instant> preview_effective_at(
    State& copy, const domain::Settings& new_settings, std::string_view effective, Instant now);

} // namespace app::store
