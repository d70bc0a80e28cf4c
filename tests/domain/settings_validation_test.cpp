/*
 * Table-driven tests fix the exact error text validate_settings returns for each rule, and which
 * rule reports first when several fail. Every case starts from default_settings() and applies one
 * edit lambda. Generator helpers build long lists of distinct valid months and rest-day overrides,
 * so count limits can be probed without tripping any other check. Further tests cover
 * parse_minor_amount, clock-time and month parsing, the two patch functions, the
 * at-least-one-change rule and the shared error-text helpers. Expected strings are compared whole,
 * so any wording change in the domain code must be copied into the constants here.
 */
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "domain/settings.hpp"

namespace app::domain {
namespace {

// These are the expected texts for rules that several cases hit. They must match the domain's
// strings byte for byte, because EXPECT_EQ compares the whole string.
constexpr const char* kNameText = "宠物名字需为 1 至 24 个可见字符。";
constexpr const char* kAmountFormText = "金额必须为规范的非负整数分。";
constexpr const char* kAmountRangeText = "金额超出范围。";
constexpr const char* kSalaryRangeText = "月薪需大于 0 且不超过 1000 万元。";
constexpr const char* kOrderText = "时间须按上班、午休开始、午休结束、下班顺序填写；首版不支持跨夜班。";
constexpr const char* kWeekdaysText = "每周工作日须为不重复的 1 至 7。";
constexpr const char* kCountText = "排班记录数量超限。";
constexpr const char* kOverrideRangeText = "日期覆盖重复或超出支持范围。";

// Joins count copies of unit, and a count of 0 gives an empty string. Callers pass a multi-byte
// character so that bytes and characters differ: 24 copies of the three-byte UTF-8 character used
// below make 72 bytes but only 24 characters.
std::string repeat(const std::string& unit, std::size_t count)
{
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += unit;
    return out;
}

// Distinct, valid month texts starting at 2000-01.
std::vector<std::string> months(std::size_t count)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < count; ++i) {
        // Index i maps to year 2000 + i/12 and month 1 + i%12, so i = 13 gives 2001-02, and months
        // below 10 get a leading zero. 1212 entries end exactly at 2100-12, which makes a 1213th
        // entry 2101-01.
        const std::size_t year = 2000 + i / 12;
        const std::size_t month = 1 + i % 12;
        out.push_back(std::to_string(year) + (month < 10 ? "-0" : "-") + std::to_string(month));
    }
    return out;
}

// Distinct, valid rest-day overrides starting at 2000-01-01.
std::vector<DayOverride> rest_days(std::size_t count)
{
    std::vector<DayOverride> out;
    LocalDate date { 2000, 1, 1 };
    for (std::size_t i = 0; i < count; ++i) {
        // Eleven bytes hold the ten-character YYYY-MM-DD text plus the terminating null that
        // snprintf writes.
        char text[11];
        std::snprintf(text, sizeof text, "%04d-%02u-%02u", date.year, date.month, date.day);
        // The false flag and the four empty optional times give the rest-day shape named above.
        // add_days then moves to the next calendar date, so no two entries share a date and no
        // repeat check fires.
        out.push_back(DayOverride { text, false, {}, {}, {}, {} });
        date = add_days(date, 1);
    }
    return out;
}

// Folds a validation result into one string, "ok" on success and the error text otherwise, so each
// table row can state its expectation as a single value.
std::string outcome(const Settings& settings)
{
    const auto result = validate_settings(settings);
    return result ? "ok" : result.error();
}

// One table row holds a label for SCOPED_TRACE, an edit applied to fresh defaults, and the
// expected outcome string.
struct Case {
    std::string name;
    std::function<void(Settings&)> change;
    std::string expected;
};

