/*
 * Checks validate_backup_manual_reminders against records and journal entries made by the real
 * manual-reminder commands, each then tampered with one way at a time. Document holds what a
 * backup carries: a schema version, the records and the request journal, and check runs the
 * validation at a given import time. The single table-driven test copies the good document for
 * each case, applies its tamper, and expects either a pass or one exact error text. Most
 * tamperings give the shared mismatch text kM; a malformed request id, an input that fails
 * normalisation and an unreadable time each report the text of their own check instead.
 */
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "manual_reminders/manual_backup_checks.hpp"
#include "manual_reminders/manual_commands.hpp"
#include "manual_reminders/manual_input.hpp"
#include "manual_reminders/manual_tables.hpp"
#include "store/open_store.hpp"
#include "support/composed_store.hpp"
#include "support/instants.hpp"
#include "support/temp_dir.hpp"

namespace app::manual_reminders {
namespace {

using app::testing::at;

// The mismatch text that most tamperings must produce.
constexpr char kM[] = "备份校验失败：手动提醒与操作回执不一致。";
const Instant kNow = at("2026-03-02T01:00:00Z");

// A relative-mode input due minutes after the command's clock, with no absolute time and a fixed
// time zone.
ManualReminderInput input(std::string title, std::uint32_t minutes)
{
    return ManualReminderInput { std::move(title), kModeRelative, minutes, std::nullopt, "Asia/Shanghai" };
}

struct Document {
    // Defaults to schema 8, the version the good document is checked under.
    std::uint32_t schema_version = 8;
    std::vector<ManualRecord> records;
    std::vector<ManualRequest> requests;

