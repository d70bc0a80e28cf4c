#pragma once

#include <array>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "privacy/privacy_service.hpp"
#include "privacy/privacy_status.hpp"
#include "privacy/privacy_texts.hpp"

namespace app::privacy {

// A reply as it leaves the back end: the filtered reply and the status the filtering used, so the
// two always agree. Written as {"data":…,"privacy":…}.
struct PrivacyEnvelope {
    nlohmann::json data;
    PrivacyStatus privacy;
};

// The keys whose values the filter below replaces, wherever they stand in a reply: the salary-derived
// amounts (null while locked) and the privacy mode (true while locked, false while unlocked).
inline constexpr std::array<std::string_view, 6> kSalaryDerivedKeys {
    "salaryMinor",
    "hourlyMinor",
    "perMinuteMinor",
    "earnedTodayMinor",
    "earnedMonthMinor",
    "dailyTargetMinor",
};
inline constexpr std::string_view kPrivacyModeKey = "privacyMode";

// Hides the salary-derived amounts while the protection is not unlocked. The walk goes by key name
// only, at every depth and through arrays, so every reply record is covered wherever its amounts
// sit: salaryMinor, hourlyMinor, perMinuteMinor, earnedTodayMinor, earnedMonthMinor and
// dailyTargetMinor become null whatever they held, and privacyMode becomes true. Wallet, ledger,
// price and reward amounts stay visible.
void mask_reply_amounts(nlohmann::json& value);

// Tells the page the amounts are shown: every privacyMode member becomes false, whatever the stored
// setting says. Nothing else changes.
void mark_reply_unlocked(nlohmann::json& value);

// The envelope as the commands reply it: {"data":…,"privacy":…}, compact. Objects inside `data` have
// their keys in ascending byte order; the envelope and the status keep their declared order.
[[nodiscard]] std::string write_privacy_envelope(const PrivacyEnvelope& envelope);

// Filters a reply already turned into a generic JSON value (null for an absent reply) with the status
// at this moment. A reply that could not be turned into JSON gives "无法生成界面数据。"; a poisoned state
// lock gives "金额保护暂不可用。". The state lock is held only while the status is read.
[[nodiscard]] Result<PrivacyEnvelope> privacy_envelope(PrivacyService& service, Result<nlohmann::json> reply);

// The same, given a callable that turns the reply record into its JSON form; a conversion that
// fails or throws gives "无法生成界面数据。" and reads no status.
template<typename Convert>
[[nodiscard]] Result<PrivacyEnvelope> privacy_envelope_of(PrivacyService& service, Convert&& to_value)
{
    Result<nlohmann::json> value = [&]() -> Result<nlohmann::json> {
        try {
            return std::forward<Convert>(to_value)();
        } catch (const std::exception&) {
            return fail(std::string(kReplyDataFailedText));
        }
    }();
    return privacy_envelope(service, std::move(value));
}

} // namespace app::privacy