TEST(SettingsValidation, EachCheckGivesItsTextAndTheFirstFailureWins)
{
    // Each row changes as little as possible from the defaults, so only the rule under test can
    // fail. The rows at the end break two fields at once to show which check runs first.
    const std::vector<Case> cases = {
        { "defaults", [](Settings&) {}, "ok" },
        // Pet name: counted in characters, trimmed only for the emptiness test, controls refused.
        { "24 Chinese characters", [](Settings& s) { s.pet_name = repeat("棉", 24); }, "ok" },
        { "25 Chinese characters", [](Settings& s) { s.pet_name = repeat("棉", 25); }, kNameText },
        { "blanks only", [](Settings& s) { s.pet_name = " \u3000\u00a0 "; }, kNameText },
        { "empty name", [](Settings& s) { s.pet_name = ""; }, kNameText },
        { "blanks at both ends", [](Settings& s) { s.pet_name = " 棉棉 "; }, "ok" },
        { "ends count toward 24", [](Settings& s) { s.pet_name = " " + repeat("棉", 23) + " "; }, kNameText },
        { "tab", [](Settings& s) { s.pet_name = "棉\t棉"; }, kNameText },
        { "U+0085", [](Settings& s) { s.pet_name = "棉\u0085"; }, kNameText },
        { "U+009F", [](Settings& s) { s.pet_name = "棉\u009f"; }, kNameText },
        { "zero-width space is visible", [](Settings& s) { s.pet_name = "\u200b"; }, "ok" },
        { "broken UTF-8", [](Settings& s) { s.pet_name = "ab\xe6\xa3"; }, kNameText },
        { "surrogate as UTF-8", [](Settings& s) { s.pet_name = "\xed\xa0\x80"; }, kNameText },
        // Salary: the amount form first, then the salary range.
        { "salary 0", [](Settings& s) { s.salary_minor = "0"; }, kSalaryRangeText },
        { "salary 1", [](Settings& s) { s.salary_minor = "1"; }, "ok" },
        { "salary 1000000000", [](Settings& s) { s.salary_minor = "1000000000"; }, "ok" },
        { "salary 1000000001", [](Settings& s) { s.salary_minor = "1000000001"; }, kSalaryRangeText },
        { "leading zero", [](Settings& s) { s.salary_minor = "0100"; }, kAmountFormText },
        { "fraction", [](Settings& s) { s.salary_minor = "12.5"; }, kAmountFormText },
        { "17 digits", [](Settings& s) { s.salary_minor = "10000000000000000"; }, kAmountFormText },
        { "above the amount cap", [](Settings& s) { s.salary_minor = "9000000000000001"; }, kAmountRangeText },
        { "basis with capital G", [](Settings& s) { s.salary_basis = "Gross"; }, "薪资口径无效。" },
        { "basis net", [](Settings& s) { s.salary_basis = "net"; }, "ok" },
        // Time zones by exact name, links included.
        { "zone alias", [](Settings& s) { s.timezone = "Asia/Chongqing"; }, "ok" },
        { "zone in lower case", [](Settings& s) { s.timezone = "asia/shanghai"; }, "排班时区无效。" },
        { "zone as a path", [](Settings& s) { s.timezone = "../etc/passwd"; }, "排班时区无效。" },
        // Work times.
        { "time not 5 bytes", [](Settings& s) { s.work_start = "9:00"; }, "时间必须为 HH:MM。" },
        { "hour 24", [](Settings& s) { s.work_end = "24:00"; }, "时间必须为有效的 HH:MM。" },
        { "minute 60", [](Settings& s) { s.break_start = "09:60"; }, "时间必须为有效的 HH:MM。" },
        { "no lunch break", [](Settings& s) { s.break_end = s.break_start; }, "ok" },
        { "start equals break start", [](Settings& s) { s.break_start = s.work_start; }, kOrderText },
        { "end equals break end", [](Settings& s) { s.work_end = s.break_end; }, kOrderText },
        { "end before break end", [](Settings& s) { s.work_end = "13:00"; }, kOrderText },
        { "break ends before it starts", [](Settings& s) { s.break_end = "11:00"; }, kOrderText },
        // Weekdays.
        { "no weekdays", [](Settings& s) { s.weekdays = {}; }, "ok" },
        { "all week in any order",
            [](Settings& s) {
                // All seven days in scrambled order must pass, so the rule checks range and
                // repeats, not sorting.
                s.weekdays = { 7, 1, 6, 2, 5, 3, 4 };
            },
            "ok" },
        { "repeated weekday",
            [](Settings& s) {
                // A repeat of a valid day is enough on its own to fail.
                s.weekdays = { 1, 1 };
            },
            kWeekdaysText },
        { "weekday 0", [](Settings& s) { s.weekdays = { 0 }; }, kWeekdaysText },
        { "weekday 8", [](Settings& s) { s.weekdays = { 8 }; }, kWeekdaysText },
        { "weekday far out", [](Settings& s) { s.weekdays = { 4294967295u }; }, kWeekdaysText },
        // Confirmed months.
        { "month 2100-12", [](Settings& s) { s.confirmed_months = { "2100-12" }; }, "ok" },
        { "month 2101-01", [](Settings& s) { s.confirmed_months = { "2101-01" }; }, "支持 2000 至 2100 年的排班。" },
        { "month 1999-12", [](Settings& s) { s.confirmed_months = { "1999-12" }; }, "支持 2000 至 2100 年的排班。" },
        { "month 13", [](Settings& s) { s.confirmed_months = { "2026-13" }; }, "月份无效。" },
        { "month short", [](Settings& s) { s.confirmed_months = { "2026-1" }; }, "月份格式应为 YYYY-MM。" },
        { "month twice",
            [](Settings& s) {
                // The repeat is not next to its first use, so detection has to look across the
                // whole list.
                s.confirmed_months = { "2026-01", "2026-02", "2026-01" };
            },
            "确认月份不能重复。" },
        { "bad month reported before a later repeat",
            [](Settings& s) {
                s.confirmed_months = { "2026-01", "2026-01", "2026-13" };
            },
            "确认月份不能重复。" },
        // Record counts, checked before any entry.
        { "1212 months", [](Settings& s) { s.confirmed_months = months(1212); }, "ok" },
        { "1213 months", [](Settings& s) { s.confirmed_months = months(1213); }, kCountText },
        { "1213 months beat a bad month",
            [](Settings& s) {
                // The 1213th entry puts the list one over the limit, and breaking entry 0 still
                // yields the count text, so the count is checked before any entry is parsed.
                s.confirmed_months = months(1213);
                s.confirmed_months[0] = "bad";
            },
            kCountText },
        // 2000-01-01 to 2100-12-31 holds only 36890 dates, so 37000 distinct overrides pass the count and
        // then run past the supported years.
        { "36890 overrides", [](Settings& s) { s.overrides = rest_days(36890); }, "ok" },
        { "37000 overrides", [](Settings& s) { s.overrides = rest_days(37000); }, kOverrideRangeText },
        { "37001 overrides", [](Settings& s) { s.overrides = rest_days(37001); }, kCountText },
        // Overrides.
        { "override 2026-02-30",
            [](Settings& s) {
                // Well-formed text naming a day that February lacks gives the date text, not the
                // range text.
                s.overrides = { { "2026-02-30", false, {}, {}, {}, {} } };
            },
            "日期覆盖的日期无效。" },
        { "override 1999-12-31",
            [](Settings& s) {
                // A real date before 2000 falls outside the supported years and gets the
                // range-or-repeat text.
                s.overrides = { { "1999-12-31", true, {}, {}, {}, {} } };
            },
            kOverrideRangeText },
        { "override without padding",
            [](Settings& s) {
                // Unpadded month and day are answered with kOverrideRangeText, not with the
                // date-invalid text.
                s.overrides = { { "2026-3-5", true, {}, {}, {}, {} } };
            },
            kOverrideRangeText },
        { "override twice",
            [](Settings& s) {
                // The same date twice counts as a repeat even when the flags differ.
                s.overrides = { { "2026-03-05", true, {}, {}, {}, {} }, { "2026-03-05", false, {}, {}, {}, {} } };
            },
            kOverrideRangeText },
        { "rest day with own start after the usual end",
            [](Settings& s) {
                // Per the case name, the 19:00 own start lands after the usual end, so the
                // work-order rule also applies to override times.
                s.overrides = { { "2026-03-05", false, "19:00", {}, {}, {} } };
            },
            kOrderText },
        { "override with all own times",
            [](Settings& s) {
                // Four own times in the right order pass on their own.
                s.overrides = { { "2026-03-07", true, "08:00", "11:30", "12:00", "17:00" } };
            },
            "ok" },
        { "override time malformed",
            [](Settings& s) {
                // A malformed own time gets the same format text as a malformed regular time.
                s.overrides = { { "2026-03-07", true, {}, {}, "1:00", {} } };
            },
            "时间必须为 HH:MM。" },
        { "first override fully checked before the next",
            [](Settings& s) {
                // The first override's order fault wins over the second override's impossible
                // date, so each override is fully checked before the next one.
                s.overrides = { { "2026-03-05", true, "19:00", {}, {}, {} }, { "2026-02-30", true, {}, {}, {}, {} } };
            },
            kOrderText },
        // Order of the checks.
        { "salary before zone",
            [](Settings& s) {
                // Each row from here sets two faults, and the expected text names the one whose
                // check runs earlier. Together the rows fix the order: name, salary, zone, times,
                // weekdays, record counts, months, overrides.
                s.salary_minor = "abc";
                s.timezone = "Nowhere/City";
            },
            kAmountFormText },
        { "name before salary",
            [](Settings& s) {
                s.pet_name = "";
                s.salary_minor = "0";
            },
            kNameText },
        { "zone before times",
            [](Settings& s) {
                s.timezone = "";
                s.work_start = "x";
            },
            "排班时区无效。" },
        { "times before weekdays",
            [](Settings& s) {
                s.work_end = "08:00";
                s.weekdays = { 9 };
            },
            kOrderText },
        { "weekdays before counts",
            [](Settings& s) {
                // Weekday 0 is reported although the month list is over its count limit, so counts
                // are checked after weekdays.
                s.weekdays = { 0 };
                s.confirmed_months = months(1213);
            },
            kWeekdaysText },
        { "months before overrides",
            [](Settings& s) {
                // The bad month wins over the impossible override date, so months are checked
                // before overrides.
                s.confirmed_months = { "2026-13" };
                s.overrides = { { "2026-02-30", true, {}, {}, {}, {} } };
            },
            "月份无效。" },
    };
    // Each row gets a fresh copy of the defaults, so one row's edits never leak into the next, and
    // SCOPED_TRACE tags any failure with the row's name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings settings = default_settings();
        c.change(settings);
        EXPECT_EQ(outcome(settings), c.expected);
    }
}

