// Commands of the public settings and the salary: previews that show what a change would do, and the
// changes themselves. The salary commands run only while the privacy protection is unlocked, holding
// its lock for their whole length and the store lock inside it (privacy first, store second). Every
// reply passes the privacy gate; a change that succeeds sends its events first.

#include <cstdint>
#include <string_view>

#include "domain/settings_json.hpp"
#include "lib/app/store_lock.hpp"
#include "lib/bridge/command_bodies.hpp"
#include "lib/commands/replies.hpp"
#include "lib/commands/services.hpp"
#include "lib/commands/settings_args.hpp"
#include "privacy/lock_state.hpp"
#include "store/settings_change.hpp"
#include "store/settings_preview.hpp"

namespace app::lib {

const ArgsDecl<PreviewPublicSettingsArgs>& command_args_decl(ArgsTag<PreviewPublicSettingsArgs>)
{
    static const ArgsDecl<PreviewPublicSettingsArgs> decl { {
        arg("patch", &PreviewPublicSettingsArgs::patch),
        arg("effective", &PreviewPublicSettingsArgs::effective),
    } };
    return decl;
}

const ArgsDecl<ApplyPublicSettingsArgs>& command_args_decl(ArgsTag<ApplyPublicSettingsArgs>)
{
    static const ArgsDecl<ApplyPublicSettingsArgs> decl { {
        arg("patch", &ApplyPublicSettingsArgs::patch),
        arg("effective", &ApplyPublicSettingsArgs::effective),
        arg("requestId", &ApplyPublicSettingsArgs::request_id),
        arg("expectedRevision", &ApplyPublicSettingsArgs::expected_revision),
    } };
    return decl;
}

const ArgsDecl<PreviewSalaryChangeArgs>& command_args_decl(ArgsTag<PreviewSalaryChangeArgs>)
{
    static const ArgsDecl<PreviewSalaryChangeArgs> decl { {
        arg("patch", &PreviewSalaryChangeArgs::patch),
        arg("effective", &PreviewSalaryChangeArgs::effective),
    } };
    return decl;
}

const ArgsDecl<ApplySalaryChangeArgs>& command_args_decl(ArgsTag<ApplySalaryChangeArgs>)
{
    static const ArgsDecl<ApplySalaryChangeArgs> decl { {
        arg("patch", &ApplySalaryChangeArgs::patch),
        arg("effective", &ApplySalaryChangeArgs::effective),
        arg("requestId", &ApplySalaryChangeArgs::request_id),
        arg("expectedRevision", &ApplySalaryChangeArgs::expected_revision),
    } };
    return decl;
}

namespace {

// The salary operations under the unlocked protection. Refused, without touching the store, with
// "privacy_locked: 请先解锁金额保护。" while the protection is locked, expired or not set up, or
// "金额保护暂不可用。" when its lock is poisoned; the operation's own failures pass through unchanged.
Result<domain::Snapshot> apply_salary_change_unlocked(App& app, privacy::PrivacyService& privacy,
    store::AppStore& store, const domain::SalaryPatch& patch, std::string_view effective, std::string_view request_id,
    std::uint64_t expected_revision)
{
    return privacy::run_unlocked(privacy, [&] {
        return with_store_at_now(app, store, [&](sql::Connection& connection, Instant now) {
            return store::apply_salary_change(connection, patch, effective, request_id, expected_revision, now);
        });
    });
}

Result<store::SettingsChangePreview> preview_salary_change_unlocked(App& app, privacy::PrivacyService& privacy,
    store::AppStore& store, const domain::SalaryPatch& patch, std::string_view effective)
{
    return privacy::run_unlocked(privacy, [&] {
        return with_store_at_now(app, store, [&](sql::Connection& connection, Instant now) {
            return store::preview_salary_change(connection, patch, effective, now);
        });
    });
}

} // namespace

Result<std::string> handle_preview_public_settings(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(store::AppStore * store, main_store(app, call));
    APP_ASSIGN_OR_RETURN(PreviewPublicSettingsArgs args, call.args.read<PreviewPublicSettingsArgs>());
    return reply_through_gate(app, with_store_at_now(app, *store, [&](sql::Connection& connection, Instant now) {
        return store::preview_public_settings(connection, args.patch, args.effective, now);
    }));
}

Result<std::string> handle_apply_public_settings(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(store::AppStore * store, main_store(app, call));
    APP_ASSIGN_OR_RETURN(ApplyPublicSettingsArgs args, call.args.read<ApplyPublicSettingsArgs>());
    return reply_written_snapshot(app, with_store_at_now(app, *store, [&](sql::Connection& connection, Instant now) {
        return store::apply_public_settings(
            connection, args.patch, args.effective, args.request_id, args.expected_revision, now);
    }));
}

Result<std::string> handle_preview_salary_change(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(store::AppStore * store, main_store(app, call));
    APP_ASSIGN_OR_RETURN(PreviewSalaryChangeArgs args, call.args.read<PreviewSalaryChangeArgs>());
    APP_ASSIGN_OR_RETURN(privacy::PrivacyService * privacy, privacy_service(app, call));
    return reply_through_gate(app, preview_salary_change_unlocked(app, *privacy, *store, args.patch, args.effective));
}

Result<std::string> handle_apply_salary_change(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(store::AppStore * store, main_store(app, call));
    APP_ASSIGN_OR_RETURN(ApplySalaryChangeArgs args, call.args.read<ApplySalaryChangeArgs>());
    APP_ASSIGN_OR_RETURN(privacy::PrivacyService * privacy, privacy_service(app, call));
    return reply_written_snapshot(app,
        apply_salary_change_unlocked(
            app, *privacy, *store, args.patch, args.effective, args.request_id, args.expected_revision));
}

} // namespace app::lib
