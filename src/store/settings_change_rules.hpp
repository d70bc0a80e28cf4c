#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "domain/settings.hpp"
#include "domain/settings_effective.hpp"
#include "store/entry.hpp"
#include "store/state.hpp"

namespace app::store {

// The change rule shared by the settings and salary changes and their previews, on a state in memory.
// It changes the state in place and touches no database.

// Settles salary under the rules in force so far, then either puts `new_settings` in force at the
// working time t (a new rule from t; the pending change is cleared, and the caller puts back the
// pending change with its edit laid over it) or, for "nextMonth", records them as the pending change
// due at the local midnight that starts the month after t in the zone of the settings in force now,
// replacing any earlier one. Either way the revision grows by one. Any text but "nextMonth" counts as
// "now": the callers have refused other texts already.
//
// Returns the ledger entries of the settlement. Fails with the texts of the due pending change,
// the calendar upgrade, the settlement, `new_rule`, `next_month_start` and "设置版本超限。"; after a
// failure the state may be half changed, so callers drop it (the operations roll back, the previews
// work on copies).
[[nodiscard]] Result<std::vector<Entry>> apply_settings_change(
    State& state, const domain::Settings& new_settings, std::string_view effective, Instant now);

// The pending change with the same edit laid over its settings, so that a change made now is not
// undone when the recorded change falls due. `effective_at` stays; a pending change recorded before
// its zone was kept takes `current_zone`, the zone of the settings in force.
Pending patch_pending_public_settings(
    const domain::PublicSettingsPatch& patch, const std::string& current_zone, const Pending& pending);
Pending patch_pending_salary(const domain::SalaryPatch& patch, const std::string& current_zone, const Pending& pending);
Pending patch_pending_settings(
    const domain::SettingsEdit& edit, const std::string& current_zone, const Pending& pending);

// The settings an edit is laid over: the pending settings for a "nextMonth" change while one is
// recorded, so successive changes for next month add up; the settings in force in every other case.
const domain::Settings& settings_edit_base(const State& state, domain::EffectiveMode mode);

// The new settings and the pending change as the edit leaves them, checked in this order: the new
// settings with `validate_settings`; for "now", the edited pending settings with `validate_settings`;
// then the daylight-saving check at `t` of the new settings and, for "now", of the edited pending
// settings. A schedule whose work time a daylight-saving change skips or repeats in the current or the
// next month would quietly lose those days' work time, so it is refused while the user can still pick
// another time.
struct EditedSettings {
    domain::Settings settings;
    std::optional<Pending> pending; // the recorded change with the edit laid over it; none without one
};
[[nodiscard]] Result<EditedSettings> edit_settings(
    const State& state, const domain::SettingsEdit& edit, domain::EffectiveMode mode, Instant t);

} // namespace app::store
