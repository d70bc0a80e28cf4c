/*
 * Checks read_record, write_record and record_to_value on records whose RecordDecl tables are
 * found through the json_record(Tag<T>) overloads. A record reads from an object keyed by the
 * declared names, or from an array holding the fields in declared order. check() runs each case
 * from text and again from a parse_value tree, where errors lose their position. The declarations
 * cover required, optional, defaulted and trailing optional fields, a nested record, and a record
 * that skips unknown keys. Writing to text keeps declared order, while record_to_value yields
 * sorted keys; both read back to the same record.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/json/record.hpp"
#include "base/json/value_reader.hpp"

namespace sample {

struct Inner {
    std::string tag;
    std::optional<std::uint64_t> weight;
    bool operator==(const Inner&) const = default;
};

struct Sample {
    std::string name;
    std::optional<std::string> note;
    Inner inner;
    std::uint32_t count = 0;
    std::optional<std::string> tail;
    bool operator==(const Sample&) const = default;
};

// A document that tolerates keys of later versions.
struct Lenient {
    std::int32_t year = 0;
};

const app::json::RecordDecl<Inner>& json_record(app::json::Tag<Inner>);
const app::json::RecordDecl<Sample>& json_record(app::json::Tag<Sample>);
const app::json::RecordDecl<Lenient>& json_record(app::json::Tag<Lenient>);

const app::json::RecordDecl<Inner>& json_record(app::json::Tag<Inner>)
{
    // A function-local static is built once, on the first call. It is returned by reference, so
    // the table outlives every read that uses it.
    static const app::json::RecordDecl<Inner> decl { "Inner",
        {
            app::json::required("tag", &Inner::tag),
            app::json::optional("weight", &Inner::weight),
        } };
    return decl;
}

const app::json::RecordDecl<Sample>& json_record(app::json::Tag<Sample>)
{
    namespace j = app::json;
    // The order of these five fields fixes both the array layout and the key list in "unknown
    // field" errors. count takes 7 when its key is absent. tail is left out of written text when
    // it is none, rather than written as null.
    static const j::RecordDecl<Sample> decl { "Sample",
        {
            j::required("name", &Sample::name),
            j::optional("note", &Sample::note),
            j::required("inner", &Sample::inner),
            j::defaulted("count", &Sample::count, 7U),
            j::optional_trailing("tail", &Sample::tail).omitted_when_none(),
        } };
    return decl;
}

const app::json::RecordDecl<Lenient>& json_record(app::json::Tag<Lenient>)
{
    // Skip lets keys missing from the table pass. Their values are still parsed for syntax, and
    // repeats of a declared key still fail.
    static const app::json::RecordDecl<Lenient> decl { "Lenient", { app::json::required("year", &Lenient::year) },
        app::json::UnknownKeys::Skip };
    return decl;
}

} // namespace sample

namespace app::json {
namespace {

using sample::Inner;
using sample::Lenient;
using sample::Sample;

// name labels the row in SCOPED_TRACE. It takes no part in the read.
struct Case {
    std::string name;
    std::string text;
    std::string text_error; // empty: reads
    std::string value_error; // empty: reads; "same": the text error without its position
};

std::string without_position(const std::string& error)
{
    // Without " at line ", find returns npos, and substr(0, npos) keeps the whole message.
    return error.substr(0, error.find(" at line "));
}

void check(const std::vector<Case>& cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto from_text = read_record<Sample>(c.text);
        EXPECT_EQ(from_text ? std::string() : from_text.error(), c.text_error);

        // Every row must be valid JSON, because the value form is checked for each one. The
        // trailing-comma case therefore has a test of its own.
        auto parsed = parse_value(c.text);
        ASSERT_TRUE(parsed.has_value()) << parsed.error();
        auto from_value = read_record<Sample>(*parsed);
        const std::string expected = c.value_error == "same" ? without_position(c.text_error) : c.value_error;
        EXPECT_EQ(from_value ? std::string() : from_value.error(), expected);
    }
}

// An unknown key is reported at the byte before its colon. For "nmae" that is the closing quote at
// column 18, or column 20 when two spaces follow. A missing field is reported at the closing
// brace, and a type error comes before any missing-field check.
TEST(JsonRecordReader, ObjectFormErrors)
{
    // The parsed tree holds one note, so the value form passes the repeat and fails only on the
    // missing name.
    check({
        { "unknown key", R"({"name":"x","nmae":1})",
            "unknown field `nmae`, expected one of `name`, `note`, `inner`, `count`, `tail` at line 1 column 18",
            "same" },
        { "unknown key, position after the white space behind it", R"({"name":"x","nmae"  :1})",
            "unknown field `nmae`, expected one of `name`, `note`, `inner`, `count`, `tail` at line 1 column 20",
            "same" },
        { "unknown key in a nested record, two keys listed", R"({"name":"x","inner":{"tga":"t"}})",
            "unknown field `tga`, expected `tag` or `weight` at line 1 column 26", "same" },
        { "keys match case", R"({"Name":"x"})",
            "unknown field `Name`, expected one of `name`, `note`, `inner`, `count`, `tail` at line 1 column 7",
            "same" },
        // A parsed value keeps the later key, so only text can repeat one.
        { "repeated key", R"({"name":"x","inner":{"tag":"t"},"name":"x"})",
            "duplicate field `name` at line 1 column 38", "" },
        { "repeated null optional", R"({"note":null,"note":null})", "duplicate field `note` at line 1 column 19",
            "missing field `name`" },
        { "missing required key", R"({"name":"x"})", "missing field `inner` at line 1 column 12", "same" },
        { "first missing key in declared order", R"({ "count": 1 })", "missing field `name` at line 1 column 14",
            "same" },
        { "empty object", "{}", "missing field `name` at line 1 column 2", "same" },
        { "type error beats a missing key", R"({"count":"7"})",
            R"(invalid type: string "7", expected u32 at line 1 column 12)", "same" },
        { "null for a required key", R"({"name":null})", "invalid type: null, expected a string at line 1 column 12",
            "same" },
        { "null for a defaulted key", R"({"name":"x","inner":{"tag":"t"},"count":null})",
            "invalid type: null, expected u32 at line 1 column 44", "same" },
        { "out of range in a defaulted key", R"({"count":-1})",
            "invalid value: integer `-1`, expected u32 at line 1 column 11", "same" },
        { "nested record of the wrong type", R"({"inner":"t"})",
            R"(invalid type: string "t", expected struct Inner at line 1 column 12)", "same" },
    });
}

// In array form the error always names 5 elements, yet the array may stop after the required inner
// record, as the absent-keys test shows. A none optional before that point must still stand as
// null.
TEST(JsonRecordReader, ArrayFormErrors)
{
    // One value too many fails differently in each form: text reports trailing characters at the
    // sixth value (column 28), while the value form reports an invalid length.
    check({
        { "short array", R"(["x"])", "invalid length 1, expected struct Sample with 5 elements at line 1 column 5",
            "same" },
        { "optional values must stand", R"(["x",null])",
            "invalid length 2, expected struct Sample with 5 elements at line 1 column 10", "same" },
        { "empty array", "[]", "invalid length 0, expected struct Sample with 5 elements at line 1 column 2", "same" },
        { "one value too many", R"(["x",null,["t",null],3,"z",1])", "trailing characters at line 1 column 28",
            "invalid length 6, expected fewer elements in array" },
        { "wrong type by position", R"(["x",1])", "invalid type: integer `1`, expected a string at line 1 column 6",
            "same" },
        { "nested short array", R"(["x",null,["t"]])",
            "invalid length 1, expected struct Inner with 2 elements at line 1 column 15", "same" },
        { "a value error comes before the length of the array", R"(["x",null,["t",null],-3,null,1])",
            "invalid value: integer `-3`, expected u32 at line 1 column 23", "same" },
    });
}

TEST(JsonRecordReader, NeitherObjectNorArrayIsAWrongType)
{
    // Any JSON type other than object or array is a type error that names "struct Sample".
    check({
        { "null", "null", "invalid type: null, expected struct Sample at line 1 column 4", "same" },
        { "string", R"("x")", R"(invalid type: string "x", expected struct Sample at line 1 column 3)", "same" },
        { "integer", " 5", "invalid type: integer `5`, expected struct Sample at line 1 column 2", "same" },
        { "float", "1.5", "invalid type: floating point `1.5`, expected struct Sample at line 1 column 3", "same" },
        { "boolean", "true", "invalid type: boolean `true`, expected struct Sample at line 1 column 4", "same" },
    });
}

// Not valid JSON, so there is no value form of this case.
TEST(JsonRecordReader, TrailingCommaAfterLastValueFromText)
{
    // Column 28 is the closing bracket that follows the comma.
    EXPECT_EQ(read_record<Sample>(R"(["x",null,["t",null],3,"z",])").error(), "trailing comma at line 1 column 28");
}

// Each text gives the same record: keys in any order, optionals null or absent, and whitespace
// around array elements. An absent count takes 7, and an absent or null tail is none.
TEST(JsonRecordReader, AbsentKeysTakeTheirDefaultOrNone)
{
    const Sample expected { "x", std::nullopt, Inner { "t", std::nullopt }, 7, std::nullopt };
    for (const std::string text : {
             R"({"name":"x","inner":{"tag":"t"}})",
             R"({"inner":{"weight":null,"tag":"t"},"note":null,"name":"x"})",
             R"(["x",null,["t",null]])",
             R"(["x",null,{"tag":"t"},7])",
             " [ \"x\" , null , [ \"t\" , null ] , 7 , null ] ",
         }) {
        SCOPED_TRACE(text);
        auto from_text = read_record<Sample>(text);
        ASSERT_TRUE(from_text.has_value()) << from_text.error();
        EXPECT_EQ(*from_text, expected);
        auto from_value = read_record<Sample>(*parse_value(text));
        ASSERT_TRUE(from_value.has_value()) << from_value.error();
        EXPECT_EQ(*from_value, expected);
    }
}

TEST(JsonRecordReader, WritesInDeclaredOrderAndAsASortedValue)
{
    // The name holds a quote that must be escaped on writing, and non-ASCII bytes that are written
    // as they are.
    const Sample full { "禾\"1", "n", Inner { "t", 3 }, 9, "z" };
    EXPECT_EQ(write_record(full), R"({"name":"禾\"1","note":"n","inner":{"tag":"t","weight":3},"count":9,"tail":"z"})");
    // record_to_value builds an nlohmann object, whose keys sort, so write_value emits them
    // alphabetically and not in declared order.
    EXPECT_EQ(write_value(record_to_value(full)),
        R"({"count":9,"inner":{"tag":"t","weight":3},"name":"禾\"1","note":"n","tail":"z"})");

    // A none optional is null unless its key is left out when none.
    const Sample sparse { "x", std::nullopt, Inner { "t", std::nullopt }, 7, std::nullopt };
    // note is written as null because it lacks omitted_when_none. The none tail is dropped
    // entirely.
    EXPECT_EQ(write_record(sparse), R"({"name":"x","note":null,"inner":{"tag":"t","weight":null},"count":7})");
    EXPECT_EQ(write_value(record_to_value(sparse)),
        R"({"count":7,"inner":{"tag":"t","weight":null},"name":"x","note":null})");

    // Both write forms must read back equal to the record they came from.
    for (const Sample& s : { full, sparse }) {
        EXPECT_EQ(read_record<Sample>(write_record(s)).value(), s);
        EXPECT_EQ(read_record<Sample>(record_to_value(s)).value(), s);
    }
}

TEST(JsonRecordReader, NestedRecordInsideAContainingReader)
{
    // A containing document reads a record member through the same text reader: positions are those of
    // the whole text, and nesting counts across both.
    TextReader reader("{\"s\":\n [\"x\",null,[\"t\",true]]}");
    // begin_map opens the outer object and takes the name used in its errors. next_key then yields
    // "s", leaving the reader at that key's value for read_record.
    ASSERT_TRUE(reader.begin_map("struct Outer").has_value());
    ASSERT_EQ(reader.next_key().value(), std::optional<std::string>("s"));
    EXPECT_EQ(read_record<Sample>(reader).error(), "invalid type: boolean `true`, expected u64 at line 2 column 20");
}

TEST(JsonRecordReader, SkippedUnknownKeysAreStillCheckedForSyntax)
{
    // The unknown "later" holds an object and an array, and the whole value is skipped.
    EXPECT_EQ(read_record<Lenient>(R"({"later":{"a":[1,2]},"year":2026})").value().year, 2026);
    EXPECT_EQ(read_record<Lenient>(R"({"later":[1,],"year":2026})").error(), "trailing comma at line 1 column 13");
    // Skip does not excuse a repeated declared key.
    EXPECT_EQ(
        read_record<Lenient>(R"({"year":2026,"year":2027})").error(), "duplicate field `year` at line 1 column 19");
}

} // namespace
} // namespace app::json
