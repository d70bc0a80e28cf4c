/*
 * Builds the preview of a settings or salary change from a single read of the stored state. The
 * loaded state is settled in memory up to now and snapshotted as `current`. Then edit_settings and
 * the change rule run on a clone to give `proposed` and the effective time.
 * preview_public_settings and preview_salary_change only turn their patch into a SettingsEdit and
 * call preview_change. The JSON record declaration maps the preview's fields to its reply keys.
 */
#include "store/settings_preview.hpp"

#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/time/instant_json.hpp"
#include "domain/settings_effective.hpp"
#include "domain/snapshot_json.hpp"
#include "store/settings_change_rules.hpp"
#include "store/settings_preview_json.hpp"
#include "store/settlement.hpp"
#include "store/snapshot_builder.hpp"
#include "store/state_store.hpp"
#include "store/working_time.hpp"

namespace app::store {

namespace {

Result<SettingsChangePreview> preview_change(
    sql::Connection& connection, const domain::SettingsEdit& edit, std::string_view effective, Instant now)
{
    APP_ASSIGN_OR_RETURN(domain::EffectiveMode mode, domain::parse_effective_mode(effective));
    APP_ASSIGN_OR_RETURN(const StoreSteps* steps, store_steps(connection));
    APP_ASSIGN_OR_RETURN(State state, load_state(connection));
    APP_TRY(require_adopted(state));
    // The state as any writing operation would find it after its catch-up; nothing of it is kept.
    APP_TRY(settle_state(state, now));

    SettingsChangePreview preview;
    // Taken after settling, at the same point where change_settings compares the revision it is
    // sent back with.
    preview.expected_revision = state.revision;
    APP_ASSIGN_OR_RETURN(preview.current, build_snapshot(state, now, steps->snapshot));

    // The clone leaves `state` as it is, so `current` is unaffected. edit_settings and
    // preview_effective_at work on `changed`, which apply_settings_change alters in place.
    State changed = clone_state(state);
    APP_ASSIGN_OR_RETURN(EditedSettings edited, edit_settings(changed, edit, mode, effective_time(changed, now)));
    APP_ASSIGN_OR_RETURN(preview.effective_at, preview_effective_at(changed, edited.settings, effective, now));

    if (mode == domain::EffectiveMode::Now) {
        // As in change_settings, the edited pending change replaces the one that
        // apply_settings_change cleared. The proposed snapshot therefore shows the recorded change
        // with this edit laid over it.
        changed.pending = std::move(edited.pending);
        APP_ASSIGN_OR_RETURN(preview.proposed, build_snapshot(changed, now, steps->snapshot));
        return preview;
    }
    // The day shown is the first moment of next month under the new settings, but the money and growth
    // are today's: nothing of the rest of this month is counted in advance.
    State at_effect = clone_state(changed);
    // Settling a second clone up to effective_at lets the recorded pending change fall due there.
    // The proposed snapshot then shows the new settings in force.
    APP_TRY(settle_state(at_effect, preview.effective_at));
    APP_ASSIGN_OR_RETURN(preview.proposed, build_snapshot(at_effect, preview.effective_at, steps->snapshot));
    APP_ASSIGN_OR_RETURN(domain::Snapshot today, build_snapshot(changed, now, steps->snapshot));
    // Wallet and growth come from `changed` at `now`. A change for next month is thus shown with
    // next month's schedule but with today's balance.
    preview.proposed.wallet = std::move(today.wallet);
    preview.proposed.growth = today.growth;
    return preview;
}

} // namespace

// A function-local static builds the declaration once. The keys are listed in ascending order, and
// effectiveAt uses OffsetInstantCodec for its "+00:00" form.
const json::RecordDecl<SettingsChangePreview>& json_record(json::Tag<SettingsChangePreview>)
{
    namespace j = app::json;
    static const j::RecordDecl<SettingsChangePreview> decl { "SettingsChangePreview",
        {
            j::required("current", &SettingsChangePreview::current),
            j::required("effectiveAt", &SettingsChangePreview::effective_at, OffsetInstantCodec {}),
            j::required("expectedRevision", &SettingsChangePreview::expected_revision),
            j::required("notice", &SettingsChangePreview::notice),
            j::required("proposed", &SettingsChangePreview::proposed),
        } };
    return decl;
}

nlohmann::json settings_change_preview_to_json_value(const SettingsChangePreview& preview)
{
    return json::record_to_value(preview);
}

Result<SettingsChangePreview> preview_public_settings(
    sql::Connection& connection, const domain::PublicSettingsPatch& patch, std::string_view effective, Instant now)
{
    APP_TRY(domain::require_patch_change(patch));
    return preview_change(connection, domain::SettingsEdit(patch), effective, now);
}

Result<SettingsChangePreview> preview_salary_change(
    sql::Connection& connection, const domain::SalaryPatch& patch, std::string_view effective, Instant now)
{
    return preview_change(connection, domain::SettingsEdit(patch), effective, now);
}

Result<Instant> preview_effective_at(
    State& copy, const domain::Settings& new_settings, std::string_view effective, Instant now)
{
    APP_TRY(apply_settings_change(copy, new_settings, effective, now));
    // For "now" the change rule has cleared the pending change, and for "nextMonth" it has set
    // one. The check on copy.pending guards the dereference.
    if (domain::effective_mode_of(effective) == domain::EffectiveMode::NextMonth && copy.pending)
        return copy.pending->effective_at;
    return effective_time(copy, now);
}

} // namespace app::store
