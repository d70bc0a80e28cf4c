/*
 * Hashes secrets into Argon2id PHC strings, checks a typed secret against a stored PHC string, and
 * tests whether stored text has the shape of a PHC string. hash_secret takes its salt from the
 * injected random source and sizes the output with argon2_encodedlen. verify_secret picks the
 * Argon2 variant from the string's prefix and leaves the cost parameters to the library, which
 * reads them from the string. is_phc_string splits the text on '$' and checks the fields in a
 * fixed order with the small character and field predicates.
 */
#include "privacy/argon2_hash.hpp"

#include <array>
#include <vector>

#include <argon2.h>

#include "base/secret_string.hpp"
#include "privacy/privacy_texts.hpp"

namespace app::privacy {

Result<std::string> hash_secret(std::string_view secret, const Argon2Params& params, const RandomSource& random)
{
    // The salt starts zeroed; an empty std::function or a failed fill stops here, before any
    // hashing.
    std::array<std::uint8_t, kSaltBytes> salt {};
    if (!random || !random(salt))
        return fail(std::string(kHashFailedText));

    std::size_t encoded_size = argon2_encodedlen(params.iterations, params.memory_kib, params.parallelism,
        static_cast<std::uint32_t>(salt.size()), static_cast<std::uint32_t>(kHashBytes), Argon2_id);
    // The buffer is zero-filled and one byte longer than the computed length, so the construction
    // at the return always finds a terminator.
    std::vector<char> encoded(encoded_size + 1, '\0');
    int rc = argon2id_hash_encoded(params.iterations, params.memory_kib, params.parallelism, secret.data(),
        secret.size(), salt.data(), salt.size(), kHashBytes, encoded.data(), encoded.size());
    // The salt is wiped before the result code is checked, so it is cleared on both the success
    // and the failure path.
    wipe_bytes(salt.data(), salt.size());
    if (rc != ARGON2_OK)
        return fail(std::string(kHashFailedText));
    return std::string(encoded.data());
}

bool verify_secret(std::string_view phc, std::string_view secret)
{
    argon2_type type;
    // Each prefix ends in '$', so "$argon2i$" cannot match an "$argon2id$" string and the order of
    // the tests does not matter.
    if (phc.starts_with("$argon2id$"))
        type = Argon2_id;
    else if (phc.starts_with("$argon2i$"))
        type = Argon2_i;
    else if (phc.starts_with("$argon2d$"))
        type = Argon2_d;
    else
        return false;
    // The library reads a NUL-terminated string; a stored text with an embedded NUL is malformed.
    if (phc.find('\0') != std::string_view::npos)
        return false;
    // The copy supplies the NUL-terminated buffer that c_str hands to the library.
    std::string encoded(phc);
    return argon2_verify(encoded.c_str(), secret.data(), secret.size(), type) == ARGON2_OK;
}

namespace {

// Characters allowed in an algorithm id or a parameter name: lowercase letters, digits and '-'.
bool is_symbol_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// Salt and parameter-value characters: the base64 alphabet plus '.' and '-'.
bool is_salt_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '+'
        || c == '.' || c == '-';
}

bool is_base64_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '+';
}

bool is_symbol(std::string_view text)
{
    if (text.empty() || text.size() > 32)
        return false;
    for (char c : text) {
        if (!is_symbol_char(c))
            return false;
    }
    return true;
}

// Only the digit count is checked, not the numeric value, so up to ten digits pass.
bool is_decimal(std::string_view text)
{
    if (text.empty() || text.size() > 10)
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// The name ends at the first '='. A second '=' in the value fails, because '=' is not a salt
// character.
bool is_param(std::string_view text)
{
    auto equals = text.find('=');
    if (equals == std::string_view::npos || !is_symbol(text.substr(0, equals)))
        return false;
    std::string_view value = text.substr(equals + 1);
    if (value.empty())
        return false;
    for (char c : value) {
        if (!is_salt_char(c))
            return false;
    }
    return true;
}

// Checks each comma-separated piece, as in "m=65536,t=3,p=1". An empty piece, such as the one
// after a trailing comma, has no '=' and fails.
bool is_param_list(std::string_view text)
{
    for (;;) {
        auto comma = text.find(',');
        if (!is_param(text.substr(0, comma)))
            return false;
        if (comma == std::string_view::npos)
            return true;
        text.remove_prefix(comma + 1);
    }
}

// Always returns at least one field. Adjacent '$' give an empty field, so "a$$b" gives "a", "" and
// "b".
std::vector<std::string_view> split_fields(std::string_view text)
{
    std::vector<std::string_view> fields;
    for (;;) {
        auto dollar = text.find('$');
        fields.push_back(text.substr(0, dollar));
        if (dollar == std::string_view::npos)
            return fields;
        text.remove_prefix(dollar + 1);
    }
}

} // namespace

bool is_phc_string(std::string_view text)
{
    if (!text.starts_with('$'))
        return false;
    // The split starts after the leading '$'. For example,
    // "$argon2id$v=19$m=65536,t=3,p=1$salt$hash" gives five fields, checked in order as id,
    // version, parameters, salt and hash.
    auto fields = split_fields(text.substr(1));
    std::size_t at = 0;
    if (!is_symbol(fields[at++]))
        return false;
    // The version field is recognised only by its "v=" prefix. When it is absent, the next field
    // is tested as parameters.
    if (at < fields.size() && fields[at].starts_with("v=")) {
        if (!is_decimal(fields[at].substr(2)))
            return false;
        ++at;
    }
    // Any field containing '=' is taken as the parameter list, so a salt can never contain '='.
    if (at < fields.size() && fields[at].find('=') != std::string_view::npos) {
        if (!is_param_list(fields[at]))
            return false;
        ++at;
    }
    if (at < fields.size()) {
        std::string_view salt = fields[at++];
        if (salt.empty())
            return false;
        for (char c : salt) {
            if (!is_salt_char(c))
                return false;
        }
    }
    if (at < fields.size()) {
        std::string_view hash = fields[at++];
        // Base64 without padding never leaves a single character over.
        if (hash.empty() || hash.size() % 4 == 1)
            return false;
        for (char c : hash) {
            if (!is_base64_char(c))
                return false;
        }
    }
    // A leftover field, such as a sixth one, makes the whole string fail.
    return at == fields.size();
}

} // namespace app::privacy
