#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "backup_test_support.hpp"
#include "native_backup/backup_document.hpp"
#include "native_backup/backup_validation.hpp"

namespace app::native_backup {
namespace {

using testing::at;
using testing::fixture;

// A hyphenated UUID text that differs for every n.
std::string uuid(std::size_t n)
{
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012zx", n);
    return text;
}

constexpr char kTooMany[] = "备份校验失败：记录数量超过支持范围。";
constexpr char kNeverAdoptedWithRewards[] = "备份校验失败：未领养存档包含奖励数据。";
constexpr char kTasksInvalid[] = "备份校验失败：委托实例、奖励流水或成长记录不一致。";
constexpr char kRemindersInvalid[] = "备份校验失败：手动提醒与操作回执不一致。";

// Every list with a bound on its length: a document with exactly as many records as allowed passes the
// count and is refused by the next check it meets (a text of its own, chosen so that it shows the
// count was passed), and one record more is refused by the count. The records are plain copies of one
// record, and each list is built once and then cut by one, so that the large documents cost little.
TEST(BackupValidation, EveryBoundedListPassesAtItsLimitAndFailsOneAbove)
{
    auto read = read_backup(fixture("import_v8_unadopted.json"));
    ASSERT_TRUE(read) << read.error();
    Backup base = *read;
    // Never adopted but settled: only the adoption step, after the counts, refuses this.
    base.state.settled_through = at("2026-03-01T00:00:00Z");
    const Instant now = at("2026-03-02T01:00:00Z");

    BackupSubsystemChecks core; // the document's own checks only
    BackupSubsystemChecks tasks;
    tasks.tasks = standard_backup_checks().tasks;
    BackupSubsystemChecks reminders;
    reminders.manual_reminders = standard_backup_checks().manual_reminders;

    struct Case {
        const char* list;
        std::size_t limit;
        const BackupSubsystemChecks* checks;
        std::function<void(Backup&, std::size_t)> fill;
        std::string at_limit;
        std::string above;
    };
    const std::vector<Case> cases {
        { "rules", 10000, &core,
            [](Backup& b, std::size_t n) {
                store::Rule rule;
                rule.settings = b.state.settings;
                rule.calendar_policy = store::kLegacyCalendarPolicy;
                rule.starts_at = at("2026-03-01T00:00:00Z");
                b.state.rules.clear();
                for (std::size_t i = 0; i < n; ++i) {
                    rule.id = uuid(i);
                    b.state.rules.push_back(rule);
                }
            },
            kNeverAdoptedWithRewards, kTooMany },
        { "entries", 150000, &core,
            [](Backup& b, std::size_t n) {
                store::Entry entry;
                entry.kind = "earn";
                b.entries.resize(n, entry);
            },
            kNeverAdoptedWithRewards, kTooMany },
        { "requests", 150000, &core, [](Backup& b, std::size_t n) { b.requests.resize(n, b.requests.front()); },
            kNeverAdoptedWithRewards, kTooMany },
        { "taskOccurrences", 150000, &tasks,
            [](Backup& b, std::size_t n) {
                task_statistics::TaskOccurrence occurrence;
                occurrence.template_id = "nap"; // the first occurrence checked stops the walk
                occurrence.local_date = "2026-03-01";
                occurrence.timezone = "Asia/Shanghai";
                b.task_occurrences.resize(n, occurrence);
            },
            "未知委托。", kTasksInvalid },
        { "manualReminders", 20000, &reminders,
            [](Backup& b, std::size_t n) {
                manual_reminders::ManualRecord record;
                record.reminder.revision = 1;
                b.manual_reminders.resize(n, record);
                for (std::size_t i = 0; i < n; ++i)
                    b.manual_reminders[i].reminder.id = uuid(i);
                // The first journal entry stops the check once every record has passed.
                b.manual_requests.assign(1, manual_reminders::ManualRequest { "/", {}, {} });
            },
            "请求标识无效。", kRemindersInvalid },
        { "manualRequests", 150000, &reminders,
            [](Backup& b, std::size_t n) {
                b.manual_requests.resize(n, manual_reminders::ManualRequest { "/", {}, {} });
            },
            "请求标识无效。", kRemindersInvalid },
    };
    for (const Case& c : cases) {
        Backup document = base;
        for (const std::size_t n : { c.limit + 1, c.limit }) { // the second fill only drops the last record
            c.fill(document, n);
            auto result = validate_backup(document, now, *c.checks);
            EXPECT_EQ(result ? std::string("passed") : result.error(), n == c.limit ? c.at_limit : c.above)
                << n << " " << c.list;
        }
    }
}

} // namespace
} // namespace app::native_backup
