#include "store/settings_change.hpp"

#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "domain/settings_effective.hpp"
#include "domain/settings_json.hpp"
#include "store/operation_frame.hpp"
#include "store/pending_settings.hpp"
#include "store/settings_change_rules.hpp"
#include "store/snapshot_builder.hpp"
#include "store/store_steps.hpp"
#include "store/wallet_ledger.hpp"

namespace app::store {

namespace {

Result<domain::Snapshot> change_settings(sql::Connection& connection, const domain::SettingsEdit& edit,
    std::string_view tag, nlohmann::json patch_value, std::string_view effective, std::string_view request_id,
    std::uint64_t expected_revision, Instant now)
{
    // The effective text goes into the payload exactly as passed, so a request repeated with another
    // spelling is another request.
    std::string payload
        = make_payload(tag, { std::move(patch_value), nlohmann::json(std::string(effective)), expected_revision });
    domain::EffectiveMode mode = domain::EffectiveMode::Now;
    Operation<domain::Snapshot> operation;
    operation.request_id = request_id;
    operation.payload = std::move(payload);
    operation.before_begin = [&]() -> Result<void> {
        APP_ASSIGN_OR_RETURN(mode, domain::parse_effective_mode(effective));
        return {};
    };
    operation.work = [&](sql::Transaction& transaction, State& state) -> Result<domain::Snapshot> {
        APP_ASSIGN_OR_RETURN(const StoreSteps* steps, store_steps(connection));
        const Instant t = effective_time(state, now);
        APP_TRY(apply_due_pending_settings(state, t));
        // Compared after a due change has become a rule: the page previewed the settings before it, so
        // what it asks for may no longer be what it saw.
        if (state.revision != expected_revision)
            return fail(kRevisionChanged);
        APP_ASSIGN_OR_RETURN(EditedSettings edited, edit_settings(state, edit, mode, t));
        APP_TRY(steps->refresh_daily_tasks(transaction, state, t));
        APP_ASSIGN_OR_RETURN(std::vector<Entry> entries, apply_settings_change(state, edited.settings, effective, now));
        APP_TRY(append_wallet_entries(transaction, entries));
        // A change made now reaches the recorded change as well, so it is not undone next month.
        if (mode == domain::EffectiveMode::Now)
            state.pending = std::move(edited.pending);
        APP_TRY(steps->refresh_daily_tasks(transaction, state, t));
        return build_snapshot(state, now, steps->snapshot);
    };
    return run_operation<ReceiptFamily>(connection, operation);
}

} // namespace

Result<domain::Snapshot> apply_public_settings(sql::Connection& connection, const domain::PublicSettingsPatch& patch,
    std::string_view effective, std::string_view request_id, std::uint64_t expected_revision, Instant now)
{
    APP_TRY(domain::require_patch_change(patch));
    return change_settings(connection, domain::SettingsEdit(patch), tag::kPublicSettings,
        domain::public_patch_to_json_value(patch), effective, request_id, expected_revision, now);
}

Result<domain::Snapshot> apply_salary_change(sql::Connection& connection, const domain::SalaryPatch& patch,
    std::string_view effective, std::string_view request_id, std::uint64_t expected_revision, Instant now)
{
    return change_settings(connection, domain::SettingsEdit(patch), tag::kSalarySettings,
        domain::salary_patch_to_json_value(patch), effective, request_id, expected_revision, now);
}

} // namespace app::store
