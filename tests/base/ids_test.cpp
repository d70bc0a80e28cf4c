/*
 * Checks that generated identifiers keep the canonical 36-character version 4 layout and do not
 * repeat over 64 calls, and that the secure random source fills two 4096-byte buffers that come
 * out different.
 */
#include <array>
#include <set>

#include <gtest/gtest.h>

#include "base/random.hpp"
#include "base/uuid.hpp"

namespace {

TEST(Uuid, IsCanonicalVersion4AndUnique)
{
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        std::string id = app::new_uuid_v4();
        ASSERT_EQ(id.size(), 36u);
        EXPECT_EQ(id[8], '-');
        EXPECT_EQ(id[14], '4') << id;
        // Offset 19 holds the variant digit, which must be one of 8, 9, a or b.
        EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
        for (char c : id)
            EXPECT_TRUE(c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 64u);
}

TEST(SecureRandom, FillsLargeBuffersAndDiffersBetweenCalls)
{
    std::array<std::uint8_t, 4096> a {};
    std::array<std::uint8_t, 4096> b {};
    ASSERT_TRUE(app::secure_random_bytes(a));
    ASSERT_TRUE(app::secure_random_bytes(b));
    EXPECT_NE(a, b);
}

} // namespace
