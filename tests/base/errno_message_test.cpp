#include <cerrno>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "base/errno_message.hpp"

namespace {

// The thread-safe form gives the very texts strerror gives, for known and unknown numbers alike.
TEST(ErrnoMessage, MatchesStrerror)
{
    for (int code : { ENOENT, EACCES, EINVAL, 0, 99999, -1 }) {
        const std::string expected = std::strerror(code);
        EXPECT_EQ(app::errno_message(code), expected) << code;
    }
}

} // namespace
