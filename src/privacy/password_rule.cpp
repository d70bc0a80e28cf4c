/*
 * Validates a new view password against its confirmation, then checks a length of 4 to 10 and that
 * every byte is an ASCII letter or digit.
 */
#include "privacy/password_rule.hpp"

#include <string>

#include "privacy/privacy_texts.hpp"

namespace app::privacy {

namespace {

bool is_ascii_alnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

Result<void> check_password_rule(std::string_view password, std::string_view confirmation)
{
    if (password != confirmation)
        return fail(std::string(kMismatchText));
    // The length counts bytes: "abc" fails and "abc1" passes. Any non-ASCII byte fails the loop
    // below.
    if (password.size() < 4 || password.size() > 10)
        return fail(std::string(kPasswordRuleText));
    for (char c : password) {
        if (!is_ascii_alnum(c))
            return fail(std::string(kPasswordRuleText));
    }
    return {};
}

} // namespace app::privacy