// Blanks around the name pass validation, and the stored name must come back byte-identical after
// the call.
TEST(SettingsValidation, NameIsNeverTrimmedOrChanged)
{
    Settings settings = default_settings();
    settings.pet_name = " 棉棉 ";
    ASSERT_TRUE(validate_settings(settings));
    EXPECT_EQ(settings.pet_name, " 棉棉 ");
}

TEST(MinorAmount, ReadsCanonicalTextsUpToTheCap)
{
    struct AmountCase {
        std::string text;
        std::string expected;
    };
    // A success prints the parsed integer with to_string, so success and failure share one
    // expected column. The cap 9000000000000000 is accepted exactly, one more gets the range text,
    // and 17 digits fail the form check before any range is tested.
    const std::vector<AmountCase> cases = {
        { "0", "0" },
        { "9000000000000000", "9000000000000000" },
        { "1200000", "1200000" },
        { "", kAmountFormText },
        { "00", kAmountFormText },
        { "-1", kAmountFormText },
        { "+1", kAmountFormText },
        { " 1", kAmountFormText },
        { "1e3", kAmountFormText },
        { "99999999999999999", kAmountFormText },
        { "9000000000000001", kAmountRangeText },
        { "9999999999999999", kAmountRangeText },
    };
    for (const AmountCase& c : cases) {
        SCOPED_TRACE(c.text);
        const auto result = parse_minor_amount(c.text);
        EXPECT_EQ(result ? std::to_string(*result) : result.error(), c.expected);
    }
    // The shared zero amount is the canonical text "0".
    EXPECT_EQ(default_zero_amount(), "0");
}

