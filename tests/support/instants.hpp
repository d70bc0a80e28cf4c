#pragma once

#include <string_view>

#include <gtest/gtest.h>

#include "base/time/instant.hpp"
#include "base/time/rfc3339.hpp"

namespace app::testing {

// The instant an RFC 3339 text names, for writing test times as they read ("2026-03-02T01:00:00Z").
// A text that does not parse fails the test and gives the epoch.
inline Instant at(std::string_view rfc3339)
{
    auto parsed = parse_rfc3339(rfc3339);
    EXPECT_TRUE(parsed) << rfc3339;
    return parsed ? *parsed : Instant {};
}

} // namespace app::testing
