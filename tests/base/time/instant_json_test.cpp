/*
 * Declares a one-field record whose time is read and written through InstantCodec. It checks that
 * reading accepts any RFC 3339 offset while writing always gives UTC ending in Z. It also checks
 * that errors name the line and column of the JSON text where reading stopped.
 */
#include <gtest/gtest.h>

#include "base/json/record.hpp"
#include "base/time/instant_json.hpp"
#include "base/time/rfc3339.hpp"

namespace {

struct Stamp {
    app::Instant at;
};

// Found by argument-dependent lookup, so it lives beside the record.
const app::json::RecordDecl<Stamp>& json_record(app::json::Tag<Stamp>)
{
    // The function-local static is built once, on the first call, and returned by reference on
    // every call.
    static const app::json::RecordDecl<Stamp> decl { "Stamp",
        { app::json::required("at", &Stamp::at, app::InstantCodec {}) } };
    return decl;
}

TEST(InstantField, ReadsAnyOffsetAndWritesUtcWithZ)
{
    auto stamp = app::json::read_record<Stamp>(R"({"at":"2026-03-01 08:00:00.5+08:00"})");
    ASSERT_TRUE(stamp) << stamp.error();
    // The +08:00 offset is subtracted, so 08:00:00.5 local becomes 00:00:00.5 UTC, written with
    // three fraction digits.
    EXPECT_EQ(app::json::write_record(*stamp), R"({"at":"2026-03-01T00:00:00.500Z"})");
    EXPECT_EQ(app::json::record_to_value(*stamp)["at"], "2026-03-01T00:00:00.500Z");
}

TEST(InstantField, RefusesOtherKindsAndUnreadableTexts)
{
    struct Case {
        const char* text;
        const char* error;
    } const cases[] = {
        { R"({"at":5})",
            "invalid type: integer `5`, expected an RFC 3339 formatted date and time string at line 1 column 7" },
        { R"({"at":"2026-03-01T08:00:00"})", "premature end of input at line 1 column 27" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto stamp = app::json::read_record<Stamp>(c.text);
        ASSERT_FALSE(stamp);
        // Column 7 is the integer 5. Column 27 is the closing quote, reached while an offset was
        // still expected.
        EXPECT_EQ(stamp.error(), c.error);
    }
}

} // namespace
