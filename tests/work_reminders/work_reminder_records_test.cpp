/*
 * Checks the JSON forms of work reminder switches and events. Switches are written compactly with
 * lunchEnabled before offEnabled, and read from an object with exactly those two boolean keys in
 * any order or from a two-element array, with an exact error text for each other shape; the
 * sequence reader takes only the array. Events have a text form that keeps field order and a value
 * form whose keys come out sorted.
 */
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/json/writer.hpp"
#include "base/time/rfc3339.hpp"
#include "work_reminders/work_reminder_records.hpp"
#include "work_reminders/work_reminder_records_json.hpp"

namespace app::work_reminders {
namespace {

TEST(WorkReminderSettingsJson, WritesCompactTextInDeclaredOrder)
{
    EXPECT_EQ(write_work_reminder_settings_json({ true, false }), R"({"lunchEnabled":true,"offEnabled":false})");
    // Default switches are both on.
    EXPECT_EQ(write_work_reminder_settings_json({}), R"({"lunchEnabled":true,"offEnabled":true})");
}

TEST(WorkReminderSettingsJson, ReadsObjectInAnyOrderAndArrayOfTwo)
{
    struct Case {
        const char* name;
        const char* text;
        WorkReminderSettings expected;
    };
    // The array form is positional: lunch first, then off.
    const Case cases[] = {
        { "object", R"({"lunchEnabled":false,"offEnabled":true})", { false, true } },
        { "object, keys swapped", R"({"offEnabled":false,"lunchEnabled":true})", { true, false } },
        { "array", "[false,false]", { false, false } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = work_settings_from_value(nlohmann::json::parse(c.text));
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(*read, c.expected);
    }
}

TEST(WorkReminderSettingsJson, RefusesAnythingButExactlyTheTwoBooleans)
{
    struct Case {
        const char* name;
        const char* text;
        std::string error;
    };
    // Each refusal yields an exact message naming the wrong key, type or length; arrays of 1 and 3
    // elements fail with different texts.
    const Case cases[] = {
        { "third key", R"({"lunchEnabled":true,"offEnabled":true,"extra":1})",
            "unknown field `extra`, expected `lunchEnabled` or `offEnabled`" },
        { "text instead of boolean", R"({"lunchEnabled":"yes","offEnabled":true})",
            "invalid type: string \"yes\", expected a boolean" },
        { "number instead of boolean", R"({"lunchEnabled":true,"offEnabled":1})",
            "invalid type: integer `1`, expected a boolean" },
        { "null switch", R"({"lunchEnabled":null,"offEnabled":true})", "invalid type: null, expected a boolean" },
        { "missing key", R"({"lunchEnabled":true})", "missing field `offEnabled`" },
        { "array too short", "[true]", "invalid length 1, expected struct WorkReminderSettings with 2 elements" },
        { "array too long", "[true,true,true]", "invalid length 3, expected fewer elements in array" },
        { "not a record", "true", "invalid type: boolean `true`, expected struct WorkReminderSettings" },
        { "null", "null", "invalid type: null, expected struct WorkReminderSettings" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = work_settings_from_value(nlohmann::json::parse(c.text));
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error(), c.error);
    }
}

TEST(WorkReminderSettingsJson, SequenceReaderTakesOnlyTheArrayForm)
{
    auto from_array = work_settings_from_seq(nlohmann::json::parse("[true,false]"));
    ASSERT_TRUE(from_array) << from_array.error();
    EXPECT_EQ(*from_array, (WorkReminderSettings { true, false }));

    auto from_object = work_settings_from_seq(nlohmann::json::parse(R"({"lunchEnabled":true,"offEnabled":false})"));
    ASSERT_FALSE(from_object);
    // An object passed to the sequence reader is refused as a map.
    EXPECT_EQ(from_object.error(), "invalid type: map, expected struct WorkReminderSettings");
}

TEST(WorkReminderEventJson, TextFormKeepsDeclaredOrderAndValueFormSortsKeys)
{
    // 12:00 at +08:00 becomes an instant that is written back in UTC as 04:00:00Z.
    const WorkReminderEvent event { "work:2026-03-02:lunch", *parse_rfc3339("2026-03-02T12:00:00+08:00"), "lunch",
        "午休时间到啦", "先放下手里的事，好好吃饭、歇一会儿。休息也是今天的一部分。" };
    EXPECT_EQ(write_work_reminder_event_json(event),
        R"({"id":"work:2026-03-02:lunch","occurredAt":"2026-03-02T04:00:00Z","kind":"lunch","title":"午休时间到啦",)"
        R"("message":"先放下手里的事，好好吃饭、歇一会儿。休息也是今天的一部分。"})");
    // The value form lists keys alphabetically: id, kind, message, occurredAt, title.
    EXPECT_EQ(json::write_value(work_reminder_event_to_value(event)),
        R"({"id":"work:2026-03-02:lunch","kind":"lunch","message":"先放下手里的事，好好吃饭、歇一会儿。休息也是今天的一部分。",)"
        R"("occurredAt":"2026-03-02T04:00:00Z","title":"午休时间到啦"})");

    WorkReminderEvent fractional = event;
    // Half a second past the due time shows as .500 in occurredAt.
    fractional.occurred_at = event.occurred_at.plus_nanos(500'000'000);
    EXPECT_NE(write_work_reminder_event_json(fractional).find(R"("occurredAt":"2026-03-02T04:00:00.500Z")"),
        std::string::npos);
}

} // namespace
} // namespace app::work_reminders
