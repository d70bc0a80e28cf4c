/*
 * Tests check_password_rule against the rule of 4 to 10 English letters or digits with an exactly
 * matching confirmation, and checks the exact text of each refusal.
 */
#include <string>

#include <gtest/gtest.h>

#include "privacy/password_rule.hpp"

namespace app::privacy {
namespace {

TEST(PasswordRule, AcceptsAndRefusesWithTheExactTexts)
{
    const std::string rule = "密码需为 4–10 位，仅支持英文字母和数字，可单独使用或混合。";
    const std::string differ = "两次输入的密码不一致。";
    struct Case {
        const char* name;
        std::string password;
        std::string confirmation;
        std::string error; // empty: accepted
    };
    // Three and eleven characters fall just outside the 4 to 10 range. A blank, a CJK character or
    // punctuation is refused even where the length fits. The confirmation must match byte for
    // byte, so differing case is a mismatch.
    const Case cases[] = {
        { "three characters", "abc", "abc", rule },
        { "four characters", "abcd", "abcd", "" },
        { "ten characters", "abcde12345", "abcde12345", "" },
        { "eleven characters", "abcde123456", "abcde123456", rule },
        { "digits only", "2468", "2468", "" },
        { "letters only, mixed case", "AbCd", "AbCd", "" },
        { "empty", "", "", rule },
        { "contains a blank", "ab cd", "ab cd", rule },
        { "contains a CJK character", "ab中c", "ab中c", rule },
        { "punctuation", "abc!", "abc!", rule },
        { "confirmation differs only in case", "Abcd12", "abcd12", differ },
        // The confirmation is compared first, so a bad password that is also mistyped reports the mismatch.
        { "bad and differing", "ab", "abc", differ },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = check_password_rule(c.password, c.confirmation);
        if (c.error.empty())
            EXPECT_TRUE(result) << result.error();
        else
            EXPECT_EQ(result.error(), c.error);
    }
}

} // namespace
} // namespace app::privacy
