/*
 * Tests the backup import through the command fixture in five settings: a round trip of an export,
 * two simulated days of care, jobs that throw, tampered or unreadable files that must be refused
 * without touching the database, and a damaged state row recovered by import after a second start.
 * The helpers compare the store in three ways: the document the export builder would write now,
 * the rows of restore_backups, and the raw bytes of the main database files. An import is driven
 * by queuing a dialog answer and pumping the fake main thread until the reply comes. A successful
 * import leaves the protection locked, so a later import needs a new unlock.
 */
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "lib/app/data_dir.hpp"
#include "lib/app/setup.hpp"
#include "lib/command_fixture.hpp"
#include "native_backup/backup_document.hpp"
#include "native_backup/backup_file.hpp"
#include "native_backup/backup_import.hpp"
#include "store/state_store.hpp"
#include "support/store_life.hpp"
#include "task_statistics/task_records_json.hpp"

namespace app::lib {
namespace {

std::string read_all(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates, so a rewritten file holds only the new text.
void write_all(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

class ImportCommandTest : public testing::CommandTest {
protected:
    // A fresh exports folder per test, created in SetUp after the base fixture has run.
    const std::filesystem::path out_dir = dir.path() / "exports";

    void SetUp() override
    {
        CommandTest::SetUp();
        std::filesystem::create_directory(out_dir);
    }

    // ASSERT_TRUE inside this helper returns only from the helper, so a failed command is recorded
    // but the calling test carries on.
    void expect_ok(const std::string& command, const std::string& args = "{}")
    {
        const std::string reply = call(command, args);
        ASSERT_TRUE(reply.starts_with("ok ")) << command << ": " << reply;
    }

    // An adopted pet with some history (a settings change, a purchase, a reminder) exported to a file.
    std::filesystem::path adopt_use_and_export()
    {
        // The protection is set up and unlocked first, because the export is refused while it is
        // locked.
        expect_ok("setup_privacy", R"({"password":"abcd1234","confirmation":"abcd1234"})");
        expect_ok("unlock_privacy", R"({"password":"abcd1234"})");
        expect_ok("adopt_pet", testing::kAdoptWorkday);
        expect_ok("apply_public_settings",
            R"({"patch":{"petName":"阿禾"},"effective":"now","requestId":"p-1","expectedRevision":1})");
        expect_ok("create_manual_reminder",
            R"({"input":{"title":"喝水","mode":"relative","minutes":30,"timeZone":"Asia/Shanghai"},"requestId":"m-1"})");
        expect_ok("get_snapshot");
        const std::filesystem::path target = out_dir / "backup.json";
        fake.dialogs.push_answer(platform::DialogAnswer { platform::DialogAnswer::Kind::Path, target });
        expect_ok("export_backup_file");
        take_events();
        return target;
    }

    void further_use()
    {
        // The patch must name the store's present revision, read from a snapshot; the new name and
        // reminder make the store differ from the exported file.
        const std::string revision = data_of(call("get_snapshot"))["revision"].dump();
        expect_ok("apply_public_settings",
            R"({"patch":{"petName":"小满"},"effective":"now","requestId":"p-2","expectedRevision":)" + revision + "}");
        expect_ok("create_manual_reminder",
            R"({"input":{"title":"站起来","mode":"relative","minutes":45,"timeZone":"Asia/Shanghai"},"requestId":"m-2"})");
        take_events();
    }

    // Reading and checking a long document takes a while in a debug build on a busy machine, so the
    // import gets longer to answer than the other commands.
    std::string import_file(const std::filesystem::path& path)
    {
        using namespace std::chrono_literals;
        // Invoked directly rather than through call so it may wait longer: up to 24000 turns of
        // running the main thread and waiting 5 ms each, some 120 seconds of waiting in all.
        fake.dialogs.push_answer(platform::DialogAnswer { platform::DialogAnswer::Kind::Path, path });
        auto pending = fake.bridge.invoke("main", "import_backup_file", "{}");
        for (int i = 0; i < 24000 && !pending->reply(); ++i) {
            fake.main_thread.run_until_idle();
            (void)pending->wait(5ms);
        }
        return testing::reply_text(pending->reply());
    }

    // The document of the store's present content, as the export would write it at `exported_at`.
    std::string current_document(Instant exported_at)
    {
        // Built under the store's lock by the same builder the export uses, with the given export
        // time, so the text can be compared byte for byte with a file exported earlier.
        auto guard = app.services().get<store::AppStore>()->lock();
        EXPECT_TRUE(guard);
        auto text = native_backup::build_backup_document(**guard, exported_at);
        EXPECT_TRUE(text) << text.error();
        return text ? *text : std::string();
    }

    std::vector<std::string> restore_points()
    {
        auto guard = app.services().get<store::AppStore>()->lock();
        EXPECT_TRUE(guard);
        // Ordered by id, so back() is the row with the highest id.
        auto select = (*guard)->prepare("SELECT json FROM restore_backups ORDER BY id");
        EXPECT_TRUE(select);
        std::vector<std::string> out;
        while (*select->step())
            out.push_back(select->column_text(0));
        return out;
    }

    // Every byte of the main database's files.
    std::map<std::string, std::string> store_files()
    {
        std::map<std::string, std::string> files;
        auto folder = app_data_dir(app);
        EXPECT_TRUE(folder);
        // Only files whose names begin with the main store file's name are kept; comparing two
        // such maps shows whether a refused import wrote a single byte.
        for (const auto& entry : std::filesystem::directory_iterator(*folder)) {
            // The shared-memory index is SQLite's scratch space for readers, not stored data.
            const std::string name = entry.path().filename().string();
            if (name.starts_with(std::string(kMainStoreFile)) && !name.ends_with("-shm"))
                files[name] = read_all(entry.path());
        }
        return files;
    }

    static Instant exported_at(const std::string& document)
    {
        // A document that cannot be read gives a default Instant, after the EXPECT has already
        // failed the test.
        auto read = native_backup::read_backup(document);
        EXPECT_TRUE(read) << read.error();
        return read ? read->exported_at : Instant {};
    }
};

TEST_F(ImportCommandTest, RoundTripRestoresTheExportAndKeepsTheReplacedContent)
{
    const std::filesystem::path file = adopt_use_and_export();
    const std::string exported = read_all(file);
    further_use();
    // The replaced content is built with the export's own timestamp, so it differs from the export
    // only by what further_use changed.
    const std::string replaced = current_document(exported_at(exported));
    ASSERT_NE(replaced, exported);

    const std::string reply = import_file(file);
    ASSERT_TRUE(reply.starts_with("ok ")) << reply;
    const nlohmann::json envelope = json_of(reply);
    // Locked by the import, so the reply's amounts are masked.
    EXPECT_EQ(envelope["privacy"]["unlocked"], false);
    EXPECT_EQ(envelope["data"]["settings"]["petName"], "阿禾");
    // The data events come between two privacy_changed events, and the reply is the last item
    // take_events returns.
    EXPECT_EQ(take_events(),
        (std::vector<std::string> { "privacy_changed", "state_changed 2", "daily_tasks_changed null",
            "manual_reminders_changed null", "reminder_delivery_changed null", "privacy_changed", "ok" }));

    // Every table holds the exported content again, the replaced content is the newest restore point,
    // and the protection stays locked.
    EXPECT_EQ(current_document(exported_at(exported)), exported);
    const std::vector<std::string> points = restore_points();
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(points.back(), replaced);
    EXPECT_EQ(call("import_backup_file"), "err privacy_locked: 请先解锁金额保护。");
}

// Two days of care lived through the commands (every task acted on, a reminder of the user's own),
// exported the next morning, when every task result is kept compact, and imported back: every table of
// the user's data is exactly as it was.
TEST_F(ImportCommandTest, DaysOfCareRoundTripWithEveryTableEqual)
{
    // StoreLife sends its commands through call, throwing with the reply on any failure and
    // handing back the text after ok; it moves the fake clock forward to each time it asks for,
    // never back.
    app::testing::StoreLife life(
        app::testing::StoreLife::Care::Every,
        [this](const std::string& command, const std::string& args) {
            const std::string reply = call(command, args);
            if (!reply.starts_with("ok "))
                throw std::runtime_error(command + ": " + reply);
            return reply.substr(3);
        },
        [this](date::sys_seconds when) {
            const auto now = fake.clock.now_utc();
            if (when > now)
                fake.clock.advance(std::chrono::duration_cast<std::chrono::milliseconds>(when - now));
        });
    // Lives through the first day and the one after, which must take more than 50 actions.
    life.live_through(app::testing::StoreLife::first_day() + date::days { 1 });
    ASSERT_GT(life.actions(), 50);
    take_events();

    auto folder = app_data_dir(app);
    ASSERT_TRUE(folder);
    const std::string database = (*folder / kMainStoreFile).string();
    // The user tables' rows are captured before the unlock and the export, and must be equal after
    // the import.
    const auto before = app::testing::user_table_rows(database);
    // Unlocked before the export, which is refused while the protection is locked.
    expect_ok("unlock_privacy", R"({"password":"abcd1234"})");
    const std::filesystem::path target = out_dir / "days.json";
    fake.dialogs.push_answer(platform::DialogAnswer { platform::DialogAnswer::Kind::Path, target });
    expect_ok("export_backup_file");
    int compact = 0;
    const nlohmann::json exported = nlohmann::json::parse(read_all(target));
    // Each request's result is read as a task action result; the compact ones must number exactly
    // the actions taken, so every action's result was exported compact.
    for (const nlohmann::json& request : exported["requests"]) {
        auto result = task_statistics::read_task_action_result(request["result"].get<std::string>());
        compact += result && result->compact ? 1 : 0;
    }
    EXPECT_EQ(compact, life.actions());

    const std::string reply = import_file(target);
    ASSERT_TRUE(reply.starts_with("ok ")) << reply;
    EXPECT_TRUE(app::testing::user_table_rows(database) == before);
}

// A job that ends abnormally (here the dialog throws) answers with the command's own fixed text, and
// nothing of it reaches the page as an event.
TEST_F(ImportCommandTest, ABackupJobThatDoesNotCompleteGivesTheCommandsOwnText)
{
    expect_ok("setup_privacy", R"({"password":"abcd1234","confirmation":"abcd1234"})");
    expect_ok("unlock_privacy", R"({"password":"abcd1234"})");
    const std::pair<const char*, const char*> cases[] = {
        { "export_backup_file", "err 导出备份未完成。" },
        { "import_backup_file", "err 恢复备份未完成。" },
    };
    // Each case drains events first, so the only item left after the call is the reply itself.
    for (const auto& [command, expected] : cases) {
        SCOPED_TRACE(command);
        take_events();
        // fail_next makes the next dialog throw, which ends the job abnormally.
        fake.dialogs.fail_next();
        EXPECT_EQ(call(command), expected);
        EXPECT_EQ(take_events(), std::vector<std::string> { expected });
    }
}

// A purchase row after the ledger's last; an empty item id leaves the item out.
void add_purchase(nlohmann::json& document, const std::string& item_id, std::int64_t amount)
{
    // The new id is one past the highest entry id; request id and source key are the same on every
    // call, and the time is the document's exportedAt.
    std::int64_t last = 0;
    for (const nlohmann::json& entry : document["entries"])
        last = std::max(last, entry["id"].get<std::int64_t>());
    nlohmann::json entry
        = { { "id", last + 1 }, { "sourceKey", "purchase:buy-1" }, { "kind", "purchase" }, { "amount", amount },
              { "description", "购买" }, { "createdAt", document["exportedAt"] }, { "requestId", "buy-1" } };
    if (!item_id.empty())
        entry["itemId"] = item_id;
    document["entries"].push_back(entry);
}

TEST_F(ImportCommandTest, EveryRefusedImportLeavesTheStoreFilesUntouched)
{
    const std::filesystem::path file = adopt_use_and_export();
    const nlohmann::json good = nlohmann::json::parse(read_all(file));
    further_use();

    struct Case {
        const char* name;
        std::function<void(nlohmann::json&)> tamper;
        std::string expected;
    };
    // Each case changes one part of the good export; its text is compared as a prefix of the
    // error, so the format case names only the words that start it.
    const std::vector<Case> cases {
        { "other app", [](nlohmann::json& d) { d["app"] = "other"; }, "备份校验失败：不支持的应用或存档版本。" },
        { "schema 9", [](nlohmann::json& d) { d["schemaVersion"] = 9; }, "备份校验失败：不支持的应用或存档版本。" },
        { "schema 0", [](nlohmann::json& d) { d["schemaVersion"] = 0; }, "备份校验失败：不支持的应用或存档版本。" },
        { "device", [](nlohmann::json& d) { d["deviceId"] = "00000000-0000-4000-8000-000000000000"; },
            "备份校验失败：设备来源标识不一致。" },
        { "exported later", [](nlohmann::json& d) { d["exportedAt"] = "2026-03-02T00:05:01Z"; },
            "备份校验失败：备份时间晚于当前时间，请检查系统时钟。" },
        { "balance", [](nlohmann::json& d) { d["state"]["balance"] = d["state"]["balance"].get<std::int64_t>() + 1; },
            "备份校验失败：钱包金额不一致。" },
        { "purchase price", [](nlohmann::json& d) { add_purchase(d, "head.beret", -11000); },
            "备份校验失败：重复购买或商品价格无效。" },
        { "purchase item", [](nlohmann::json& d) { add_purchase(d, "", -12000); }, "购买流水缺少商品。" },
        { "unknown item", [](nlohmann::json& d) { add_purchase(d, "hat.unknown", -12000); }, "备份包含未知商品。" },
        { "growth", [](nlohmann::json& d) { d["state"]["growthSeconds"]["2026-03-02"] = 28801; },
            "备份校验失败：收入或成长与已结算排班不一致。" },
        { "ownership", [](nlohmann::json& d) { d["state"]["owned"].erase("skin.lilac"); },
            "备份校验失败：领养或结算时间无效。" },
        { "reminder that its journal does not give",
            [](nlohmann::json& d) { d["manualReminders"][0]["reminder"]["title"] = "改过的标题"; },
            "备份校验失败：手动提醒与操作回执不一致。" },
        { "reminder without journal", [](nlohmann::json& d) { d["manualRequests"] = nlohmann::json::array(); },
            "备份校验失败：手动提醒与操作回执不一致。" },
        { "reminder under a claim",
            [](nlohmann::json& d) {
                d["manualReminders"][0]["claim"] = { { "id", "lease-1" }, { "revision", 1 },
                    { "claimedAt", "2026-03-02T00:00:00Z" }, { "leaseUntil", "2026-03-02T00:01:00Z" } };
            },
            "备份校验失败：手动提醒与操作回执不一致。" },
        { "request id", [](nlohmann::json& d) { d["requests"][0]["id"] = "坏"; }, "请求标识无效。" },
        { "economy fields in an older version", [](nlohmann::json& d) { d["schemaVersion"] = 5; },
            "旧版本备份含有新版成就或经济记录。" },
        { "achievements without a start", [](nlohmann::json& d) { d["state"]["achievementsStartAt"] = nullptr; },
            "成就起点缺失。" },
        { "care task reward", [](nlohmann::json& d) { d["state"]["taskGrowth"]["2026-03-01"] = 0; },
            "备份校验失败：委托实例、奖励流水或成长记录不一致。" },
        { "care task deadline", [](nlohmann::json& d) { d["taskOccurrences"][0]["deadline"] = "2026-03-02T23:00:00Z"; },
            "备份校验失败：健康期限或推迟证据无效。" },
        { "statistics without a start", [](nlohmann::json& d) { d["state"]["statisticsStartedAt"] = nullptr; },
            "备份校验失败：健康统计证据无效。" },
        { "outfit of the active character",
            [](nlohmann::json& d) { d["state"]["equipmentByCharacter"] = nlohmann::json::object(); },
            "当前角色穿搭不一致。" },
        { "extra key", [](nlohmann::json& d) { d["extra"] = 1; }, "备份格式无效：" },
    };
    int index = 0;
    for (const Case& c : cases) {
        // Every case starts from an untouched copy of the good document and writes it to a file of
        // its own.
        nlohmann::json document = good;
        c.tamper(document);
        const std::filesystem::path path = out_dir / ("tampered-" + std::to_string(index++) + ".json");
        write_all(path, document.dump());
        // The database bytes and the restore point count taken before the import must be equal
        // after it.
        const auto before = store_files();
        const std::size_t points = restore_points().size();
        const std::string reply = import_file(path);
        EXPECT_TRUE(reply.starts_with("err " + c.expected)) << c.name << ": " << reply;
        EXPECT_TRUE(store_files() == before) << c.name;
        EXPECT_EQ(restore_points().size(), points) << c.name;
        // A failure sends nothing.
        EXPECT_EQ(take_events(), std::vector<std::string> { reply }) << c.name;
    }

    const auto before = store_files();
    const std::size_t points = restore_points().size();
    const std::string text = good.dump();

    // Not UTF-8, and one byte beyond the limit (a sparse file): refused before any content is looked at.
    write_all(out_dir / "latin1.json", std::string("{\"app\":\"\xE9\"}"));
    EXPECT_EQ(import_file(out_dir / "latin1.json"), "err 备份内容不是有效文本。");
    {
        // The good text, then one space written at offset kMaxBackupBytes, so the file is
        // kMaxBackupBytes plus one bytes long while the gap stays unwritten.
        std::ofstream big(out_dir / "big.json", std::ios::binary);
        big << text;
        big.seekp(static_cast<std::streamoff>(native_backup::kMaxBackupBytes));
        big.put(' ');
    }
    EXPECT_EQ(import_file(out_dir / "big.json"), "err 备份超过300 MB。");
    // A path where no file exists gives the read error.
    EXPECT_EQ(import_file(out_dir / "missing.json"), "err 无法读取备份文件。");
    // A cancelled dialog answers with data null.
    EXPECT_TRUE(call("import_backup_file").starts_with("ok {\"data\":null"));
    // None of the refused, unreadable or cancelled imports changed the database files or added a
    // restore point.
    EXPECT_TRUE(store_files() == before);
    EXPECT_EQ(restore_points().size(), points);

    // The good document is read and imported.
    write_all(out_dir / "good.json", text);
    const std::string reply = import_file(out_dir / "good.json");
    EXPECT_TRUE(reply.starts_with("ok ")) << reply;
    // The good import adds exactly one restore point.
    EXPECT_EQ(restore_points().size(), points + 1);

    // Locked now: no dialog opens and nothing changes.
    const auto locked_before = store_files();
    // The successful import locked the protection, so the command is refused and every store file
    // keeps its bytes.
    fake.dialogs.push_answer(platform::DialogAnswer { platform::DialogAnswer::Kind::Path, file });
    EXPECT_EQ(call("import_backup_file"), "err privacy_locked: 请先解锁金额保护。");
    EXPECT_TRUE(store_files() == locked_before);
}

// A State document damaged by hand: the program still starts, the snapshot shows the damage, and the
// import of a good backup is the way back, keeping the damaged text as the restore point.
TEST_F(ImportCommandTest, ADamagedStateDocumentStartsAndRecoversByImport)
{
    const std::filesystem::path file = adopt_use_and_export();
    // Valid JSON whose content the snapshot then reports as damaged.
    const std::string damaged = R"({"deviceId":"坏了"})";
    {
        auto guard = app.services().get<store::AppStore>()->lock();
        ASSERT_TRUE(guard);
        // The state row is overwritten through SQL directly, bypassing every command that would
        // check it.
        auto update = (*guard)->prepare("UPDATE app_state SET json=?1 WHERE id=1");
        ASSERT_TRUE(update);
        update->bind(1, damaged);
        ASSERT_TRUE(update->run());
    }

    // A second start over the same folder.
    app.services().get<DataDirLock>()->release();
    // A second fake platform with the same starting clock and the same app data root.
    platform::fake::FakePlatform again;
    again.clock.set_utc(testing::kMondayMorning);
    again.paths.set_app_data_root(dir.path());
    App second(again.platform(), testing::fast_app_options());
    // The second app's commands reach it through its own bridge handler.
    again.bridge.set_invoke_handler(
        [&second](platform::Invocation invocation) { return invoke_handler(second, std::move(invocation)); });
    // Starting must succeed although the state row is damaged.
    Result<void> started = setup_app(second);
    ASSERT_TRUE(started) << started.error();
    // Like import_file but with 2000 turns of 5 ms, some 10 seconds of waiting.
    auto call_second = [&again](const std::string& command, const std::string& args = "{}") {
        using namespace std::chrono_literals;
        auto pending = again.bridge.invoke("main", command, args);
        for (int i = 0; i < 2000 && !pending->reply(); ++i) {
            again.main_thread.run_until_idle();
            (void)pending->wait(5ms);
        }
        return testing::reply_text(pending->reply());
    };

    // get_snapshot is called a second time in the message only to show the reply if the check
    // fails.
    EXPECT_TRUE(call_second("get_snapshot").starts_with("err 本地存档损坏：")) << call_second("get_snapshot");
    ASSERT_TRUE(call_second("unlock_privacy", R"({"password":"abcd1234"})").starts_with("ok "));
    again.dialogs.push_answer(platform::DialogAnswer { platform::DialogAnswer::Kind::Path, file });
    const std::string reply = call_second("import_backup_file");
    ASSERT_TRUE(reply.starts_with("ok ")) << reply;
    const std::string snapshot = call_second("get_snapshot");
    EXPECT_TRUE(snapshot.starts_with("ok ")) << snapshot;

    // The restore point keeps the damaged row text exactly.
    const std::vector<std::string> points = restore_points();
    ASSERT_FALSE(points.empty());
    const nlohmann::json raw = nlohmann::json::parse(points.back());
    // A raw restore point keeps each table's rows as text, so the damaged JSON returns byte for
    // byte.
    EXPECT_EQ(raw["rawRestorePoint"], true);
    EXPECT_EQ(raw["tables"]["app_state"][0]["json"], damaged);
    EXPECT_EQ(current_document(exported_at(read_all(file))), read_all(file));
}

} // namespace
} // namespace app::lib
