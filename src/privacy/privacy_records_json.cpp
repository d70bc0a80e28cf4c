#include "privacy/privacy_records_json.hpp"

#include <string>

namespace app::privacy {

namespace j = app::json;

namespace {

// The recovery code goes out once, in the reply that made it; nothing reads it back from JSON, yet a
// codec reads as well as writes, so reading keeps the text in a self-wiping buffer too.
struct SecretTextCodec {
    static Result<SecretString> read(j::Reader& reader)
    {
        APP_ASSIGN_OR_RETURN(std::string text, reader.read_string(j::kExpectString));
        return SecretString::take(text);
    }
    static void write(j::JsonWriter& writer, const SecretString& secret) { writer.value(secret.view()); }
    static nlohmann::json to_value(const SecretString& secret) { return std::string(secret.view()); }
    static j::ValueShape shape() { return j::scalar_shape(j::ValueKind::String); }
};

} // namespace

const j::RecordDecl<PrivacyStatus>& json_record(j::Tag<PrivacyStatus>)
{
    static const j::RecordDecl<PrivacyStatus> decl { "PrivacyStatus",
        {
            j::required("configured", &PrivacyStatus::configured),
            j::required("unlocked", &PrivacyStatus::unlocked),
            j::required("remainingSeconds", &PrivacyStatus::remaining_seconds),
            j::required("epoch", &PrivacyStatus::epoch),
            j::required("retryAfterSeconds", &PrivacyStatus::retry_after_seconds),
        } };
    return decl;
}

const j::RecordDecl<RecoveryCodeReply>& json_record(j::Tag<RecoveryCodeReply>)
{
    static const j::RecordDecl<RecoveryCodeReply> decl { "RecoveryCodeReply",
        {
            j::required("privacy", &RecoveryCodeReply::privacy),
            j::required("recoveryCode", &RecoveryCodeReply::recovery_code, SecretTextCodec {}),
        } };
    return decl;
}

const j::RecordDecl<PrivacyEnvelope>& json_record(j::Tag<PrivacyEnvelope>)
{
    static const j::RecordDecl<PrivacyEnvelope> decl { "PrivacyEnvelope",
        {
            j::required("data", &PrivacyEnvelope::data),
            j::required("privacy", &PrivacyEnvelope::privacy),
        } };
    return decl;
}

} // namespace app::privacy
