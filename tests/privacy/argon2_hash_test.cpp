/*
 * Tests the Argon2id password hashing. hash_secret turns a secret, parameters and a
 * caller-supplied random source into a PHC string. verify_secret checks a typed secret against
 * such a string using the parameters stored in it. is_phc_string judges only the string's shape.
 * For the uncheckable strings below, verification answers false rather than an error.
 */
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "base/random.hpp"
#include "privacy/argon2_hash.hpp"

namespace app::privacy {
namespace {

// Wraps the system generator as the RandomSource the hashing takes, so other tests can pass
// failing or hooked sources in its place.
const RandomSource kSystemRandom = [](std::span<std::uint8_t> out) { return secure_random_bytes(out); };

TEST(Argon2Hash, RealParametersGiveTheStandardPhcStringAndVerify)
{
    auto hash = hash_secret("abc123", kViewPasswordHashing, kSystemRandom);
    ASSERT_TRUE(hash) << hash.error();
    // The prefix up to and including the fourth '$' is 31 characters. Add 22 salt characters, one
    // '$' and 43 hash characters to make 97. Unpadded base64 of 22 and 43 characters carries 16
    // and 32 bytes.
    EXPECT_EQ(hash->size(), 97U) << *hash;
    EXPECT_TRUE(std::regex_match(
        *hash, std::regex(R"(^\$argon2id\$v=19\$m=65536,t=3,p=1\$[A-Za-z0-9+/]{22}\$[A-Za-z0-9+/]{43}$)")))
        << *hash;
    EXPECT_TRUE(is_phc_string(*hash));
    EXPECT_TRUE(verify_secret(*hash, "abc123"));
    // Bytes are hashed as typed: no case folding, no trimming.
    EXPECT_FALSE(verify_secret(*hash, "ABC123"));
    EXPECT_FALSE(verify_secret(*hash, "abc123 "));
}

// The two hashes use different parameters, and each must verify with the parameters read back from
// its own string.
TEST(Argon2Hash, EachHashHasItsOwnSaltAndStoredParametersAreHonoured)
{
    auto first = hash_secret("1234", Argon2Params { 1, 8, 1 }, kSystemRandom);
    auto second = hash_secret("1234", Argon2Params { 2, 16, 1 }, kSystemRandom);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->substr(first->rfind('$')), second->substr(second->rfind('$')));
    EXPECT_TRUE(first->starts_with("$argon2id$v=19$m=8,t=1,p=1$"));
    EXPECT_TRUE(verify_secret(*first, "1234"));
    EXPECT_TRUE(verify_secret(*second, "1234"));
}

TEST(Argon2Hash, FailingRandomSourceRefusesToHash)
{
    int calls = 0;
    auto hash = hash_secret("abcd", Argon2Params { 1, 8, 1 }, [&](std::span<std::uint8_t>) {
        ++calls;
        return false;
    });
    ASSERT_FALSE(hash);
    EXPECT_EQ(hash.error(), "无法建立密码保护。");
    // Exactly one call: a failed salt draw is not retried.
    EXPECT_EQ(calls, 1);
}

TEST(Argon2Hash, UncheckableStoredStringsNeverMatch)
{
    // The strings are, in order: empty, too short, no hash segment, another algorithm, and a salt
    // that is not base64.
    for (const char* stored : { "", "x", "$argon2id$v=19$m=8,t=1,p=1$c2FsdHNhbHQ$", "$scrypt$ln=1$c2FsdA$aGFzaA",
             "$argon2id$v=19$m=8,t=1,p=1$!!!$aGFzaA" }) {
        SCOPED_TRACE(stored);
        EXPECT_FALSE(verify_secret(stored, "abcd"));
    }
}

TEST(Argon2Hash, PhcShapeIsRecognised)
{
    struct Case {
        const char* text;
        bool valid;
    };
    // Only the shape is judged, so another algorithm and a bare identifier both pass. Each of
    // these fails: an upper-case identifier, a non-numeric value, a trailing comma, '=' padding,
    // an empty segment, a sixth segment, or a one-character base64 segment, which cannot carry
    // even one byte.
    const Case cases[] = {
        { "$argon2id$v=19$m=65536,t=3,p=1$c2FsdHNhbHRzYWx0c2FsdA$aGFzaGhhc2hoYXNoaGFzaA", true },
        { "$argon2i$m=4096,t=3,p=1$c2FsdHNhbHQ$aGFzaA", true },
        { "$pbkdf2-sha256$i=1000$c2FsdA$aGFzaGhhc2g", true },
        { "$argon2id", true },
        { "x", false },
        { "", false },
        { "$", false },
        { "$Argon2id$v=19", false },
        { "$argon2id$v=x$m=1$c2FsdA$aGFzaA", false },
        { "$argon2id$v=19$m=1,$c2FsdA$aGFzaA", false },
        { "$argon2id$v=19$m=1$c2FsdA$aGFz=", false },
        { "$argon2id$v=19$m=1$c2FsdA$a", false },
        { "$argon2id$v=19$m=1$c2FsdA$aGFzaA$extra", false },
        { "$argon2id$v=19$m=1$$aGFzaA", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(is_phc_string(c.text), c.valid);
    }
}

} // namespace
} // namespace app::privacy
