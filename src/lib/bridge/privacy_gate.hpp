#pragma once

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "collection_store/collection_status.hpp"
#include "domain/snapshot.hpp"
#include "privacy/reply_filter.hpp"
#include "store/settings_preview.hpp"
#include "store/wallet_ledger.hpp"

namespace app::lib {

class App;

// The privacy gate every reply that may carry salary-derived amounts leaves through. It turns the
// reply into JSON, reads the protection's status at this moment, hides the amounts unless unlocked
// (or marks the reply as shown unlocked), sends `privacy_changed` with that status and returns the
// envelope {"data":…,"privacy":…}. The event goes out on every successful pass, changed status or not,
// so pages that missed an earlier change catch up with any reply.
//
// Fails, sending nothing, with "无法生成界面数据。" when the reply cannot be turned into JSON (the
// operation behind it has already finished and stays done), or "金额保护暂不可用。" when the protection's
// lock is poisoned. Call it only after the store lock has been released: it takes the privacy lock.
[[nodiscard]] Result<privacy::PrivacyEnvelope> wrap_privacy_value(App& app, Result<nlohmann::json> value);

template<typename Convert>
[[nodiscard]] Result<privacy::PrivacyEnvelope> wrap_privacy_reply_with(App& app, Convert&& to_value)
{
    // The conversion runs before the status is read, and a conversion that throws is a failed
    // conversion, not an aborted command.
    Result<nlohmann::json> value = [&]() -> Result<nlohmann::json> {
        try {
            return std::forward<Convert>(to_value)();
        } catch (...) {
            return fail(std::string(privacy::kReplyDataFailedText));
        }
    }();
    return wrap_privacy_value(app, std::move(value));
}

// One gate per reply type.
[[nodiscard]] Result<privacy::PrivacyEnvelope> wrap_privacy_reply(App& app, const domain::Snapshot& snapshot);
[[nodiscard]] Result<privacy::PrivacyEnvelope> wrap_privacy_reply(
    App& app, const store::SettingsChangePreview& preview);
[[nodiscard]] Result<privacy::PrivacyEnvelope> wrap_privacy_reply(
    App& app, const std::vector<store::WalletEntryView>& entries);
[[nodiscard]] Result<privacy::PrivacyEnvelope> wrap_privacy_reply(
    App& app, const collection_store::CollectionStatus& status);
// The shop's catalogue, built afresh: it holds no amount to hide, yet passes the gate like every
// reply the pages show next to the wallet.
[[nodiscard]] Result<privacy::PrivacyEnvelope> wrap_catalog_reply(App& app);

// The envelope as the command's reply text.
[[nodiscard]] inline std::string envelope_reply_text(const privacy::PrivacyEnvelope& envelope)
{
    return privacy::write_privacy_envelope(envelope);
}

} // namespace app::lib
