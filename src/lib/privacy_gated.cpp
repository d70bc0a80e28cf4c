/*
 * Wraps three store operations: pet adoption, and applying or previewing a salary change. Each
 * runs inside privacy::run_unlocked and then inside with_store_at_now, which supplies the
 * connection and the current instant. The nesting fixes the lock order, with privacy outside and
 * the store inside.
 */
#include "lib/privacy_gated.hpp"

#include "lib/store_lock.hpp"
#include "privacy/lock_state.hpp"
#include "store/adoption.hpp"
#include "store/settings_change.hpp"

namespace app::lib {

Result<domain::Snapshot> adopt_pet_unlocked(App& app, privacy::PrivacyService& privacy, store::AppStore& store,
    const domain::Settings& settings, std::string_view request_id)
{
    return privacy::run_unlocked(privacy, [&] {
        // The time is read inside the privacy hold, so the instant given to the store falls within
        // the unlocked span.
        return with_store_at_now(app, store, [&](sql::Connection& connection, Instant now) {
            return store::adopt_pet(connection, settings, request_id, now);
        });
    });
}

Result<domain::Snapshot> apply_salary_change_unlocked(App& app, privacy::PrivacyService& privacy,
    store::AppStore& store, const domain::SalaryPatch& patch, std::string_view effective, std::string_view request_id,
    std::uint64_t expected_revision)
{
    return privacy::run_unlocked(privacy, [&] {
        return with_store_at_now(app, store, [&](sql::Connection& connection, Instant now) {
            // The request id and expected revision go to the store as given; the revision check is
            // the store's.
            return store::apply_salary_change(connection, patch, effective, request_id, expected_revision, now);
        });
    });
}

// Returns a SettingsChangePreview instead of a snapshot and takes no request id or revision.
Result<store::SettingsChangePreview> preview_salary_change_unlocked(App& app, privacy::PrivacyService& privacy,
    store::AppStore& store, const domain::SalaryPatch& patch, std::string_view effective)
{
    return privacy::run_unlocked(privacy, [&] {
        return with_store_at_now(app, store, [&](sql::Connection& connection, Instant now) {
            return store::preview_salary_change(connection, patch, effective, now);
        });
    });
}

} // namespace app::lib
