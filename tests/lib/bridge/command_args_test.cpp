/*
 * Checks how CommandArgs reads typed arguments for a named command out of parsed JSON: each reader
 * returns either the value or an error text that starts with the key and the command name. Every
 * test builds its arguments through args_of, which parses JSON text and pairs it with a command
 * name, then calls one reader per key and compares the value read or the error string. The cases
 * cover the unsigned integer range, missing keys, arguments that are not an object, type
 * mismatches, nested records with an unknown field, and a secret that empties the parsed value
 * once it is read.
 */
#include <string>

#include <gtest/gtest.h>

#include "base/json/value_reader.hpp"
#include "domain/settings.hpp"
#include "domain/settings_json.hpp"
#include "lib/bridge/command_args.hpp"

namespace app::lib {
namespace {

// The command defaults to apply_salary_change, so error texts in tests that pass no command name
// that command.
CommandArgs args_of(std::string_view json_text, std::string_view command = "apply_salary_change")
{
    auto value = json::parse_value(json_text);
    // A parse failure is recorded here but does not end the test.
    EXPECT_TRUE(value) << value.error();
    // A failed parse falls back to a default-constructed JSON value, which is null, so the test
    // goes on instead of dereferencing an empty result.
    return CommandArgs(command, value ? *value : nlohmann::json());
}

// The largest unsigned 64-bit value, 18446744073709551615, is accepted, and one more no longer
// comes through as an integer but as the floating point 1.8446744073709552e19, so it is refused by
// type. -1 is refused by value. Tokens with a fraction or an exponent are refused as floats even
// when whole, as with 1.0 and 1e3, which reads as 1000.0.
TEST(CommandArgs, AnUnsignedArgumentIsAnIntegerTokenInRangeOnly)
{
    // Every error text starts with the key and the command in backticks, so the table below only
    // spells out the part after this prefix.
    const std::string prefix = "invalid args `expectedRevision` for command `apply_salary_change`: ";
    struct Case {
        std::string value;
        std::string outcome;
    };
    const Case cases[] = {
        { "18446744073709551615", "18446744073709551615" },
        { "0", "0" },
        { "3", "3" },
        { "18446744073709551616", prefix + "invalid type: floating point `1.8446744073709552e19`, expected u64" },
        { "3.5", prefix + "invalid type: floating point `3.5`, expected u64" },
        { "1.0", prefix + "invalid type: floating point `1.0`, expected u64" },
        { "1e3", prefix + "invalid type: floating point `1000.0`, expected u64" },
        { "-1", prefix + "invalid value: integer `-1`, expected u64" },
        { "\"3\"", prefix + "invalid type: string \"3\", expected u64" },
        { "null", prefix + "invalid type: null, expected u64" },
        { "true", prefix + "invalid type: boolean `true`, expected u64" },
    };
    // Each case is wrapped as the single member of an object, e.g. {"expectedRevision":3}.
    for (const Case& c : cases) {
        CommandArgs args = args_of(R"({"expectedRevision":)" + c.value + "}");
        auto read = args.u64("expectedRevision");
        // A success is turned into its decimal text, so successes and failures share one column of
        // expected outcomes; c.value names the failing case.
        EXPECT_EQ(read ? std::to_string(*read) : read.error(), c.outcome) << c.value;
    }
}

// The required readers name both the command and the key twice in their error, while
// optional_string reads an absent key as nullopt instead of failing.
TEST(CommandArgs, AMissingKeyIsNamedWithTheCommandUnlessNullIsAllowed)
{
    CommandArgs args = args_of(R"({"other":1})", "equip_item");
    EXPECT_EQ(args.string("slot").error(),
        "invalid args `slot` for command `equip_item`: command equip_item missing required key slot");
    EXPECT_EQ(args.boolean("equipAfter").error(),
        "invalid args `equipAfter` for command `equip_item`: command equip_item missing required key equipAfter");
    EXPECT_EQ(args.optional_string("itemId").value(), std::nullopt);

    // Arguments that are not an object have no keys at all.
    CommandArgs not_an_object = args_of("[1,2]", "equip_item");
    EXPECT_EQ(not_an_object.string("slot").error(),
        "invalid args `slot` for command `equip_item`: command equip_item missing required key slot");
}

// A null value is refused by string but read as nullopt by optional_string, which still refuses an
// integer. f64 takes the integer token 2 as 2.0. u32 refuses 4294967296, one past the largest
// 32-bit unsigned value, by value, not by type.
TEST(CommandArgs, EachKindAcceptsItsOwnJsonTypeOnly)
{
    CommandArgs args = args_of(R"({"s":"x","n":null,"b":false,"f":2,"o":"y","bad":5,"u32":4294967296})", "open_main");
    EXPECT_EQ(args.string("s").value(), "x");
    EXPECT_EQ(
        args.string("n").error(), "invalid args `n` for command `open_main`: invalid type: null, expected a string");
    EXPECT_EQ(args.optional_string("n").value(), std::nullopt);
    EXPECT_EQ(args.optional_string("o").value(), "y");
    EXPECT_EQ(args.optional_string("bad").error(),
        "invalid args `bad` for command `open_main`: invalid type: integer `5`, expected a string");
    EXPECT_EQ(args.boolean("b").value(), false);
    EXPECT_EQ(args.boolean("s").error(),
        "invalid args `s` for command `open_main`: invalid type: string \"x\", expected a boolean");
    EXPECT_EQ(args.f64("f").value(), 2.0);
    EXPECT_EQ(args.u32("u32").error(),
        "invalid args `u32` for command `open_main`: invalid value: integer `4294967296`, expected u32");
}

// The nested object is checked against SalaryPatch's declaration, so the unknown key extra is
// refused. Only the start of the text is compared, because the rest lists the expected fields.
TEST(CommandArgs, RecordsAreReadByTheirOwnDeclaration)
{
    CommandArgs args = args_of(R"({"patch":{"salaryMinor":"1","salaryBasis":"gross","extra":1}})");
    auto patch = args.record<domain::SalaryPatch>("patch");
    ASSERT_FALSE(patch);
    EXPECT_TRUE(patch.error().starts_with(
        "invalid args `patch` for command `apply_salary_change`: unknown field `extra`, expected "))
        << patch.error();
}

// Reading a secret empties the stored value in place, so a plain string read of the same key
// afterwards returns "" instead of the password. A missing secret fails with the same missing-key
// text as the other readers.
TEST(CommandArgs, ASecretLeavesNoReadableCopyInTheParsedArguments)
{
    CommandArgs args = args_of(R"({"password":"abc123"})", "unlock_privacy");
    auto secret = args.secret("password");
    ASSERT_TRUE(secret);
    EXPECT_EQ(secret->view(), "abc123");
    // The parsed value was emptied, so reading the key again finds no secret.
    EXPECT_EQ(args.string("password").value(), "");
    EXPECT_EQ(args.secret("confirmation").error(),
        "invalid args `confirmation` for command `unlock_privacy`: "
        "command unlock_privacy missing required key confirmation");
}

} // namespace
} // namespace app::lib
