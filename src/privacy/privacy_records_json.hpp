#pragma once

#include "base/json/record.hpp"
#include "privacy/credentials.hpp"
#include "privacy/privacy_status.hpp"
#include "privacy/reply_filter.hpp"

namespace app::privacy {

// The protection's replies as declared records, written in declared order:
// PrivacyStatus {configured, unlocked, remainingSeconds, epoch, retryAfterSeconds},
// RecoveryCodeReply {privacy, recoveryCode} and PrivacyEnvelope {data, privacy}.
const json::RecordDecl<PrivacyStatus>& json_record(json::Tag<PrivacyStatus>);
const json::RecordDecl<RecoveryCodeReply>& json_record(json::Tag<RecoveryCodeReply>);
const json::RecordDecl<PrivacyEnvelope>& json_record(json::Tag<PrivacyEnvelope>);

} // namespace app::privacy