TEST(ClockTimeAndMonth, ParseToTheirValues)
{
    // HH:MM input parses with seconds set to 0.
    EXPECT_EQ(parse_clock_time("23:59"), (LocalTime { 23, 59, 0 }));
    EXPECT_EQ(parse_clock_time("00:00"), (LocalTime { 0, 0, 0 }));
    // Eight bytes fail the length check and get the format text, while "09-00" has five bytes but
    // the wrong separator and so gets the validity text.
    EXPECT_EQ(parse_clock_time("09:00:00").error(), "时间必须为 HH:MM。");
    EXPECT_EQ(parse_clock_time("09-00").error(), "时间必须为有效的 HH:MM。");
    // A month parses to the first day of that month.
    EXPECT_EQ(parse_schedule_month("2026-03"), (LocalDate { 2026, 3, 1 }));
    EXPECT_EQ(parse_schedule_month("2000-01"), (LocalDate { 2000, 1, 1 }));
    // A five-byte year with a wrong separator gets the invalid-month text, unlike the short
    // "2026-1" above, which gets the format text.
    EXPECT_EQ(parse_schedule_month("2026/03").error(), "月份无效。");
    EXPECT_EQ(parse_schedule_month("2026-00").error(), "月份无效。");
}

TEST(SettingsPatches, PublicPatchReplacesPresentFieldsWhole)
{
    Settings current = default_settings();
    current.privacy_mode = true;
    current.confirmed_months = { "2026-01" };

    PublicSettingsPatch patch;
    patch.weekdays = std::vector<std::uint32_t> { 3 };
    // An empty list that is present still replaces the current months, so presence decides, not
    // content.
    patch.confirmed_months = std::vector<std::string> {};
    patch.pet_name = "团子";
    const Settings changed = apply_public_patch(patch, current);

    // Only the fields set on the patch differ from current; privacy_mode stays true.
    Settings expected = current;
    expected.weekdays = { 3 };
    expected.confirmed_months = {};
    expected.pet_name = "团子";
    EXPECT_EQ(changed, expected);

    PublicSettingsPatch every;
    every.pet_name = "a";
    every.work_start = "08:00";
    every.break_start = "11:00";
    every.break_end = "11:30";
    every.work_end = "17:00";
    every.weekdays = std::vector<std::uint32_t> { 6 };
    every.timezone = "Europe/Berlin";
    every.confirmed_months = std::vector<std::string> { "2026-05" };
    every.overrides = std::vector<DayOverride> { { "2026-05-01", false, {}, {}, {}, {} } };
    every.always_on_top = false;
    every.reduce_motion = true;
    const Settings all = apply_public_patch(every, current);
    // Salary, basis and the privacy flag are out of this patch's reach.
    EXPECT_EQ(all.salary_minor, current.salary_minor);
    EXPECT_EQ(all.salary_basis, current.salary_basis);
    EXPECT_TRUE(all.privacy_mode);
    EXPECT_EQ(all.timezone, "Europe/Berlin");
    // The override list is replaced whole, not merged with the current one.
    EXPECT_EQ(all.overrides, *every.overrides);
    EXPECT_FALSE(all.always_on_top);
    EXPECT_TRUE(all.reduce_motion);
    EXPECT_EQ(all.work_end, "17:00");
}

