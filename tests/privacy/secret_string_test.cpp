/*
 * Checks SecretString. Taking from a std::string must wipe the source bytes. Otherwise the type
 * behaves like a small string that grows, copies, moves, clears and compares by content.
 */
#include <string>

#include <gtest/gtest.h>

#include "base/secret_string.hpp"

namespace app {
namespace {

TEST(SecretString, TakingFromAStringZeroesTheSourceBytes)
{
    std::string typed(40, 'k');
    const char* buffer = typed.data();
    // take() must leave the 40 bytes of the source buffer zeroed as well as emptying the string.
    // The saved pointer reads them afterwards.
    SecretString secret = SecretString::take(typed);

    EXPECT_EQ(secret.view(), std::string(40, 'k'));
    EXPECT_TRUE(typed.empty());
    // The source keeps its heap buffer after clear(), so the old bytes can still be inspected.
    for (std::size_t i = 0; i < 40; ++i)
        ASSERT_EQ(buffer[i], '\0') << "byte " << i;
}

TEST(SecretString, GrowsCopiesMovesAndComparesByContent)
{
    SecretString grown;
    for (char c : std::string("ABCDE-FGHIJ-KLMNO"))
        grown.push_back(c);
    grown.append("-PQRST");
    EXPECT_EQ(grown.view(), "ABCDE-FGHIJ-KLMNO-PQRST");

    SecretString copy = grown;
    EXPECT_TRUE(copy == grown);
    SecretString moved = std::move(copy);
    // A moved-from secret is left empty.
    EXPECT_TRUE(copy.empty());
    EXPECT_TRUE(moved == grown);
    EXPECT_FALSE(moved == SecretString("ABCDE"));

    moved.clear();
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(moved.view(), "");
}

} // namespace
} // namespace app
