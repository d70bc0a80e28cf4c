#include "privacy/reply_filter.hpp"

#include <string_view>

#include "privacy/lock_state.hpp"
#include "privacy/privacy_records_json.hpp"

namespace app::privacy {

namespace {

bool is_salary_derived(std::string_view key)
{
    for (std::string_view hidden : kSalaryDerivedKeys) {
        if (key == hidden)
            return true;
    }
    return false;
}

// One depth-first walk for both directions. Matched members are replaced whole and never looked
// into; every other member value and every array element is walked.
void walk(nlohmann::json& value, bool hide)
{
    if (value.is_array()) {
        for (auto& element : value)
            walk(element, hide);
        return;
    }
    if (!value.is_object())
        return;
    for (auto member = value.begin(); member != value.end(); ++member) {
        const std::string& key = member.key();
        if (key == kPrivacyModeKey)
            member.value() = hide;
        else if (hide && is_salary_derived(key))
            member.value() = nullptr;
        else
            walk(member.value(), hide);
    }
}

} // namespace

void mask_reply_amounts(nlohmann::json& value)
{
    walk(value, true);
}

void mark_reply_unlocked(nlohmann::json& value)
{
    walk(value, false);
}

std::string write_privacy_envelope(const PrivacyEnvelope& envelope)
{
    return json::write_record(envelope);
}

Result<PrivacyEnvelope> privacy_envelope(PrivacyService& service, Result<nlohmann::json> reply)
{
    if (!reply)
        return fail(std::string(kReplyDataFailedText));
    APP_ASSIGN_OR_RETURN(PrivacyStatus status, privacy_status_now(service));
    // Not configured and expired both count as locked here.
    if (status.unlocked)
        mark_reply_unlocked(*reply);
    else
        mask_reply_amounts(*reply);
    return PrivacyEnvelope { std::move(*reply), status };
}

} // namespace app::privacy
