/*
 * Checks recovery codes: the shape of a generated code, how random bytes become digits, the result
 * when the random source fails, and how typed codes are normalised before comparison. The random
 * source is a callable passed in, so a test can feed fixed bytes instead of system randomness.
 */
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "base/random.hpp"
#include "privacy/recovery_code.hpp"

namespace app::privacy {
namespace {

// Adapts the system's secure random bytes to the RandomSource callable shape.
const RandomSource kSystemRandom = [](std::span<std::uint8_t> out) { return secure_random_bytes(out); };

TEST(RecoveryCode, HasEightGroupsOfFiveUpperCaseHexDigits)
{
    auto first = generate_recovery_code(kSystemRandom);
    auto second = generate_recovery_code(kSystemRandom);
    ASSERT_TRUE(first && second);
    const std::regex shape("^[0-9A-F]{5}(-[0-9A-F]{5}){7}$");
    // Eight groups of five digits plus seven dashes make 47 characters. Two draws that differ show
    // the source is really consulted.
    EXPECT_EQ(first->size(), 47U);
    EXPECT_TRUE(std::regex_match(std::string(first->view()), shape)) << first->view();
    EXPECT_FALSE(*first == *second);
}

TEST(RecoveryCode, DigitsFollowTheRandomBytesInOrder)
{
    // Byte i is i*0x11+0x0A, so the bytes run 0A, 1B, 2C, … 5F, 70, 81. Each byte yields its two
    // hex digits, high digit first. The 40 digits match the first 20 bytes in order.
    RandomSource counting = [](std::span<std::uint8_t> out) {
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<std::uint8_t>(i * 0x11 + 0x0A);
        return true;
    };
    auto code = generate_recovery_code(counting);
    ASSERT_TRUE(code);
    EXPECT_EQ(code->view(), "0A1B2-C3D4E-5F708-192A3-B4C5D-6E7F8-091A2-B3C4D");
}

TEST(RecoveryCode, FailingRandomSourceGivesNoCode)
{
    auto code = generate_recovery_code([](std::span<std::uint8_t>) { return false; });
    ASSERT_FALSE(code);
    EXPECT_EQ(code.error(), "无法建立密码保护。");
}

TEST(RecoveryCode, NormalisationDropsWhiteSpaceAndDashesAndUpperCases)
{
    // The normal form is the 40 upper-case digits with every separator removed.
    const std::string expected = "0A1B2C3D4E5F60718293A4B5C6D7E8F9A0B1C2D3";
    const char* typed[] = {
        "0A1B2-C3D4E-5F607-18293-A4B5C-6D7E8-F9A0B-1C2D3",
        "0a1b2-c3d4e-5f607-18293-a4b5c-6d7e8-f9a0b-1c2d3",
        "0a1b2 c3d4e 5f607 18293 a4b5c 6d7e8 f9a0b 1c2d3",
        "0A1B2C3D4E5F60718293A4B5C6D7E8F9A0B1C2D3",
        "  0A1B2\tC3D4E\n5F607\u3000"
        "18293\u00A0A4B5C-6D7E8--F9A0B 1c2d3 ",
    };
    // The inputs mix lower case, plain spaces, tabs, newlines, doubled dashes, a full-width
    // ideographic space and a no-break space. All must reduce to the same string.
    for (const char* text : typed) {
        SCOPED_TRACE(text);
        EXPECT_EQ(normalize_recovery_code(text).view(), expected);
    }
}

TEST(RecoveryCode, NormalisationUpperCasesBeyondAsciiAndKeepsInvalidBytes)
{
    // Letters outside ASCII are upper-cased too (é to É), CJK characters are kept, and the lone
    // 0xFF byte, not valid UTF-8, passes through rather than failing.
    EXPECT_EQ(normalize_recovery_code("é-ü 中\xFF").view(), "ÉÜ中\xFF");
}

} // namespace
} // namespace app::privacy
