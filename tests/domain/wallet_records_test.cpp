/*
 * Checks that the Growth, Wallet and Equipment records read from JSON and write back to it as
 * expected. from_text reads straight from text, and from_value parses the text into a value first
 * and then reads from that value. Both turn a successful read into the record written out again,
 * so every case compares one string whether the read succeeded or failed. expect_both_sources runs
 * each case through both paths and expects the text path to give the same error with a position
 * added. The writers are checked directly for the number form of progress and for the key order of
 * the value-based writers.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/json/json.hpp"
#include "domain/wallet_records.hpp"
#include "domain/wallet_records_json.hpp"

namespace app::domain {
namespace {

// Reads through the string_view overload, which reports positions. A successful read is written
// back out, so fields that were filled with defaults appear in the returned text.
template<typename T> std::string from_text(const std::string& text)
{
    const auto result = json::read_record<T>(std::string_view(text));
    return result ? json::write_record(*result) : result.error();
}

// Goes through a parsed value, which carries no position, so its errors never end in " at line …
// column …".
template<typename T> std::string from_value(const std::string& text)
{
    const auto value = json::parse_value(text);
    // The prefix keeps a broken test input from matching an expected read error by chance.
    if (!value)
        return "unparsable test input: " + value.error();
    const auto result = json::read_record<T>(*value);
    return result ? json::write_record(*result) : result.error();
}

// The error from a value, and the position the text reading appends to it ("" when the read succeeds).
struct ReadCase {
    std::string name;
    std::string text;
    std::string expected;
    std::string position;
};

template<typename T> void expect_both_sources(const std::vector<ReadCase>& cases)
{
    for (const ReadCase& c : cases) {
        // Labels any failure inside the loop with the case name, so the failing row can be found.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(from_value<T>(c.text), c.expected);
        // A successful read must print the same record from both sources.
        EXPECT_EQ(from_text<T>(c.text), c.position.empty() ? c.expected : c.expected + " at " + c.position);
    }
}

TEST(GrowthJson, Reading)
{
    // The write of a record whose two daily counts were left out: both are 0, and progress 50
    // comes back as 50.0.
    const std::string zeros
        = R"({"todayPoints":3,"totalPoints":1250,"level":3,"progress":50.0,"workTodayPoints":0,"taskTodayPoints":0})";
    // Fields may come as named keys or as an array of four to six positions, and absent trailing
    // counts become 0. The full u64 range is kept, while negative, fractional and null values are
    // refused. An unknown key lists all six accepted keys.
    expect_both_sources<Growth>({
        { "counts of today default to 0", R"({"todayPoints":3,"totalPoints":1250,"level":3,"progress":50})", zeros,
            "" },
        { "array of four", "[3,1250,3,50]", zeros, "" },
        { "array of six", "[3,1250,3,50,2,1]",
            R"({"todayPoints":3,"totalPoints":1250,"level":3,"progress":50.0,"workTodayPoints":2,"taskTodayPoints":1})",
            "" },
        { "u64 range", R"({"todayPoints":18446744073709551615,"totalPoints":0,"level":1,"progress":0.5})",
            R"({"todayPoints":18446744073709551615,"totalPoints":0,"level":1,"progress":0.5,"workTodayPoints":0,)"
            R"("taskTodayPoints":0})",
            "" },
        { "negative level", R"({"todayPoints":0,"totalPoints":0,"level":-1,"progress":0})",
            "invalid value: integer `-1`, expected u64", "line 1 column 43" },
        { "level with a fraction", R"({"todayPoints":0,"totalPoints":0,"level":2.0,"progress":0})",
            "invalid type: floating point `2.0`, expected u64", "line 1 column 44" },
        { "null for a defaulted count",
            R"({"todayPoints":0,"totalPoints":0,"level":1,"progress":0,"workTodayPoints":null})",
            "invalid type: null, expected u64", "line 1 column 78" },
        { "level and progress missing", R"({"todayPoints":0,"totalPoints":0})", "missing field `level`",
            "line 1 column 33" },
        { "empty object", "{}", "missing field `todayPoints`", "line 1 column 2" },
        { "array of three", "[0,0,1]", "invalid length 3, expected struct Growth with 6 elements", "line 1 column 7" },
        { "a key of another record", R"({"todayPoints":0,"skin":"x"})",
            "unknown field `skin`, expected one of `todayPoints`, `totalPoints`, `level`, `progress`, "
            "`workTodayPoints`, `taskTodayPoints`",
            "line 1 column 23" },
        { "a boolean", "true", "invalid type: boolean `true`, expected struct Growth", "line 1 column 4" },
    });
    // These two sources disagree in wording, not only in position, so they are checked outside
    // expect_both_sources. Column 14 is where the seventh element stands.
    EXPECT_EQ(from_value<Growth>("[0,0,1,0,0,0,0]"), "invalid length 7, expected fewer elements in array");
    EXPECT_EQ(from_text<Growth>("[0,0,1,0,0,0,0]"), "trailing characters at line 1 column 14");
}

TEST(GrowthJson, ProgressIsWrittenAsTheShortestRoundTripFloat)
{
    // The values the snapshot builder produces at 1250, 599 and 600 total points.
    struct Case {
        Growth growth;
        std::string text;
    };
    // Progress here is (total % 600) / 6.0. For 1250: 1250 % 600 = 50, and 50 / 6 = 8.333…,
    // written with the fewest digits that read back as the same double. For 599 it is 99.8333…,
    // and for 600 it is 0, written as 0.0.
    const std::vector<Case> cases = {
        { { 0, 1250, 3, (1250 % 600) / 6.0, 0, 0 },
            R"({"todayPoints":0,"totalPoints":1250,"level":3,"progress":8.333333333333334,"workTodayPoints":0,)"
            R"("taskTodayPoints":0})" },
        { { 0, 599, 1, (599 % 600) / 6.0, 0, 0 },
            R"({"todayPoints":0,"totalPoints":599,"level":1,"progress":99.83333333333333,"workTodayPoints":0,)"
            R"("taskTodayPoints":0})" },
        { { 5, 600, 2, 0.0, 3, 2 },
            R"({"todayPoints":5,"totalPoints":600,"level":2,"progress":0.0,"workTodayPoints":3,"taskTodayPoints":2})" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        json::JsonWriter writer;
        write_growth_json(c.growth, writer);
        // Reading the written text back must give an equal Growth, which shows the float form
        // survives a round trip exactly.
        EXPECT_EQ(writer.text(), c.text);
        json::TextReader reader(c.text);
        EXPECT_EQ(read_growth(reader), c.growth);
    }
    // The value-based writer emits keys in alphabetical order, unlike write_growth_json's field
    // order. A default Growth writes level 1 and zero for every other field.
    EXPECT_EQ(json::write_value(growth_to_json_value(Growth {})),
        R"({"level":1,"progress":0.0,"taskTodayPoints":0,"todayPoints":0,"totalPoints":0,"workTodayPoints":0})");
}

TEST(WalletJson, Reading)
{
    // Amounts are strings and are kept without checking, so "abc", "-5" and "" all come back
    // unchanged. Numbers and null are refused.
    expect_both_sources<Wallet>({
        { "task earnings default to 0", R"({"balanceMinor":"100","earnedMinor":"150","spentMinor":"50"})",
            R"({"balanceMinor":"100","earnedMinor":"150","spentMinor":"50","taskEarnedMinor":"0"})", "" },
        { "texts are kept as read", R"(["abc","-5","","7"])",
            R"({"balanceMinor":"abc","earnedMinor":"-5","spentMinor":"","taskEarnedMinor":"7"})", "" },
        { "an amount as a number", R"({"balanceMinor":100,"earnedMinor":"150","spentMinor":"50"})",
            "invalid type: integer `100`, expected a string", "line 1 column 19" },
        { "null task earnings", R"({"balanceMinor":"1","earnedMinor":"1","spentMinor":"0","taskEarnedMinor":null})",
            "invalid type: null, expected a string", "line 1 column 77" },
        { "level inside a wallet", R"({"level":1})",
            "unknown field `level`, expected one of `balanceMinor`, `earnedMinor`, `spentMinor`, `taskEarnedMinor`",
            "line 1 column 8" },
        { "empty object", "{}", "missing field `balanceMinor`", "line 1 column 2" },
        { "array of two", R"(["1","1"])", "invalid length 2, expected struct Wallet with 4 elements",
            "line 1 column 9" },
    });
    // Only the text source is checked for a repeated key.
    EXPECT_EQ(from_text<Wallet>(R"({"balanceMinor":"1","balanceMinor":"1"})"),
        "duplicate field `balanceMinor` at line 1 column 34");
    // The value writer copies the amount texts as they are, a leading minus included, in
    // alphabetical key order.
    EXPECT_EQ(json::write_value(wallet_to_json_value(Wallet { "-1", "2", "3", "4" })),
        R"({"balanceMinor":"-1","earnedMinor":"2","spentMinor":"3","taskEarnedMinor":"4"})");
}

TEST(EquipmentJson, Reading)
{
    // The four optional slots are always written, as null when unset.
    const std::string bare = R"({"skin":"skin.lilac","head":null,"neck":null,"face":null,"clothes":null})";
    // skin is required and must be a string. The other slots take a string or null and may be left
    // out of an object. An array needs four or five elements, and a missing fifth makes clothes
    // null.
    expect_both_sources<Equipment>({
        { "skin only", R"({"skin":"skin.lilac"})", bare, "" },
        { "null slots", R"({"skin":"skin.lilac","head":null,"clothes":null})", bare, "" },
        { "array of four", R"(["skin.lilac",null,"neck.bow",null])",
            R"({"skin":"skin.lilac","head":null,"neck":"neck.bow","face":null,"clothes":null})", "" },
        { "array of five", R"(["s","h","n","f","c"])", R"({"skin":"s","head":"h","neck":"n","face":"f","clothes":"c"})",
            "" },
        { "array of three", R"(["skin.lilac",null,null])",
            "invalid length 3, expected struct Equipment with 5 elements", "line 1 column 24" },
        { "null skin", R"({"skin":null})", "invalid type: null, expected a string", "line 1 column 12" },
        { "empty object", "{}", "missing field `skin`", "line 1 column 2" },
        { "a slot as a number", R"({"skin":"s","face":3})", "invalid type: integer `3`, expected a string",
            "line 1 column 20" },
    });
    EXPECT_EQ(
        from_text<Equipment>(R"({"skin":"s","head":null,"head":null})"), "duplicate field `head` at line 1 column 30");
    // Empty braces leave a slot unset, and an unset slot writes as null.
    EXPECT_EQ(json::write_value(equipment_to_json_value(Equipment { "skin.lilac", "head.cap", {}, {}, {} })),
        R"({"clothes":null,"face":null,"head":"head.cap","neck":null,"skin":"skin.lilac"})");
}

TEST(WalletRecordsJson, KeyMatchersNameTheRecordsKeys)
{
    // Each matcher returns the zero-based position of the key in its record's field order:
    // taskEarnedMinor is the fourth wallet key, progress the fourth growth key, clothes the fifth
    // equipment key. Matching is case-sensitive, so "Skin" gives the unknown-field error.
    EXPECT_EQ(visit_wallet_field("taskEarnedMinor"), 3U);
    EXPECT_EQ(visit_growth_field("progress"), 3U);
    EXPECT_EQ(visit_equipment_field("clothes"), 4U);
    EXPECT_EQ(visit_equipment_field("Skin").error(),
        "unknown field `Skin`, expected one of `skin`, `head`, `neck`, `face`, `clothes`");
}

} // namespace
} // namespace app::domain