TEST(SettingsPatches, SalaryPatchChangesOnlyTheSalary)
{
    const Settings current = default_settings();
    // The salary patch sets amount and basis, and every other field must equal current.
    const Settings changed = apply_salary_patch(SalaryPatch { "1500000", "net" }, current);
    Settings expected = current;
    expected.salary_minor = "1500000";
    expected.salary_basis = "net";
    EXPECT_EQ(changed, expected);
}

TEST(SettingsPatches, AnyPresentFieldCountsAsAChange)
{
    // An all-empty patch is refused. Setting a field to its current value, or a list to empty,
    // still counts as a change, because only presence is checked.
    EXPECT_EQ(require_patch_change(PublicSettingsPatch {}).error(), "请至少修改一项设置。");
    PublicSettingsPatch same;
    same.always_on_top = default_settings().always_on_top;
    EXPECT_TRUE(require_patch_change(same));
    PublicSettingsPatch empty_list;
    empty_list.overrides = std::vector<DayOverride> {};
    EXPECT_TRUE(require_patch_change(empty_list));
}

TEST(SettingsTexts, SharedErrorTexts)
{
    // These helpers must return the same texts the validation cases above expect.
    EXPECT_EQ(timezone_invalid_error(), "排班时区无效。");
    EXPECT_EQ(override_date_invalid_error(), "日期覆盖的日期无效。");
}

} // namespace
} // namespace app::domain
