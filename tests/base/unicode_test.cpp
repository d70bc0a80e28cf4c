#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/unicode.hpp"

namespace app {
namespace {

TEST(Utf8, EveryLengthEncodesAndDecodesBackAtItsBoundaries)
{
    struct Case {
        char32_t value;
        std::string bytes;
    };
    const Case cases[] = {
        { U'\u007F', "\x7F" },
        { U'\u0080', "\xC2\x80" },
        { U'\u07FF', "\xDF\xBF" },
        { U'\u0800', "\xE0\xA0\x80" },
        { U'禾', "禾" },
        { U'\uFFFF', "\xEF\xBF\xBF" },
        { U'\U00010000', "\xF0\x90\x80\x80" },
        { U'\U0010FFFF', "\xF4\x8F\xBF\xBF" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.value));
        std::string out = "a";
        append_utf8(out, c.value);
        EXPECT_EQ(out, "a" + c.bytes);
        const auto decoded = decode_utf8_char(c.bytes);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->value, c.value);
        EXPECT_EQ(decoded->length, c.bytes.size());
    }
}

TEST(Utf16le, RoundTripsTextThroughTheStoredForm)
{
    const std::string command = "\"/opt/禾朔/app 😀\" --autostart";
    const std::vector<std::uint8_t> bytes = utf16le_from_utf8(command);
    EXPECT_EQ(bytes.size() % 2, 0U);
    EXPECT_EQ(bytes[bytes.size() - 2], 0);
    EXPECT_EQ(bytes[bytes.size() - 1], 0);
    EXPECT_EQ(utf8_from_utf16le(bytes), command);
    EXPECT_EQ(utf8_from_utf16le({ 0x00, 0xD8, 0x41, 0x00 }), std::nullopt); // a lone surrogate
    EXPECT_EQ(utf8_from_utf16le({ 0x41 }), std::nullopt); // an odd number of bytes
    // A byte that is no UTF-8 is written as U+FFFD rather than stopping the conversion.
    EXPECT_EQ(utf8_from_utf16le(utf16le_from_utf8("a\xFF")), "a\uFFFD");
}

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
} // namespace app
