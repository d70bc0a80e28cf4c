#include <string>

#include <gtest/gtest.h>

#include "base/unicode.hpp"

namespace {

// The allocation-free check answers exactly as the full decoding does, for texts that end in every
// kind of flaw a file may carry.
TEST(Utf8, TheCheckWithoutDecodingAgreesWithDecoding)
{
    struct Case {
        const char* name;
        std::string text;
        bool well_formed;
    };
    const Case cases[] = {
        { "empty", "", true },
        { "ascii", R"({"app":"tolv-assistant"})", true },
        { "chinese and an emoji", "喝水 \xF0\x9F\x92\xA7", true },
        { "highest scalar", "\xF4\x8F\xBF\xBF", true },
        { "lone continuation byte", "ab\x80", false },
        { "cut-off sequence at the end", "ab\xE5\x96", false },
        { "overlong slash", "\xC0\xAF", false },
        { "surrogate", "\xED\xA0\x80", false },
        { "above U+10FFFF", "\xF4\x90\x80\x80", false },
        { "invalid lead byte", "\xFF", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(app::is_well_formed_utf8(c.text), c.well_formed);
        EXPECT_EQ(app::decode_utf8(c.text).has_value(), c.well_formed);
    }
}

} // namespace
