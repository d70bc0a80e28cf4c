#pragma once

#include <cstdint>
#include <string_view>

#include "base/result.hpp"
#include "domain/settings.hpp"
#include "domain/snapshot.hpp"
#include "privacy/privacy_service.hpp"
#include "store/app_store.hpp"
#include "store/settings_preview.hpp"

namespace app::lib {

class App;

// The store operations that reveal or change the salary, allowed only while the privacy protection is
// unlocked. Each holds the privacy state lock for its whole length, so the unlock cannot expire, be
// locked or be reset half-way, and takes the store lock inside it (privacy first, store second), reads
// the time, runs the operation and releases the store, then the privacy lock.
//
// Refused, without touching the store, with "privacy_locked: 请先解锁金额保护。" while the protection is
// locked, expired or not yet set up (so the view password comes before the pet), or "金额保护暂不可用。"
// when its lock is poisoned. A poisoned store gives "本地存档暂时不可用，请重启应用。"; the operation's own
// failures pass through unchanged. None of them sends an event: the caller does, with no lock held.
[[nodiscard]] Result<domain::Snapshot> adopt_pet_unlocked(App& app, privacy::PrivacyService& privacy,
    store::AppStore& store, const domain::Settings& settings, std::string_view request_id);

[[nodiscard]] Result<domain::Snapshot> apply_salary_change_unlocked(App& app, privacy::PrivacyService& privacy,
    store::AppStore& store, const domain::SalaryPatch& patch, std::string_view effective, std::string_view request_id,
    std::uint64_t expected_revision);

[[nodiscard]] Result<store::SettingsChangePreview> preview_salary_change_unlocked(App& app,
    privacy::PrivacyService& privacy, store::AppStore& store, const domain::SalaryPatch& patch,
    std::string_view effective);

} // namespace app::lib
