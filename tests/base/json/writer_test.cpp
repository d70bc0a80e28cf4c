/*
 * Checks the JSON output layer: string escaping, the shortest text that reads back to the same
 * double in two whole-number styles, and the key order of the streaming JsonWriter. Most cases
 * feed the written text back through parse_value. Floats are compared by bit pattern, so a wrong
 * sign of zero or a difference in the last bit fails. Finite doubles are also checked at random
 * across their whole bit range.
 */
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/json/float_format.hpp"
#include "base/json/value_reader.hpp"
#include "base/json/writer.hpp"

namespace app::json {
namespace {

TEST(JsonWriter, EscapesOnlyWhatJsonRequires)
{
    // The text mixes every character JSON must escape with ones it may leave alone: the slash, DEL
    // (0x7f) and non-ASCII UTF-8 all stay raw.
    const std::string text = std::string("q\"b\\s/\b\f\n\r\t") + std::string(1, '\0') + "\x01\x1f\x7f 禾朔 é";
    EXPECT_EQ(write_value(nlohmann::json(text)), "\"q\\\"b\\\\s/\\b\\f\\n\\r\\t\\u0000\\u0001\\u001f\x7f 禾朔 é\"");
    // Reading the written text back yields the original bytes, including the embedded NUL.
    EXPECT_EQ(parse_value(write_value(nlohmann::json(text)))->get<std::string>(), text);
}

TEST(JsonWriter, FloatsAreShortestRoundTripDecimals)
{
    struct Case {
        double value;
        std::string text;
    };
    // Plain decimal notation holds up to 1e15 and down to 0.00001. One step beyond, 1e16 and 1e-6
    // switch to exponent form with no plus sign and no leading zeros. Whole values keep ".0" so
    // they read back as floats.
    const std::vector<Case> cases = {
        { 0.0, "0.0" },
        { -0.0, "-0.0" },
        { 0.1, "0.1" },
        { 1.0, "1.0" },
        { 14.0, "14.0" },
        { 50.0, "50.0" },
        { -2.5, "-2.5" },
        { 1234567.0, "1234567.0" },
        { 1e15, "1000000000000000.0" },
        { 1234567890123456.0, "1234567890123456.0" },
        { 1e16, "1e16" },
        { 1.2345678901234568e17, "1.2345678901234568e17" },
        { 0.00001234, "0.00001234" },
        { 0.00001, "0.00001" },
        { 0.000001, "1e-6" },
        { 1.5e-7, "1.5e-7" },
        { 5e-324, "5e-324" },
        { 1.7976931348623157e308, "1.7976931348623157e308" },
        { -1e300, "-1e300" },
        { 8.333333333333334, "8.333333333333334" },
        { 99.83333333333333, "99.83333333333333" },
        { 100.0 / 3.0, "33.333333333333336" },
        { std::numeric_limits<double>::quiet_NaN(), "null" },
        { std::numeric_limits<double>::infinity(), "null" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(format_double(c.value), c.text);
        // NaN and infinity have no JSON number, so their "null" is not read back.
        if (c.text != "null") {
            auto back = parse_value(c.text);
            ASSERT_TRUE(back.has_value()) << back.error();
            // Comparing bit patterns rather than values makes -0.0 differ from 0.0 and catches
            // drift in the last digit.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(back->get<double>()), std::bit_cast<std::uint64_t>(c.value));
        }
    }
}

TEST(JsonWriter, BareWholeValuesDropOnlyThePointZero)
{
    struct Case {
        double value;
        std::string text;
    };
    // With WholeValues::Bare only the ".0" suffix goes. The exponent thresholds and fractions
    // match the default form, so 1e16 stays "1e16" and 0.1 + 0.2 keeps all 17 digits.
    const std::vector<Case> cases = {
        { 0.0, "0" },
        { -0.0, "-0" },
        { 1.0, "1" },
        { 50.0, "50" },
        { 1e15, "1000000000000000" },
        { 1e16, "1e16" },
        { 0.95, "0.95" },
        { 0.1 + 0.2, "0.30000000000000004" },
        { 0.000001, "1e-6" },
        { std::numeric_limits<double>::quiet_NaN(), "null" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(format_double(c.value, WholeValues::Bare), c.text);
        if (c.text != "null") {
            auto back = parse_value(c.text);
            ASSERT_TRUE(back.has_value()) << back.error();
            EXPECT_EQ(std::bit_cast<std::uint64_t>(back->get<double>()), std::bit_cast<std::uint64_t>(c.value));
        }
    }
}

TEST(JsonWriter, EveryFiniteDoubleReadsBackBitForBit)
{
    // A fixed seed gives the same sequence on every run, so a failure can be repeated.
    std::mt19937_64 random(20260302);
    for (int i = 0; i < 200000; ++i) {
        // Reinterpreting random 64-bit patterns spreads the values evenly over bit patterns rather
        // than magnitudes. This covers subnormals, both signs and every exponent.
        const double value = std::bit_cast<double>(random());
        // Patterns whose exponent bits are all ones are NaN or infinity, which are written as null
        // and cannot read back bit for bit.
        if (!std::isfinite(value))
            continue;
        const std::string text = format_double(value);
        auto back = parse_value(text);
        ASSERT_TRUE(back.has_value()) << text << ": " << back.error();
        ASSERT_EQ(std::bit_cast<std::uint64_t>(back->get<double>()), std::bit_cast<std::uint64_t>(value)) << text;
    }
}

TEST(JsonWriter, DeclaredOrderAndSortedOrder)
{
    // Keys written through JsonWriter keep the order of the calls, so "zeta" comes before "alpha".
    // A nlohmann::json value passed to value() comes out with its keys sorted at every depth.
    // raw_value text is copied unchanged, keeping "y" before "x".
    JsonWriter w;
    w.begin_object();
    w.key("zeta");
    w.value(std::uint32_t { 1 });
    w.key("alpha");
    w.begin_array();
    w.value(-1);
    w.value("two");
    w.null();
    w.begin_object();
    w.end_object();
    w.begin_array();
    w.end_array();
    w.value(true);
    // A double written through the writer keeps its ".0", unlike the integers beside it.
    w.value(2.0);
    w.end_array();
    w.key("mid");
    // UINT64_MAX checks that unsigned values above the signed 64-bit range are written as their
    // full unsigned digits.
    w.value(nlohmann::json { { "b", 1 }, { "a", { { "d", nullptr }, { "c", UINT64_MAX } } } });
    w.key("raw");
    w.raw_value(R"({"y":1,"x":2})");
    w.end_object();
    EXPECT_EQ(std::move(w).take(),
        R"({"zeta":1,"alpha":[-1,"two",null,{},[],true,2.0],"mid":{"a":{"c":18446744073709551615,"d":null},"b":1},"raw":{"y":1,"x":2}})");

    EXPECT_EQ(write_value(nlohmann::json::array()), "[]");
    EXPECT_EQ(write_value(nlohmann::json::object()), "{}");
    // The most negative 64-bit integer must print all 19 digits with its sign.
    EXPECT_EQ(write_value(nlohmann::json(INT64_MIN)), "-9223372036854775808");
}

} // namespace
} // namespace app::json
