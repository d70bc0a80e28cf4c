/*
 * Tests the serialised forms of reminders, records, claims, inputs, commands and requests. The
 * text form keeps fields in declared order and must reproduce the sample byte for byte, while the
 * value form sorts keys by bytes. Readers are strict: missing, unknown and repeated keys, wrong
 * numeric types and trailing text are refused with their error wording. Array forms are read by
 * position and checked for length. Claim instants are parsed into UTC and written with Z, and
 * equality compares every field.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/json/writer.hpp"
#include "base/time/rfc3339.hpp"
#include "manual_reminders/manual_records.hpp"
#include "manual_reminders/manual_records_json.hpp"

namespace app::manual_reminders {
namespace {

// The sample lists fields in declared order, so writing it back must give the same text.
constexpr char kReminderText[]
    = R"({"id":"6f1c2a7e-0d4b-4c1e-9a51-3b7e2f0c9d11","title":"喝水","mode":"relative","minutes":30,)"
      R"("dueAt":"2026-03-02T02:30:00+00:00","timeZone":"Asia/Shanghai","status":"pending","revision":1,)"
      R"("createdAt":"2026-03-02T02:00:00+00:00","updatedAt":"2026-03-02T02:00:00+00:00","resolvedAt":null})";

ManualReminder sample_reminder()
{
    return *read_manual_reminder(kReminderText);
}

// Replaces the first match only; a missing fragment fails the test and returns the text unchanged.
std::string with(std::string text, const std::string& from, const std::string& to)
{
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

TEST(ManualRecords, ReminderTextRoundTripsInDeclaredOrder)
{
    auto reminder = read_manual_reminder(kReminderText);
    ASSERT_TRUE(reminder) << reminder.error();
    EXPECT_EQ(reminder->minutes, 30U);
    EXPECT_FALSE(reminder->resolved_at);
    // The written text equals the input, confirming both key order and the null resolvedAt.
    EXPECT_EQ(manual_reminder_to_string(*reminder), kReminderText);
}

TEST(ManualRecords, ValueFormListsKeysInByteOrder)
{
    const nlohmann::json value = manual_reminder_to_value(sample_reminder());
    std::vector<std::string> keys;
    for (const auto& item : value.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys,
        (std::vector<std::string> { "createdAt", "dueAt", "id", "minutes", "mode", "resolvedAt", "revision", "status",
            "timeZone", "title", "updatedAt" }));
    EXPECT_TRUE(value["resolvedAt"].is_null());
    // The JSON writer keeps the value's sorted order, starting with createdAt.
    EXPECT_TRUE(json::write_value(value).starts_with(R"({"createdAt":"2026-03-02T02:00:00+00:00","dueAt":)"));
}

TEST(ManualRecords, ReminderReaderRefusesMalformedTexts)
{
    // Without the optional keys the reminder still reads, both absent.
    const std::string bare = with(with(kReminderText, R"("minutes":30,)", ""), R"(,"resolvedAt":null)", "");
    auto reminder = read_manual_reminder(bare);
    ASSERT_TRUE(reminder) << reminder.error();
    EXPECT_FALSE(reminder->minutes);
    EXPECT_FALSE(reminder->resolved_at);

    struct Case {
        std::string name;
        std::string text;
        std::string error;
    };
    // 4294967296 is one past the u32 range; each case is matched on part of the reader's error
    // text.
    const std::vector<Case> cases {
        { "missing updatedAt", with(kReminderText, R"("updatedAt":"2026-03-02T02:00:00+00:00",)", ""),
            "missing field `updatedAt`" },
        { "extra key", with(kReminderText, R"("resolvedAt":null)", R"("resolvedAt":null,"note":"x")"),
            "unknown field `note`" },
        { "repeated key", with(kReminderText, R"("revision":1,)", R"("revision":1,"revision":1,)"),
            "duplicate field `revision`" },
        { "negative revision", with(kReminderText, R"("revision":1)", R"("revision":-1)"), "expected u64" },
        { "fractional revision", with(kReminderText, R"("revision":1)", R"("revision":1.5)"), "expected u64" },
        { "revision as text", with(kReminderText, R"("revision":1)", R"("revision":"1")"), "expected u64" },
        { "minutes beyond u32", with(kReminderText, R"("minutes":30)", R"("minutes":4294967296)"), "expected u32" },
        { "not a record", R"("reminder")", "expected struct ManualReminder" },
        { "text after the record", std::string(kReminderText) + " {}", "trailing characters" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = read_manual_reminder(c.text);
        ASSERT_FALSE(read);
        EXPECT_NE(read.error().find(c.error), std::string::npos) << read.error();
    }
}

TEST(ManualRecords, RecordWithoutClaimLeavesTheKeyOut)
{
    ManualRecord record { sample_reminder(), std::nullopt, std::nullopt };
    json::JsonWriter writer;
    write_manual_record_json(record, writer);
    const std::string text = std::move(writer).take();
    // An absent claim is left out of the text, while an absent displayed revision is written as
    // null.
    EXPECT_EQ(text, "{\"reminder\":" + std::string(kReminderText) + ",\"displayedRevision\":null}");
    EXPECT_EQ(manual_record_to_value(record).count("claim"), 0U);

    auto read = read_manual_record(text);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, record);

    // A stored claim of null is no claim, and is not written back.
    auto with_null = read_manual_record("{\"reminder\":" + std::string(kReminderText) + ",\"claim\":null}");
    ASSERT_TRUE(with_null) << with_null.error();
    EXPECT_FALSE(with_null->claim);
    json::JsonWriter again;
    write_manual_record_json(*with_null, again);
    EXPECT_EQ(std::move(again).take(), text);
}

TEST(ManualRecords, ArrayFormsTakeTheirDeclaredLengths)
{
    const std::string reminder_array = "[\"6f1c2a7e-0d4b-4c1e-9a51-3b7e2f0c9d11\",\"喝水\",\"relative\",30,"
                                       "\"2026-03-02T02:30:00+00:00\",\"Asia/Shanghai\",\"pending\",1,"
                                       "\"2026-03-02T02:00:00+00:00\",\"2026-03-02T02:00:00+00:00\",null]";
    // The array form takes the fields in the same order as the text form.
    auto reminder = read_manual_reminder(reminder_array);
    ASSERT_TRUE(reminder) << reminder.error();
    EXPECT_EQ(*reminder, sample_reminder());

    // A record's claim may be left off the array; its displayed revision may not.
    auto record = read_manual_record("[" + reminder_array + ",4]");
    ASSERT_TRUE(record) << record.error();
    EXPECT_EQ(record->displayed_revision, 4U);
    auto short_record = read_manual_record("[" + reminder_array + "]");
    ASSERT_FALSE(short_record);
    EXPECT_NE(short_record.error().find("expected struct ManualRecord with 3 elements"), std::string::npos)
        << short_record.error();

    // The same input as an object and as an array must read equal; the sequence reader refuses an
    // object.
    const nlohmann::json object = { { "title", "喝水" }, { "mode", "relative" }, { "minutes", 5 }, { "dueAt", nullptr },
        { "timeZone", "Asia/Shanghai" } };
    const nlohmann::json array = { "喝水", "relative", 5, nullptr, "Asia/Shanghai" };
    auto from_object = manual_input_from_value(object);
    auto from_array = manual_input_from_seq(array);
    ASSERT_TRUE(from_object) << from_object.error();
    ASSERT_TRUE(from_array) << from_array.error();
    EXPECT_TRUE(manual_input_eq(*from_object, *from_array));
    EXPECT_FALSE(manual_input_from_seq(object));

    nlohmann::json four = array;
    four.erase(4);
    nlohmann::json six = array;
    six.push_back(nullptr);
    auto too_short = manual_input_from_value(four);
    ASSERT_FALSE(too_short);
    // The value reader also takes arrays but needs exactly five elements, so four and six both
    // fail.
    EXPECT_EQ(too_short.error(), "invalid length 4, expected struct ManualReminderInput with 5 elements");
    EXPECT_FALSE(manual_input_from_value(six));
}

TEST(ManualRecords, ClaimInstantsAreHeldInUtcAndWrittenWithZ)
{
    auto claim
        = read_delivery_claim(R"({"id":"0b7c7a52-3a8e-4d0f-8f4c-6b1e9f3a2d10","revision":2,)"
                              R"("claimedAt":"2026-03-02T10:00:00.5+08:00","leaseUntil":"2026-03-02T02:00:30Z"})");
    ASSERT_TRUE(claim) << claim.error();
    EXPECT_EQ(claim->claimed_at, *parse_rfc3339("2026-03-02T02:00:00.5Z"));
    json::JsonWriter writer;
    write_delivery_claim_json(*claim, writer);
    // Written with Z, a half second as .500, and leaseUntil without a fraction.
    EXPECT_EQ(std::move(writer).take(),
        R"({"id":"0b7c7a52-3a8e-4d0f-8f4c-6b1e9f3a2d10","revision":2,"claimedAt":"2026-03-02T02:00:00.500Z",)"
        R"("leaseUntil":"2026-03-02T02:00:30Z"})");

    DeliveryClaim fine = *claim;
    fine.claimed_at = parse_rfc3339("2026-03-02T02:00:00Z")->plus_nanos(100);
    // 100 ns needs all nine fraction digits.
    EXPECT_EQ(delivery_claim_to_value(fine)["claimedAt"], "2026-03-02T02:00:00.000000100Z");
    // An unreadable instant makes the whole claim unreadable.
    EXPECT_FALSE(
        read_delivery_claim(R"({"id":"x","revision":2,"claimedAt":"soon","leaseUntil":"2026-03-02T02:00:30Z"})"));
}

TEST(ManualRecords, CommandsAndRequestsRoundTrip)
{
    ManualCommand command { "update", "6f1c2a7e-0d4b-4c1e-9a51-3b7e2f0c9d11",
        ManualReminderInput { "喝水", "absolute", std::nullopt, "2026-03-02T01:00:00+00:00", "Asia/Shanghai" }, 3 };
    ManualRequest request { "req-1", command, sample_reminder() };
    json::JsonWriter writer;
    write_manual_request_json(request, writer);
    const std::string text = std::move(writer).take();
    EXPECT_TRUE(text.starts_with(R"({"id":"req-1","command":{"kind":"update","id":"6f1c2a7e-)")) << text;
    auto read = read_manual_request(text);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, request);
    // A command may leave out its input, but without kind it is refused.
    EXPECT_EQ(read_manual_command(R"({"kind":"create"})")->input, std::nullopt);
    EXPECT_FALSE(read_manual_command(R"({"id":"x"})"));
}

TEST(ManualRecords, EqualityLooksAtEveryField)
{
    const ManualReminder base = sample_reminder();
    ManualReminder fraction = clone_manual_reminder(base);
    // The same instant with a written fraction still counts as different, so due and time texts
    // are compared as text.
    fraction.updated_at = "2026-03-02T02:00:00.000+00:00";
    ManualReminder no_minutes = clone_manual_reminder(base);
    no_minutes.minutes.reset();
    EXPECT_TRUE(manual_reminder_eq(base, clone_manual_reminder(base)));
    EXPECT_FALSE(manual_reminder_eq(base, fraction));
    EXPECT_FALSE(manual_reminder_eq(base, no_minutes));

    const ManualReminderInput input { "喝水", "relative", 5, std::nullopt, "Asia/Shanghai" };
    ManualReminderInput other = clone_manual_input(input);
    // An empty due text differs from no due text.
    other.due_at = "";
    EXPECT_FALSE(manual_input_eq(input, other));
    // Commands that differ only in revision are not equal.
    EXPECT_FALSE(
        (ManualCommand { "cancel", "a", std::nullopt, 1 } == ManualCommand { "cancel", "a", std::nullopt, 2 }));
}

} // namespace
} // namespace app::manual_reminders
