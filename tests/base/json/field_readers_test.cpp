/*
 * Checks the typed readers that turn JSON into integers, floats, booleans, strings, vectors and
 * string-keyed maps, either from text or from a value already parsed into nlohmann::json. Each
 * table row is read both ways through read_both, so one row fixes the text error, which ends with
 * " at line L column C", and the same error without its position. For integer fields a float is a
 * type error even when it is whole, and an integer outside the target range is a value error. The
 * last test fixes how unknown_field_error words its list of expected keys.
 */
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/json/errors.hpp"
#include "base/json/record.hpp"
#include "base/json/value_reader.hpp"

namespace app::json {
namespace {

// Reads `text` as T from text and, when the text parses, from the parsed value; returns both outcomes as
// a text ("ok" or the error), so one table row checks the positioned and the unpositioned error.
template<typename T> std::pair<std::string, std::string> read_both(const std::string& text)
{
    // Reading from text reports a position. Reading from a value has no position to give.
    auto from_text = read_from_text<T>(text);
    std::string value_outcome = "unparsable";
    // The value form runs only when parse_value accepts the text. Otherwise the second outcome
    // stays "unparsable", and no row here expects that.
    if (auto parsed = parse_value(text)) {
        auto from_value = read_from_value<T>(*parsed);
        value_outcome = from_value ? "ok" : from_value.error();
    }
    // A success collapses to "ok", so rows compare plain strings whatever T is.
    return { from_text ? "ok" : from_text.error(), value_outcome };
}

struct Case {
    std::string text;
    std::string text_outcome;
    std::string value_outcome;
};

template<typename T> void check(const std::vector<Case>& cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Structured binding splits the pair into the text outcome and the value outcome, in that
        // order.
        auto [text_outcome, value_outcome] = read_both<T>(c.text);
        EXPECT_EQ(text_outcome, c.text_outcome);
        EXPECT_EQ(value_outcome, c.value_outcome);
    }
}

TEST(JsonFieldReaders, IntegerFieldsRefuseFloatsAndOutOfRangeIntegers)
{
    // The column is that of the last byte of the offending value. "1.0" ends at column 3, and in "
    // null " the leading space puts the final l at column 5. The found float is echoed as a float,
    // so 1e3 reads back as `1000.0`.
    check<std::uint32_t>({
        { "4294967295", "ok", "ok" },
        { "1.0", "invalid type: floating point `1.0`, expected u32 at line 1 column 3",
            "invalid type: floating point `1.0`, expected u32" },
        { "1e3", "invalid type: floating point `1000.0`, expected u32 at line 1 column 3",
            "invalid type: floating point `1000.0`, expected u32" },
        { "-1", "invalid value: integer `-1`, expected u32 at line 1 column 2",
            "invalid value: integer `-1`, expected u32" },
        { "4294967296", "invalid value: integer `4294967296`, expected u32 at line 1 column 10",
            "invalid value: integer `4294967296`, expected u32" },
        { "\"3\"", "invalid type: string \"3\", expected u32 at line 1 column 3",
            "invalid type: string \"3\", expected u32" },
        { " null ", "invalid type: null, expected u32 at line 1 column 5", "invalid type: null, expected u32" },
    });
    // 18446744073709551616 is one past UINT64_MAX, so it parses as a float and the u64 reader
    // gives a type error. A negative integer stays an integer and gives a value error.
    check<std::uint64_t>({
        { "18446744073709551615", "ok", "ok" },
        { "18446744073709551616",
            "invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 20",
            "invalid type: floating point `1.8446744073709552e19`, expected u64" },
        { "-1", "invalid value: integer `-1`, expected u64 at line 1 column 2",
            "invalid value: integer `-1`, expected u64" },
        { "\"3\"", "invalid type: string \"3\", expected u64 at line 1 column 3",
            "invalid type: string \"3\", expected u64" },
        { "true", "invalid type: boolean `true`, expected u64 at line 1 column 4",
            "invalid type: boolean `true`, expected u64" },
    });
    // For i64, 9223372036854775808 still fits an unsigned integer and is a value error.
    // -9223372036854775809 fits no integer class, so it becomes a float and gives a type error.
    check<std::int64_t>({
        { "-9223372036854775808", "ok", "ok" },
        { "9223372036854775807", "ok", "ok" },
        { "9223372036854775808", "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 19",
            "invalid value: integer `9223372036854775808`, expected i64" },
        { "-9223372036854775809",
            "invalid type: floating point `-9.223372036854776e18`, expected i64 at line 1 column 20",
            "invalid type: floating point `-9.223372036854776e18`, expected i64" },
        { "1.5", "invalid type: floating point `1.5`, expected i64 at line 1 column 3",
            "invalid type: floating point `1.5`, expected i64" },
        // A container is reported before its bracket, at the column of the byte before it.
        { " [1]", "invalid type: sequence, expected i64 at line 1 column 1", "invalid type: sequence, expected i64" },
        { "{}", "invalid type: map, expected i64 at line 1 column 0", "invalid type: map, expected i64" },
    });
    // The i32 range is checked on its own. -2147483649 parses as a signed integer but lies one
    // below INT32_MIN.
    check<std::int32_t>({
        { "-2147483649", "invalid value: integer `-2147483649`, expected i32 at line 1 column 11",
            "invalid value: integer `-2147483649`, expected i32" },
    });
}

// nlohmann::json(5) and json(-5) hold signed integers, while json(UINT64_MAX) holds an unsigned
// one. The range checks must give the same answers whichever class the value was stored in.
TEST(JsonFieldReaders, IntegersBuiltByCodeReadLikeParsedOnes)
{
    // Code builds a non-negative int as a signed JSON number; the range rules must not care.
    EXPECT_EQ(read_from_value<std::uint32_t>(nlohmann::json(5)).value(), 5U);
    EXPECT_EQ(read_from_value<std::uint32_t>(nlohmann::json(-5)).error(), "invalid value: integer `-5`, expected u32");
    EXPECT_EQ(read_from_value<std::int64_t>(nlohmann::json(UINT64_MAX)).error(),
        "invalid value: integer `18446744073709551615`, expected i64");
}

// Integers are accepted for f64 and widened to double. Only non-numbers, such as a string, are
// refused.
TEST(JsonFieldReaders, FloatFieldsTakeAnyNumber)
{
    EXPECT_EQ(read_from_text<double>("5").value(), 5.0);
    EXPECT_EQ(read_from_text<double>("-5").value(), -5.0);
    // The long decimal must round to the very double the compiler makes of the same literal.
    EXPECT_EQ(read_from_text<double>("99.83333333333333").value(), 99.83333333333333);
    EXPECT_EQ(read_from_text<double>("\"5\"").error(), "invalid type: string \"5\", expected f64 at line 1 column 3");
}

TEST(JsonFieldReaders, FoundStringsAndFloatsAreQuotedReadably)
{
    check<bool>({
        { R"("a\"b\\c\nd\r\t\u0001\u001b\u007f")",
            R"(invalid type: string "a\"b\\c\nd\r\t\u{1}\u{1b}\u{7f}", expected a boolean at line 1 column 34)",
            R"(invalid type: string "a\"b\\c\nd\r\t\u{1}\u{1b}\u{7f}", expected a boolean)" },
        { R"("禾朔")", R"(invalid type: string "禾朔", expected a boolean at line 1 column 8)",
            R"(invalid type: string "禾朔", expected a boolean)" },
        { "1e300", "invalid type: floating point `1e300`, expected a boolean at line 1 column 5",
            "invalid type: floating point `1e300`, expected a boolean" },
        { "2.0", "invalid type: floating point `2.0`, expected a boolean at line 1 column 3",
            "invalid type: floating point `2.0`, expected a boolean" },
    });
    check<std::string>({
        { "false", "invalid type: boolean `false`, expected a string at line 1 column 5",
            "invalid type: boolean `false`, expected a string" },
        { "5", "invalid type: integer `5`, expected a string at line 1 column 1",
            "invalid type: integer `5`, expected a string" },
    });
}

