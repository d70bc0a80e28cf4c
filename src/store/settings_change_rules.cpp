/*
 * Applies a settings or salary edit to a State held in memory. edit_settings builds and checks the
 * edited settings and the edited pending change. apply_settings_change then settles salary and
 * either appends a rule or records a pending change. The three patch_pending functions all end in
 * patch_pending_settings, and settings_edit_base picks what an edit is laid over. The calling
 * order is edit_settings, then apply_settings_change, then, for a change made now, putting back
 * the edited pending change, because apply_settings_change clears it.
 */
#include "store/settings_change_rules.hpp"

#include <limits>
#include <utility>

#include "domain/daylight_saving.hpp"
#include "domain/schedule.hpp"
#include "store/pending_settings.hpp"
#include "store/rule_calendar.hpp"
#include "store/settlement.hpp"
#include "store/working_time.hpp"

namespace app::store {

Result<std::vector<Entry>> apply_settings_change(
    State& state, const domain::Settings& new_settings, std::string_view effective, Instant now)
{
    // A pending change that has fallen due by t becomes a rule before settling, so settlement and
    // the new rule both start from the rule list as it stands at t.
    const Instant t = effective_time(state, now);
    APP_TRY(apply_due_pending_settings(state, t));
    APP_TRY(upgrade_rule_calendars(state));
    APP_ASSIGN_OR_RETURN(std::vector<Entry> entries, settle_salary(state, now));
    // Refused before the change is made, so the rule list and the pending change are never touched by
    // a change that cannot be counted.
    if (state.revision == std::numeric_limits<std::uint64_t>::max())
        return fail(kRevisionExhausted);
    if (domain::effective_mode_of(effective) == domain::EffectiveMode::NextMonth) {
        // The month ends where the user lives now: a change of zone in the new settings moves nothing.
        APP_ASSIGN_OR_RETURN(Instant effective_at, domain::next_month_start(t, state.settings));
        state.pending = Pending { new_settings, effective_at, state.settings.timezone };
    } else {
        // The rule list, the settings in force and the cleared pending change are changed
        // together, so they always describe the same moment t.
        APP_ASSIGN_OR_RETURN(Rule rule, new_rule(new_settings, t));
        state.rules.push_back(std::move(rule));
        state.settings = new_settings;
        state.pending.reset();
    }
    APP_TRY(raise_revision(state));
    return entries;
}

Pending patch_pending_settings(
    const domain::SettingsEdit& edit, const std::string& current_zone, const Pending& pending)
{
    return Pending {
        domain::apply_settings_edit(edit, pending.settings),
        pending.effective_at,
        pending.effective_timezone ? pending.effective_timezone : std::optional<std::string>(current_zone),
    };
}

Pending patch_pending_public_settings(
    const domain::PublicSettingsPatch& patch, const std::string& current_zone, const Pending& pending)
{
    return patch_pending_settings(domain::SettingsEdit(patch), current_zone, pending);
}

Pending patch_pending_salary(const domain::SalaryPatch& patch, const std::string& current_zone, const Pending& pending)
{
    return patch_pending_settings(domain::SettingsEdit(patch), current_zone, pending);
}

const domain::Settings& settings_edit_base(const State& state, domain::EffectiveMode mode)
{
    if (mode == domain::EffectiveMode::NextMonth && state.pending)
        return state.pending->settings;
    return state.settings;
}

Result<EditedSettings> edit_settings(
    const State& state, const domain::SettingsEdit& edit, domain::EffectiveMode mode, Instant t)
{
    // For "nextMonth" while a change is recorded, the edit is laid over the pending settings. A
    // salary edit laid over pending settings that already change the schedule therefore carries
    // both changes.
    EditedSettings edited { domain::apply_settings_edit(edit, settings_edit_base(state, mode)), std::nullopt };
    APP_TRY(domain::validate_settings(edited.settings));
    // The pending change is patched in either mode, but only a "now" edit validates it, and only
    // the "now" path of the callers stores it.
    if (state.pending)
        edited.pending = patch_pending_settings(edit, state.settings.timezone, *state.pending);
    const bool pending_takes_edit = mode == domain::EffectiveMode::Now && edited.pending;
    if (pending_takes_edit)
        APP_TRY(domain::validate_settings(edited.pending->settings));
    // The daylight-saving checks come after both validations, so a malformed schedule reports its
    // validation text first.
    APP_TRY(domain::check_daylight_saving_schedule(edited.settings, t));
    if (pending_takes_edit)
        APP_TRY(domain::check_daylight_saving_schedule(edited.pending->settings, t));
    return edited;
}

} // namespace app::store
