/*
 * Checks parse_value, which turns JSON text into an nlohmann value or into an error ending with "
 * at line L column C". It fixes the wording and position of syntax errors, the nesting limit, and
 * the numeric class each number lands in. It also checks how write_value writes each class back,
 * correct float rounding, string escapes and UTF-8 checks, and the handling of repeated and
 * unsorted object keys.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/json/value_reader.hpp"
#include "base/json/writer.hpp"

namespace app::json {
namespace {

struct SyntaxCase {
    std::string text;
    std::string error;
};

TEST(JsonValueReader, SyntaxErrorsCarryTheirTextAndPosition)
{
    // The column is the 1-based byte column where reading stopped: "[1 2]" stops at the 2, column
    // 4, and "trux" at the x. At end of input it is the column of the last byte read. A newline
    // starts the next line at column 0, as the "a\nb" row shows.
    const std::vector<SyntaxCase> cases = {
        { "", "EOF while parsing a value at line 1 column 0" },
        { "  ", "EOF while parsing a value at line 1 column 2" },
        { "[", "EOF while parsing a list at line 1 column 1" },
        { "[1", "EOF while parsing a list at line 1 column 2" },
        { "[1,", "EOF while parsing a value at line 1 column 3" },
        { "{", "EOF while parsing an object at line 1 column 1" },
        { R"({"a")", "EOF while parsing an object at line 1 column 4" },
        { R"({"a":)", "EOF while parsing a value at line 1 column 5" },
        { R"({"a":1)", "EOF while parsing an object at line 1 column 6" },
        { R"("abc)", "EOF while parsing a string at line 1 column 4" },
        { R"("\u12)", "EOF while parsing a string at line 1 column 5" },
        { R"("\)", "EOF while parsing a string at line 1 column 2" },
        { R"({"a" 1})", "expected `:` at line 1 column 6" },
        { "[1 2]", "expected `,` or `]` at line 1 column 4" },
        { R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8" },
        { "trux", "expected ident at line 1 column 4" },
        { "[nulL]", "expected ident at line 1 column 5" },
        { "nul", "EOF while parsing a value at line 1 column 3" },
        { "\xEF\xBB\xBF{}", "expected value at line 1 column 1" },
        { "'a'", "expected value at line 1 column 1" },
        { "+1", "expected value at line 1 column 1" },
        { ".5", "expected value at line 1 column 1" },
        { "[]]", "trailing characters at line 1 column 3" },
        { "[,1]", "expected value at line 1 column 2" },
        { R"("\x")", "invalid escape at line 1 column 3" },
        { R"("\u12g4")", "invalid escape at line 1 column 6" },
        { "01", "invalid number at line 1 column 2" },
        { "-a", "invalid number at line 1 column 2" },
        { "1.e5", "invalid number at line 1 column 3" },
        { "1ex", "invalid number at line 1 column 3" },
        { "-", "EOF while parsing a value at line 1 column 1" },
        { "1.", "EOF while parsing a value at line 1 column 2" },
        { "1e", "EOF while parsing a value at line 1 column 2" },
        { "1e400", "number out of range at line 1 column 5" },
        { "[-1.5e999]", "number out of range at line 1 column 9" },
        { "{1:2}", "key must be a string at line 1 column 2" },
        { "{,}", "key must be a string at line 1 column 2" },
        { R"({"a":1,2})", "key must be a string at line 1 column 8" },
        { R"("\uDC00")", "lone leading surrogate in hex escape at line 1 column 7" },
        { R"("\uD800\u0041")", "lone leading surrogate in hex escape at line 1 column 13" },
        { R"("\uD800x")", "unexpected end of hex escape at line 1 column 8" },
        { R"("\uD800\n")", "unexpected end of hex escape at line 1 column 9" },
        { "[1,]", "trailing comma at line 1 column 4" },
        { R"({"a":1 , })", "trailing comma at line 1 column 10" },
        { "1 2", "trailing characters at line 1 column 3" },
        { "{} x", "trailing characters at line 1 column 4" },
        { "\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3" },
        { "\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0" },
        { "\"\xFF\"", "invalid unicode code point at line 1 column 2" },
        { "\"\xC3(\"", "invalid unicode code point at line 1 column 3" },
        { "\"\xED\xA0\x80\"", "invalid unicode code point at line 1 column 3" },
        { "[\n  1,\n  x]", "expected value at line 3 column 3" },
        { "{\r\n\t\"a\" :\n  [true, 1, null],\n\"b\": +}", "expected value at line 4 column 6" },
    };
    // Every row must fail, so ASSERT_FALSE stops the row before error() would be read from a
    // success.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto result = parse_value(c.text);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), c.error);
    }
}

// Each object level adds the 5 bytes {"k":, and each array level adds one byte. The innermost 0
// sits inside all the levels, and the closing bytes follow it.
std::string nested(int levels, char open, char close)
{
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += open == '{' ? std::string(R"({"k":)") : std::string(1, open);
    text += "0";
    text += std::string(static_cast<std::size_t>(levels), close);
    return text;
}

TEST(JsonValueReader, NestingStopsAtTheHundredAndTwentyEighthLevel)
{
    EXPECT_TRUE(parse_value(nested(127, '[', ']')).has_value());
    EXPECT_TRUE(parse_value(nested(127, '{', '}')).has_value());
    // The 128th opening byte fails. For arrays it sits at column 128. For objects each level takes
    // 5 bytes, so the 128th brace is at 127*5+1 = 636.
    EXPECT_EQ(parse_value(nested(128, '[', ']')).error(), "recursion limit exceeded at line 1 column 128");
    EXPECT_EQ(parse_value(nested(128, '{', '}')).error(), "recursion limit exceeded at line 1 column 636");
    // Levels count over arrays and objects together.
    std::string mixed;
    // 64 pairs of [{"k": give 128 levels. No closing bytes are needed, since the limit fails
    // first.
    for (int i = 0; i < 64; ++i)
        mixed += R"([{"k":)";
    // The 128th opener is the brace of the last 6-byte pair: 63*6+2 = 380.
    EXPECT_EQ(parse_value(mixed).error(), "recursion limit exceeded at line 1 column 380");
}

TEST(JsonValueReader, NumbersKeepTheirClass)
{
    struct Case {
        std::string text;
        nlohmann::json::value_t type;
        std::string written;
    };
    // Non-negative integers are unsigned and negative ones signed. A fraction, an exponent, or a
    // value beyond both 64-bit ranges makes a float, and so does "-0", which keeps its sign.
    // write_value gives a whole float a .0 and writes a large one with an exponent.
    const std::vector<Case> cases = {
        { "0", nlohmann::json::value_t::number_unsigned, "0" },
        { "18446744073709551615", nlohmann::json::value_t::number_unsigned, "18446744073709551615" },
        { "18446744073709551616", nlohmann::json::value_t::number_float, "1.8446744073709552e19" },
        { "-1", nlohmann::json::value_t::number_integer, "-1" },
        { "-9223372036854775808", nlohmann::json::value_t::number_integer, "-9223372036854775808" },
        { "-9223372036854775809", nlohmann::json::value_t::number_float, "-9.223372036854776e18" },
        { "-0", nlohmann::json::value_t::number_float, "-0.0" },
        { "2.0", nlohmann::json::value_t::number_float, "2.0" },
        { "1e2", nlohmann::json::value_t::number_float, "100.0" },
        { "2.5E+3", nlohmann::json::value_t::number_float, "2500.0" },
        { "1e-400", nlohmann::json::value_t::number_float, "0.0" },
        { "-1e-400", nlohmann::json::value_t::number_float, "-0.0" },
        { "0.1", nlohmann::json::value_t::number_float, "0.1" },
        { "1e999999999999999999999999", nlohmann::json::value_t::number_float, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto value = parse_value(c.text);
        if (c.written.empty()) {
            // Column 26 is the last byte of the 26-byte text.
            EXPECT_EQ(value.error(), "number out of range at line 1 column 26");
            continue;
        }
        ASSERT_TRUE(value.has_value()) << value.error();
        EXPECT_EQ(value->type(), c.type);
        EXPECT_EQ(write_value(*value), c.written);
    }
}

TEST(JsonValueReader, FloatsAreCorrectlyRounded)
{
    // Halfway and near-halfway cases that a scaled strtod-style reader gets wrong.
    EXPECT_EQ(parse_value("9007199254740993")->get<std::uint64_t>(), 9007199254740993U);
    EXPECT_EQ(parse_value("9007199254740993.0")->get<double>(), 9007199254740992.0);
    // These rows sit near the smallest normal double, at the smallest subnormal, and at the
    // largest finite value.
    EXPECT_EQ(parse_value("2.2250738585072011e-308")->get<double>(), 2.2250738585072011e-308);
    EXPECT_EQ(parse_value("0.1")->get<double>(), 0.1);
    EXPECT_EQ(parse_value("5e-324")->get<double>(), 5e-324);
    EXPECT_EQ(parse_value("1.7976931348623157e308")->get<double>(), 1.7976931348623157e308);
}

TEST(JsonValueReader, StringsDecodeEscapesAndKeepUtf8)
{
    auto value = parse_value(R"("\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00\u0000 禾朔")");
    ASSERT_TRUE(value.has_value()) << value.error();
    // The length form reads all 14 bytes: eight single-byte escapes, two bytes for the é and four
    // for the pair. The NUL is appended separately.
    EXPECT_EQ(value->get<std::string>(),
        std::string("\"\\/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80", 14) + std::string(1, '\0') + " 禾朔");
}

TEST(JsonValueReader, ObjectsKeepTheLastValueOfARepeatedKeyInByteOrder)
{
    // Keys sort by their bytes, so "B" comes before "a" and the non-ASCII key after "b". The
    // repeated "b" keeps 3, and whitespace is allowed around every token.
    auto value = parse_value(R"( { "b" : 1, "a":[ 2 ,{}], "B":null, "é":0, "b":3 } )");
    ASSERT_TRUE(value.has_value()) << value.error();
    EXPECT_EQ(write_value(*value), R"({"B":null,"a":[2,{}],"b":3,"é":0})");
}

} // namespace
} // namespace app::json