TEST(JsonFieldReaders, ListsAndMaps)
{
    EXPECT_EQ(
        read_from_text<std::vector<std::uint32_t>>("[1, 1, 8]").value(), (std::vector<std::uint32_t> { 1, 1, 8 }));
    // A bad element is reported at its own position inside the list: the -1 ends at column 5.
    check<std::vector<std::uint32_t>>({
        { "null", "invalid type: null, expected a sequence at line 1 column 4",
            "invalid type: null, expected a sequence" },
        { "[1,-1]", "invalid value: integer `-1`, expected u32 at line 1 column 5",
            "invalid value: integer `-1`, expected u32" },
    });

    // The repeated key "b" keeps its last value, 3. The empty string is an ordinary key.
    auto map = read_from_text<std::map<std::string, std::uint64_t>>(R"({"b":1,"a":2,"b":3,"":4})");
    ASSERT_TRUE(map.has_value()) << map.error();
    EXPECT_EQ(*map, (std::map<std::string, std::uint64_t> { { "", 4 }, { "a", 2 }, { "b", 3 } }));
    // A container of the wrong kind is reported at column 0, the byte before its bracket.
    check<std::map<std::string, std::uint64_t>>({
        { "[]", "invalid type: sequence, expected a map at line 1 column 0", "invalid type: sequence, expected a map" },
    });
}

// The keys keep their given order and are not sorted. Three or more are joined by commas after
// "one of", two are joined by "or", and one stands alone.
TEST(JsonErrors, UnknownFieldListsTheKeysInDeclaredOrder)
{
    const std::vector<std::string> three = { "b", "a", "c" };
    const std::vector<std::string> two = { "salaryMinor", "salaryBasis" };
    const std::vector<std::string> one = { "tag" };
    EXPECT_EQ(unknown_field_error("x", three), "unknown field `x`, expected one of `b`, `a`, `c`");
    EXPECT_EQ(unknown_field_error("x", two), "unknown field `x`, expected `salaryMinor` or `salaryBasis`");
    EXPECT_EQ(unknown_field_error("x", one), "unknown field `x`, expected `tag`");
}

} // namespace
} // namespace app::json