    Result<void> check(Instant now) const
    {
        return validate_backup_manual_reminders(records, requests, schema_version, now);
    }
};

// Two reminders made by the real commands: one created and edited, one created and completed. Their
// records and journal must pass the replay, and each tampering give its text.
TEST(ManualBackupCheck, TheJournalOfTheRealCommandsPassesAndEachTamperingGivesItsText)
{
    app::testing::TempDir dir;
    auto opened = app::testing::open_composed_store(dir.file("main.db"));
    ASSERT_TRUE(opened) << opened.error();
    sql::Connection& db = *opened;
    // The journal gets four entries: create-1, then its update at kNow + 60 s (revision 1 to 2);
    // create-2, then its completion at kNow + 120 s, which is the last change.
    auto first = execute_manual_command(
        db, ManualCommand { kKindCreate, std::nullopt, input("喝水", 30), std::nullopt }, "create-1", kNow);
    ASSERT_TRUE(first) << first.error();
    ASSERT_TRUE(submit_manual_update(db, first->id, input("喝一杯水", 45), 1, "update-1", kNow.plus_seconds(60)));
    auto second = execute_manual_command(
        db, ManualCommand { kKindCreate, std::nullopt, input("站起来", 20), std::nullopt }, "create-2", kNow);
    ASSERT_TRUE(second) << second.error();
    ASSERT_TRUE(submit_manual_action(db, kKindComplete, second->id, 1, "done-2", kNow.plus_seconds(120)));
    auto records = list_manual_records(db);
    auto requests = list_manual_requests(db);
    ASSERT_TRUE(records && requests);
    const Document good { 8, *records, *requests };
    // The import clock used unless a case sets at_time.
    const Instant now = kNow.plus_seconds(600);
    const Instant last_change = kNow.plus_seconds(120);

    // Finds the request with that id; an unknown id records a failure and returns the first
    // request, so the case still runs.
    auto request = [](Document& d, const std::string& id) -> ManualRequest& {
        for (ManualRequest& r : d.requests)
            if (r.id == id)
                return r;
        ADD_FAILURE() << id;
        return d.requests.front();
    };
    // A whitespace-only title that normalize_manual_input refuses; that refusal is the expected
    // text of the case using it.
    const ManualReminderInput blank = input("   ", 30);
    struct Case {
        const char* name;
        std::function<void(Document&)> tamper;
        std::string expected; // empty: passes
        // An import time that replaces now for this case.
        std::optional<Instant> at_time = std::nullopt;
    };
    // An import may lag the last change by up to 300 s: 300 s before it passes, 301 s fails.
    // Schema 4 accepts no reminders, yet an empty schema-4 document passes. A displayed revision
    // must lie between 1 and the reminder's revision. A change time naming the same instant as the
    // stored one, but written with Z instead of the stored offset form, still fails, because the
    // replayed result must match as written.
    const std::vector<Case> cases {
        { "as made", [](Document&) {}, "" },
        { "last change 300 s ahead of the import", [](Document&) {}, "", last_change.minus_seconds(300) },
        { "last change 301 s ahead of the import", [](Document&) {}, kM, last_change.minus_seconds(301) },
        { "reminders in a schema-4 document", [](Document& d) { d.schema_version = 4; }, kM },
        { "an empty schema-4 document",
            [](Document& d) {
                // Replaces the whole document, then drops the version to 4, so both lists are
                // empty.
                d = Document {};
                d.schema_version = 4;
            },
            "" },
        { "record id that is no UUID", [](Document& d) { d.records[0].reminder.id = "r-1"; }, kM },
        { "record twice", [](Document& d) { d.records.push_back(d.records[0]); }, kM },
        { "record under a claim",
            [](Document& d) {
                // Any stored delivery claim makes the record fail, whatever the claim holds.
                d.records[0].claim
                    = DeliveryClaim { "5a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d", 1, kNow, kNow.plus_seconds(30) };
            },
            kM },
        { "shown revision 0", [](Document& d) { d.records[0].displayed_revision = 0; }, kM },
        { "shown at its revision",
            [](Document& d) { d.records[0].displayed_revision = d.records[0].reminder.revision; }, "" },
        { "shown beyond its revision",
            [](Document& d) { d.records[0].displayed_revision = d.records[0].reminder.revision + 1; }, kM },
        { "malformed request id", [&](Document& d) { request(d, "done-2").id = "坏"; }, "请求标识无效。" },
        { "request twice", [](Document& d) { d.requests.push_back(d.requests[0]); }, kM },
        { "request of no record",
            [&](Document& d) { request(d, "done-2").result.id = "0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0"; }, kM },
        { "input kept as typed", [&](Document& d) { request(d, "create-2").command.input->title = " 站起来 "; }, kM },
        { "input that does not normalise", [&](Document& d) { request(d, "create-2").command.input = blank; },
            normalize_manual_input(blank).error() },
        { "reminder without journal",
            [&](Document& d) {
                // Removing both of create-2's entries leaves its record with no journal to replay.
                std::erase_if(d.requests, [](auto& r) { return r.id == "done-2" || r.id == "create-2"; });
            },
            kM },
        { "unreadable change time", [&](Document& d) { request(d, "done-2").result.updated_at = "昨天"; },
            "提醒日期时间无效，请使用含时区的日期时间。" },
        { "change time in another spelling",
            [&](Document& d) { request(d, "done-2").result.updated_at = "2026-03-02T01:02:00Z"; }, kM },
        { "result that its command does not give",
            [&](Document& d) { request(d, "update-1").result.title = "喝两杯水"; }, kM },
        { "record edited outside the commands", [](Document& d) { d.records[0].reminder.title = "改过"; }, kM },
        { "journal entry removed",
            [&](Document& d) { std::erase_if(d.requests, [](auto& r) { return r.id == "update-1"; }); }, kM },
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy of the good document, so tamperings never add up.
        Document d = good;
        c.tamper(d);
        // When an error is expected but the check passes, the comparison shows passed, so the
        // failure message names what happened.
        auto result = d.check(c.at_time.value_or(now));
        if (c.expected.empty())
            EXPECT_TRUE(result) << c.name << ": " << result.error();
        else
            EXPECT_EQ(result ? std::string("passed") : result.error(), c.expected) << c.name;
    }
}

} // namespace
} // namespace app::manual_reminders
