/*
 * Tests the JSON forms of Settings, DayOverride and the two patch records. A record is read either
 * from stored text through a TextReader, which refuses repeated keys and trailing text and appends
 * a line and column to its errors, or from an already parsed nlohmann::json value, which keeps the
 * last repeated key and gives errors without a position. Text is written with keys in declared
 * order, values with keys in ascending byte order. Both sources also accept a positional array
 * whose elements follow the declared field order.
 */
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/json/json.hpp"
#include "domain/settings_json.hpp"

namespace app::domain {
namespace {

// The default settings as every stored document holds them: declared key order, no white space.
constexpr const char* kDefaultSettingsText
    = R"({"petName":"棉棉","salaryMinor":"1200000","salaryBasis":"gross","workStart":"09:00",)"
      R"("breakStart":"12:00","breakEnd":"13:30","workEnd":"18:00","weekdays":[1,2,3,4,5],)"
      R"("timezone":"Asia/Shanghai","confirmedMonths":[],"overrides":[],"privacyMode":false,)"
      R"("alwaysOnTop":true,"reduceMotion":false})";

// The same record as a value (request payloads, replies): keys in ascending byte order.
constexpr const char* kDefaultSettingsValueText
    = R"({"alwaysOnTop":true,"breakEnd":"13:30","breakStart":"12:00","confirmedMonths":[],"overrides":[],)"
      R"("petName":"棉棉","privacyMode":false,"reduceMotion":false,"salaryBasis":"gross",)"
      R"("salaryMinor":"1200000","timezone":"Asia/Shanghai","weekdays":[1,2,3,4,5],"workEnd":"18:00",)"
      R"("workStart":"09:00"})";

// Reads `text` as a whole document of T: the record's own text form on success, else the error.
template<typename T> std::string from_text(const std::string& text)
{
    // The text must hold exactly one record; a successful read is written back with write_record
    // so results compare as text.
    const auto result = json::read_record<T>(std::string_view(text));
    return result ? json::write_record(*result) : result.error();
}

// Parses `text` into a value first, as command arguments are, then reads T from the value.
template<typename T> std::string from_value(const std::string& text)
{
    // Parsing can only fail on a broken test string, so that outcome is labelled apart from record
    // errors.
    const auto value = json::parse_value(text);
    if (!value)
        return "unparsable test input: " + value.error();
    const auto result = json::read_record<T>(*value);
    return result ? json::write_record(*result) : result.error();
}

// A record reading case: the error from a value, and the position the text reading appends to it.
struct ReadCase {
    std::string name;
    std::string text;
    std::string expected; // the record's written text, or the error without position
    std::string position; // "line 1 column 12", empty when the read succeeds
};

template<typename T> void expect_both_sources(const std::vector<ReadCase>& cases)
{
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(from_value<T>(c.text), c.expected);
        // Only the text source knows positions, so it must give the same error with " at line L
        // column C" appended.
        EXPECT_EQ(from_text<T>(c.text), c.position.empty() ? c.expected : c.expected + " at " + c.position);
    }
}

std::string default_text_with(const std::string& from, const std::string& to)
{
    std::string text = kDefaultSettingsText;
    // Only the first occurrence is replaced; EXPECT_NE reports a fragment that the default text
    // lacks.
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

std::string default_text_without(std::initializer_list<std::string> fragments)
{
    std::string text = kDefaultSettingsText;
    // Fragments are removed in list order, each one searched for in the already shortened text.
    for (const std::string& fragment : fragments) {
        const auto at = text.find(fragment);
        EXPECT_NE(at, std::string::npos) << fragment;
        text.erase(at, fragment.size());
    }
    return text;
}

Settings rich_settings()
{
    Settings s = default_settings();
    // Quote, tab, backslash and edge spaces exercise string escaping in both writers.
    s.pet_name = " \"团子\"\t\\ ";
    // Unsorted and repeated weekdays must survive a round trip as they are.
    s.weekdays = { 7, 1, 1 };
    s.confirmed_months = { "2026-01", "2026-02" };
    s.overrides
        = { { "2026-05-01", false, {}, {}, {}, {} }, { "2026-05-09", true, "08:30", "12:00", "12:00", "17:00" } };
    s.privacy_mode = true;
    s.always_on_top = false;
    s.reduce_motion = true;
    return s;
}

TEST(SettingsJson, DefaultSettingsWriteInDeclaredOrderAsText)
{
    json::JsonWriter writer;
    write_settings_json(default_settings(), writer);
    EXPECT_EQ(writer.text(), kDefaultSettingsText);
}

TEST(SettingsJson, ValueFormListsKeysInByteOrder)
{
    EXPECT_EQ(json::write_value(settings_to_json_value(default_settings())), kDefaultSettingsValueText);
}

TEST(SettingsJson, BothFormsRoundTrip)
{
    const Settings original = rich_settings();
    json::JsonWriter writer;
    write_settings_json(original, writer);
    EXPECT_EQ(json::read_record<Settings>(writer.text()), original);
    EXPECT_EQ(settings_from_json_value(settings_to_json_value(original)), original);

    // read_settings leaves the text around the record to its caller.
    const std::string document = "[" + writer.text() + ",1]";
    json::TextReader reader(document);
    ASSERT_TRUE(reader.begin_sequence(json::kExpectSequence));
    ASSERT_EQ(reader.next_element(), true);
    EXPECT_EQ(read_settings(reader), original);
}

// Columns count bytes, not characters: each of the two CJK characters in the string case takes
// three UTF-8 bytes, so that string with its quotes ends at column 8. A missing field is found at
// the closing brace, naming the first absent field in declared order, whereas a wrong type is
// reported at the value itself, so {"reduceMotion":1} fails at column 17 before petName is ever
// missed.
TEST(SettingsJson, ReaderErrors)
{
    // Fourteen values in declared field order, left unterminated so that cases can close it or
    // extend it.
    const std::string fourteen
        = R"(["棉棉","1","gross","09:00","12:00","13:30","18:00",[1],"UTC",[],[],false,true,false)";
    // Thirteen values is one short, which the text source reports at the closing bracket.
    const std::string thirteen = R"(["棉棉","1","gross","09:00","12:00","13:30","18:00",[1],"UTC",[],[],false,true])";
    // replace(249, 21) removes the 21 bytes of ,"reduceMotion":false from the text already
    // shortened by petName's removal. Weekdays must fit u32: 4294967296 is 2^32 and too large, and
    // 2^64 no longer reads as an integer but as floating point. No range check is made on reading,
    // so 0, 8 and repeats pass through unchanged.
    expect_both_sources<Settings>({
        { "default", kDefaultSettingsText, kDefaultSettingsText, "" },
        { "array form", fourteen + "]",
            R"({"petName":"棉棉","salaryMinor":"1","salaryBasis":"gross","workStart":"09:00","breakStart":"12:00",)"
            R"("breakEnd":"13:30","workEnd":"18:00","weekdays":[1],"timezone":"UTC","confirmedMonths":[],)"
            R"("overrides":[],"privacyMode":false,"alwaysOnTop":true,"reduceMotion":false})",
            "" },
        { "missing reduceMotion", default_text_without({ R"(,"reduceMotion":false)" }), "missing field `reduceMotion`",
            "line 1 column 269" },
        { "missing petName and reduceMotion", default_text_with(R"("petName":"棉棉",)", "").replace(249, 21, ""),
            "missing field `petName`", "line 1 column 250" },
        { "empty object", "{}", "missing field `petName`", "line 1 column 2" },
        { "timeZone instead of timezone", default_text_with(R"("timezone")", R"("timeZone")"),
            "unknown field `timeZone`, expected one of `petName`, `salaryMinor`, `salaryBasis`, `workStart`, "
            "`breakStart`, `breakEnd`, `workEnd`, `weekdays`, `timezone`, `confirmedMonths`, `overrides`, "
            "`privacyMode`, `alwaysOnTop`, `reduceMotion`",
            "line 1 column 177" },
        { "salary as a number", default_text_with(R"("1200000")", "1200000"),
            "invalid type: integer `1200000`, expected a string", "line 1 column 41" },
        { "a type error beats a missing key", R"({"reduceMotion":1})", "invalid type: integer `1`, expected a boolean",
            "line 1 column 17" },
        { "weekday -1", default_text_with("[1,2,3,4,5]", "[1,-1]"), "invalid value: integer `-1`, expected u32",
            "line 1 column 160" },
        { "weekday 4294967296", default_text_with("[1,2,3,4,5]", "[4294967296]"),
            "invalid value: integer `4294967296`, expected u32", "line 1 column 166" },
        { "weekday 1.5", default_text_with("[1,2,3,4,5]", "[1.5]"), "invalid type: floating point `1.5`, expected u32",
            "line 1 column 159" },
        { "weekday beyond 64 bits", default_text_with("[1,2,3,4,5]", "[18446744073709551616]"),
            "invalid type: floating point `1.8446744073709552e19`, expected u32", "line 1 column 176" },
        { "weekdays as text", default_text_with("[1,2,3,4,5]", R"("1-5")"),
            R"(invalid type: string "1-5", expected a sequence)", "line 1 column 160" },
        { "weekdays 0, 8 and a repeat are kept", default_text_with("[1,2,3,4,5]", "[0,8,1,1]"),
            default_text_with("[1,2,3,4,5]", "[0,8,1,1]"), "" },
        { "a null text member", default_text_with(R"("gross")", "null"), "invalid type: null, expected a string",
            "line 1 column 62" },
        { "a flag as a number", default_text_with(R"("privacyMode":false)", R"("privacyMode":0)"),
            "invalid type: integer `0`, expected a boolean", "line 1 column 245" },
        { "thirteen values", thirteen, "invalid length 13, expected struct Settings with 14 elements",
            "line 1 column 81" },
        { "null", "null", "invalid type: null, expected struct Settings", "line 1 column 4" },
        { "a string", R"("棉棉")", R"(invalid type: string "棉棉", expected struct Settings)", "line 1 column 8" },
        { "an override that is a number", default_text_with(R"("overrides":[])", R"("overrides":[1])"),
            "invalid type: integer `1`, expected struct DayOverride", "line 1 column 229" },
    });
}

TEST(SettingsJson, ExtraValuesAndRepeatedKeysDependOnTheSource)
{
    const std::string fifteen
        = R"(["棉棉","1","gross","09:00","12:00","13:30","18:00",[1],"UTC",[],[],false,true,false,0])";
    // The value source reports the surplus element, while the text source reads a full record and
    // then finds the extra ,0 as trailing text.
    EXPECT_EQ(from_value<Settings>(fifteen), "invalid length 15, expected fewer elements in array");
    EXPECT_EQ(from_text<Settings>(fifteen), "trailing characters at line 1 column 88");

    // Stored text can repeat a key, and that is refused; a parsed argument keeps the last value.
    const std::string twice = default_text_with(R"("petName":"棉棉")", R"("petName":"棉棉","petName":"团子")");
    // Text reading stops at the second petName, column 29; the value source sees only the later
    // name, since parsing kept the last value.
    EXPECT_EQ(from_text<Settings>(twice), "duplicate field `petName` at line 1 column 29");
    EXPECT_EQ(from_value<Settings>(twice), default_text_with("棉棉", "团子"));
}

TEST(DayOverrideJson, TimesAreOptionalButAlwaysWritten)
{
    const std::string day_off
        = R"({"date":"2026-05-01","working":false,"workStart":null,"breakStart":null,"breakEnd":null,"workEnd":null})";
    // Six positional values, date, working and then the four times, left open so that cases can
    // close or extend it.
    const std::string six = R"(["2026-05-01",false,null,null,null,null)";
    // Null and absent times read the same, key order in the object does not matter and times are
    // not checked at all; the written text always carries all six keys. When both date and working
    // are absent, date is named first, following declared order.
    expect_both_sources<DayOverride>({
        { "date and working only", R"({"date":"2026-05-01","working":false})", day_off, "" },
        { "a null time reads as an absent one", R"({"workStart":null,"working":false,"date":"2026-05-01"})", day_off,
            "" },
        { "times are any text", R"({"date":"x","working":true,"workEnd":"late"})",
            R"({"date":"x","working":true,"workStart":null,"breakStart":null,"breakEnd":null,"workEnd":"late"})", "" },
        { "array of six", six + "]", day_off, "" },
        { "Date with a capital", R"({"Date":"2026-05-01","working":false})",
            "unknown field `Date`, expected one of `date`, `working`, `workStart`, `breakStart`, `breakEnd`, "
            "`workEnd`",
            "line 1 column 7" },
        { "without working", R"({"date":"2026-05-01"})", "missing field `working`", "line 1 column 21" },
        { "without date and working", R"({"workStart":"09:00"})", "missing field `date`", "line 1 column 21" },
        { "working as text", R"({"date":"2026-05-01","working":"no"})",
            R"(invalid type: string "no", expected a boolean)", "line 1 column 35" },
        { "array of two", R"(["2026-05-01",false])", "invalid length 2, expected struct DayOverride with 6 elements",
            "line 1 column 20" },
        { "a number", "5", "invalid type: integer `5`, expected struct DayOverride", "line 1 column 1" },
    });
    // A seventh element is too many for the value source and trailing text for the text source.
    EXPECT_EQ(from_value<DayOverride>(six + ",null]"), "invalid length 7, expected fewer elements in array");
    EXPECT_EQ(from_text<DayOverride>(six + ",null]"), "trailing characters at line 1 column 41");
    EXPECT_EQ(from_text<DayOverride>(R"({"date":"2026-05-01","date":"2026-05-01","working":false})"),
        "duplicate field `date` at line 1 column 27");
}

TEST(DayOverrideJson, ValueFormHoldsAllSixKeysInByteOrder)
{
    // The empty braces leave both break times empty, which the value writes as null.
    const DayOverride entry { "2026-05-09", true, "08:30", {}, {}, "17:00" };
    EXPECT_EQ(json::write_value(day_override_to_json_value(entry)),
        R"({"breakEnd":null,"breakStart":null,"date":"2026-05-09","workEnd":"17:00","workStart":"08:30","working":true})");
    EXPECT_EQ(day_override_from_json_value(day_override_to_json_value(entry)), entry);
}

std::string public_patch_outcome(const std::string& text)
{
    const auto value = json::parse_value(text);
    if (!value)
        return "unparsable test input: " + value.error();
    const auto patch = public_patch_from_json_value(*value);
    // A successful read is written back as a value, so only the keys the patch carries appear.
    return patch ? json::write_value(public_patch_to_json_value(*patch)) : patch.error();
}

TEST(PublicSettingsPatchJson, ReadsPresentKeysAndWritesOnlyThem)
{
    // The patch's own fields; salaryMinor, salaryBasis and privacyMode are not among them and are
    // refused as unknown.
    const std::string keys = "expected one of `petName`, `workStart`, `breakStart`, `breakEnd`, `workEnd`, "
                             "`weekdays`, `timezone`, `confirmedMonths`, `overrides`, `alwaysOnTop`, `reduceMotion`";
    struct Case {
        std::string text;
        std::string expected;
    };
    // An empty array is a patch with no fields, a null field equals an absent one, and positional
    // elements follow the key list, so the second element is workStart. Twelve elements exceed the
    // eleven fields. Empty lists are real values and are written back.
    const std::vector<Case> cases = {
        { "{}", "{}" },
        { "[]", "{}" },
        { R"({"petName":null,"workStart":null,"breakStart":null,"breakEnd":null,"workEnd":null,"weekdays":null,)"
          R"("timezone":null,"confirmedMonths":null,"overrides":null,"alwaysOnTop":null,"reduceMotion":null})",
            "{}" },
        { R"([null,"08:30"])", R"({"workStart":"08:30"})" },
        { R"({"overrides":[],"weekdays":[],"confirmedMonths":[]})",
            R"({"confirmedMonths":[],"overrides":[],"weekdays":[]})" },
        { R"({"salaryMinor":"1"})", "unknown field `salaryMinor`, " + keys },
        { R"({"privacyMode":true})", "unknown field `privacyMode`, " + keys },
        { R"({"weekdays":[1,-3]})", "invalid value: integer `-3`, expected u32" },
        { R"({"weekdays":5})", "invalid type: integer `5`, expected a sequence" },
        { R"({"overrides":[1]})", "invalid type: integer `1`, expected struct DayOverride" },
        { R"({"confirmedMonths":"2026-01"})", R"(invalid type: string "2026-01", expected a sequence)" },
        { R"({"alwaysOnTop":"yes"})", R"(invalid type: string "yes", expected a boolean)" },
        { R"([null,null,null,null,null,null,null,null,null,null,null,null])",
            "invalid length 12, expected fewer elements in array" },
        { "true", "invalid type: boolean `true`, expected struct PublicSettingsPatch" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(public_patch_outcome(c.text), c.expected);
    }
}

TEST(PublicSettingsPatchJson, NullAndAbsentKeysGiveTheSamePayload)
{
    const auto with_nulls = json::parse_value(
        R"({"petName":null,"workStart":"08:30","overrides":[{"date":"2026-05-01","working":false,"workEnd":null}],)"
        R"("timezone":null,"alwaysOnTop":false,"weekdays":[1]})");
    const auto without = json::parse_value(
        R"({"weekdays":[1],"alwaysOnTop":false,"overrides":[{"working":false,"date":"2026-05-01"}],"workStart":"08:30"})");
    ASSERT_TRUE(with_nulls && without);
    const auto first = public_patch_from_json_value(*with_nulls);
    const auto second = public_patch_from_json_value(*without);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, *second);

    // Null and absent keys are both dropped and keys come out sorted, so both patches must
    // serialize to identical payloads.
    nlohmann::json payload = nlohmann::json::array({ "public_settings", public_patch_to_json_value(*first) });
    nlohmann::json other = nlohmann::json::array({ "public_settings", public_patch_to_json_value(*second) });
    EXPECT_EQ(json::write_value(payload), json::write_value(other));
    EXPECT_EQ(json::write_value(payload),
        R"(["public_settings",{"alwaysOnTop":false,"overrides":[{"breakEnd":null,"breakStart":null,)"
        R"("date":"2026-05-01","workEnd":null,"workStart":null,"working":false}],"weekdays":[1],"workStart":"08:30"}])");

    // The empty patch reads fine; the operations refuse it.
    const auto empty = public_patch_from_json_value(nlohmann::json::object());
    ASSERT_TRUE(empty);
    // Reading accepts a patch with no fields; require_patch_change is where an empty patch is
    // refused.
    EXPECT_EQ(require_patch_change(*empty).error(), "请至少修改一项设置。");
}

std::string salary_patch_outcome(const std::string& text)
{
    const auto value = json::parse_value(text);
    if (!value)
        return "unparsable test input: " + value.error();
    const auto patch = salary_patch_from_json_value(*value);
    return patch ? json::write_value(salary_patch_to_json_value(*patch)) : patch.error();
}

TEST(SalaryPatchJson, BothKeysAreRequiredStrings)
{
    struct Case {
        std::string text;
        std::string expected;
    };
    // Salary values are only checked to be strings here: a leading zero and a capitalised basis
    // pass reading unchanged. The array form is [salaryMinor, salaryBasis], and the written value
    // lists salaryBasis first by byte order.
    const std::vector<Case> cases = {
        { R"({"salaryMinor":"01500000","salaryBasis":"Net"})", R"({"salaryBasis":"Net","salaryMinor":"01500000"})" },
        { R"(["1500000","net"])", R"({"salaryBasis":"net","salaryMinor":"1500000"})" },
        { R"({"salaryMinor":1500000,"salaryBasis":"net"})", "invalid type: integer `1500000`, expected a string" },
        { R"({"salaryMinor":null,"salaryBasis":"net"})", "invalid type: null, expected a string" },
        { R"({"salaryMinor":"1500000"})", "missing field `salaryBasis`" },
        { "{}", "missing field `salaryMinor`" },
        { R"({"salaryMinor":"1","salaryBasis":"net","note":"x"})",
            "unknown field `note`, expected `salaryMinor` or `salaryBasis`" },
        { R"(["1500000"])", "invalid length 1, expected struct SalaryPatch with 2 elements" },
        { R"(["1500000","net",null])", "invalid length 3, expected fewer elements in array" },
        { "null", "invalid type: null, expected struct SalaryPatch" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(salary_patch_outcome(c.text), c.expected);
    }
}

} // namespace
} // namespace app::domain
