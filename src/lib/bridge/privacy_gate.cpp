/*
 * Implements the privacy gate: each reply type has an overload that hands a conversion lambda to
 * wrap_privacy_reply_with, which turns a throw into a failed conversion and passes the result to
 * wrap_privacy_value. That function looks up the registered PrivacyService, builds the envelope
 * from the converted value, and sends privacy_changed with the envelope's status before returning
 * it.
 */
#include "lib/bridge/privacy_gate.hpp"

#include "base/poison_mutex.hpp"
#include "collection_store/catalog_json.hpp"
#include "collection_store/collection_status_json.hpp"
#include "domain/snapshot_json.hpp"
#include "lib/app/app.hpp"
#include "lib/bridge/events.hpp"
#include "privacy/privacy_service.hpp"
#include "store/wallet_ledger_json.hpp"

namespace app::lib {

Result<privacy::PrivacyEnvelope> wrap_privacy_value(App& app, Result<nlohmann::json> value)
{
    auto* service = app.services().get<privacy::PrivacyService>();
    // Setup registers the protection before any command arrives. Should that ever not hold, the reply
    // is refused rather than sent unfiltered: amounts must never leave without the protection's say.
    if (service == nullptr)
        return fail(std::string(poison_text::kPrivacyState));
    // A failed conversion or a poisoned privacy lock returns here, before any event is sent.
    APP_ASSIGN_OR_RETURN(privacy::PrivacyEnvelope envelope, privacy::privacy_envelope(*service, std::move(value)));
    // The status sent is the one the envelope was built with, so event and reply always agree.
    emit_privacy_changed(app, envelope.privacy);
    return envelope;
}

Result<privacy::PrivacyEnvelope> wrap_privacy_reply(App& app, const domain::Snapshot& snapshot)
{
    return wrap_privacy_reply_with(app, [&] { return domain::snapshot_to_json_value(snapshot); });
}

Result<privacy::PrivacyEnvelope> wrap_privacy_reply(App& app, const store::SettingsChangePreview& preview)
{
    return wrap_privacy_reply_with(app, [&] { return store::settings_change_preview_to_json_value(preview); });
}

Result<privacy::PrivacyEnvelope> wrap_privacy_reply(App& app, const std::vector<store::WalletEntryView>& entries)
{
    // Each entry is converted through its record declaration; an empty list gives an empty JSON
    // array, not null.
    return wrap_privacy_reply_with(app, [&] {
        nlohmann::json list = nlohmann::json::array();
        for (const store::WalletEntryView& entry : entries)
            list.push_back(json::record_to_value(entry));
        return list;
    });
}

Result<privacy::PrivacyEnvelope> wrap_privacy_reply(App& app, const collection_store::CollectionStatus& status)
{
    return wrap_privacy_reply_with(app, [&] { return collection_store::collection_status_to_json_value(status); });
}

Result<privacy::PrivacyEnvelope> wrap_catalog_reply(App& app)
{
    return wrap_privacy_reply_with(app, [] { return collection_store::catalog_reply_json_value(); });
}

} // namespace app::lib
