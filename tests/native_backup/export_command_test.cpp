/*
 * Tests the backup export through the command fixture's fake platform, through direct calls to the
 * export functions with dialogs, context and write steps of their own, and through the developer
 * host run as a separate process. The tests adopt a pet, export, and check the reply, the written
 * file and the dialog journal. When an export is refused, they check that the exports folder and
 * any old backup stay unchanged. A save dialog's answer has to be queued before the command that
 * opens it, either with push_answer on the fake or with a dialog line in a host script.
 */
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/json/value_reader.hpp"
#include "lib/command_fixture.hpp"
#include "native_backup/backup_document.hpp"
#include "native_backup/backup_file.hpp"
#include "privacy/lock_state.hpp"
#include "privacy/privacy_service.hpp"
#include "store/state_store.hpp"
#include "support/running_host.hpp"
#include "task_statistics/task_schedule.hpp"
#include "task_statistics/task_tables.hpp"

namespace app::lib {
namespace {

// Reads the whole file in binary mode, so the bytes compared later are exactly those on disk; a
// file that cannot be opened gives an empty string.
std::string read_all(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The path as a JSON string literal, quotes and escapes included, which is how command replies and
// the host's dialog lines spell a path.
std::string quoted(const std::filesystem::path& path)
{
    return nlohmann::json(path.string()).dump();
}

class ExportCommandTest : public testing::CommandTest {
protected:
    // Runs the fixture's adopt_unlocked step and drains the events it raised, so a later
    // take_events sees only what the test's own commands send.
    void unlock_and_adopt()
    {
        adopt_unlocked();
        take_events();
    }

    // Queues one Path answer on the fake dialogs; it has to be queued before the command that
    // opens the dialog.
    void answer_dialog(const std::filesystem::path& path)
    {
        fake.dialogs.push_answer(platform::DialogAnswer { platform::DialogAnswer::Kind::Path, path });
    }

    std::size_t dialogs_opened()
    {
        std::size_t count = 0;
        for (const auto& entry : fake.journal.entries())
            count += entry.op == "dialog_save" ? 1U : 0U;
        return count;
    }

    // A fresh exports folder per test, created in SetUp after the base fixture has run, so
    // emptiness and entry counts on it show whether anything was written.
    const std::filesystem::path out_dir = dir.path() / "exports";
    void SetUp() override
    {
        CommandTest::SetUp();
        std::filesystem::create_directory(out_dir);
    }
};

TEST_F(ExportCommandTest, WritesTheWholeStoreAfterActivity)
{
    unlock_and_adopt();
    ASSERT_TRUE(call("apply_public_settings",
        R"({"patch":{"petName":"阿禾"},"effective":"now","requestId":"p-1","expectedRevision":1})")
                    .starts_with("ok "));
    ASSERT_TRUE(call("create_manual_reminder",
        R"({"input":{"title":"喝水","mode":"relative","minutes":30,"timeZone":"Asia/Shanghai"},"requestId":"m-1"})")
                    .starts_with("ok "));
    {
        // The store is edited directly under its own lock; the block's closing brace ends the
        // guard before the purchase command below needs the store.
        auto* store = app.services().get<store::AppStore>();
        auto guard = store->lock();
        ASSERT_TRUE(guard);
        auto state = store::load_state(**guard);
        ASSERT_TRUE(state);
        state->balance += 50000;
        state->earned += 50000;
        state->task_earned += 50000;
        ASSERT_TRUE(store::save_state(**guard, *state));
        // The care tasks' rows, written as their commands write them (those commands arrive with the
        // care-task module): a saved schedule and one occurrence of today.
        auto transaction = sql::Transaction::begin_immediate(**guard);
        ASSERT_TRUE(transaction);
        // The default schedule made from the state's settings is saved inside an immediate
        // transaction and committed; the occurrence is saved afterwards through the guard, outside
        // it.
        ASSERT_TRUE(task_statistics::save_task_schedule_rows(
            *transaction, task_statistics::default_task_schedule(state->settings)));
        ASSERT_TRUE(transaction->commit());
        // The occurrence comes from a fixture file through the module's own reader, so it is
        // stored in the shape that reader produces.
        auto occurrence
            = task_statistics::read_task_occurrence(read_all(std::string(APP_FIXTURES_DIR) + "/occurrence.json"));
        ASSERT_TRUE(occurrence) << occurrence.error();
        ASSERT_TRUE(task_statistics::save_task_occurrence(**guard, *occurrence));
    }
    ASSERT_TRUE(call("purchase_item",
        R"({"itemId":"head.beret","requestId":"buy-1","equipAfter":false,"expectedPriceMinor":"12000","expectedCharacterId":"tolv"})")
                    .starts_with("ok "));
    ASSERT_TRUE(call("get_snapshot").starts_with("ok "));
    take_events();
    fake.journal.clear();

    const std::filesystem::path target = out_dir / "备份.json";
    answer_dialog(target);
    EXPECT_EQ(call("export_backup_file"), "ok " + quoted(target));
    // The export sends no event.
    EXPECT_EQ(take_events(), std::vector<std::string> { "ok" });

    auto doc = json::parse_value(read_all(target));
    ASSERT_TRUE(doc) << doc.error();
    EXPECT_EQ((*doc)["app"], "tolv-assistant");
    EXPECT_EQ((*doc)["schemaVersion"], 8);
    EXPECT_EQ((*doc)["deviceId"], (*doc)["state"]["deviceId"]);
    EXPECT_EQ((*doc)["state"]["settings"]["petName"], "阿禾");
    EXPECT_TRUE((*doc)["state"]["owned"].contains("head.beret"));
    bool purchase_row = false;
    for (const auto& entry : (*doc)["entries"])
        purchase_row = purchase_row || (entry["kind"] == "purchase" && entry["amount"] == -12000);
    EXPECT_TRUE(purchase_row) << (*doc)["entries"].dump();
    EXPECT_EQ((*doc)["requests"].size(), 3U); // adoption, settings change, purchase
    EXPECT_EQ((*doc)["taskSchedule"]["templates"].size(), 3U);
    // The stored occurrence is there beside the ones the catch-up laid out for the day.
    bool water = false;
    for (const auto& occurrence : (*doc)["taskOccurrences"])
        water = water || occurrence["templateId"] == "water";
    EXPECT_TRUE(water);
    ASSERT_EQ((*doc)["manualReminders"].size(), 1U);
    EXPECT_EQ((*doc)["manualReminders"][0]["reminder"]["title"], "喝水");
    EXPECT_FALSE((*doc)["manualReminders"][0].contains("claim"));
    EXPECT_EQ((*doc)["manualRequests"].size(), 1U);

    // The import's reader takes the file back as written.
    auto read = native_backup::read_backup(read_all(target));
    ASSERT_TRUE(read) << read.error();
    // Writing the read document again gives the same bytes, so the exported file is already in the
    // writer's own form and the round trip loses nothing of the text.
    EXPECT_EQ(native_backup::write_backup_json(*read), read_all(target));
}

TEST_F(ExportCommandTest, OpensTheSaveDialogWithItsTitleAndCancelGivesNull)
{
    unlock_and_adopt();
    // With no answer queued the command replies ok null and writes nothing, while the journal
    // still records a save dialog with its title.
    EXPECT_EQ(call("export_backup_file"), "ok null");
    EXPECT_TRUE(std::filesystem::is_empty(out_dir));
    bool titled = false;
    for (const auto& entry : fake.journal.entries())
        titled = titled || (entry.op == "dialog_save" && entry.detail == "导出备份（包含薪资和金额，请妥善保存）");
    EXPECT_TRUE(titled);

    // The options are checked through export_dialog_options itself, for the window named main: one
    // default file name and a single json filter.
    const platform::DialogOptions options = native_backup::export_dialog_options(std::string("main"));
    EXPECT_EQ(options.default_name, "tolvane-desktop-assistant-backup.json");
    ASSERT_EQ(options.filters.size(), 1U);
    EXPECT_EQ(options.filters[0].name, "JSON 备份");
    EXPECT_EQ(options.filters[0].extensions, std::vector<std::string> { "json" });

    fake.dialogs.push_answer(platform::DialogAnswer { platform::DialogAnswer::Kind::NotAFile, {} });
    EXPECT_EQ(call("export_backup_file"), "err 备份路径无效。");
}

TEST_F(ExportCommandTest, ALockedProtectionOpensNoDialog)
{
    // Not set up counts as locked, and so does a lock after the unlock.
    answer_dialog(out_dir / "a.json");
    EXPECT_EQ(call("export_backup_file"), "err privacy_locked: 请先解锁金额保护。");
    unlock_and_adopt();
    ASSERT_TRUE(call("lock_privacy").starts_with("ok "));
    fake.journal.clear();
    EXPECT_EQ(call("export_backup_file"), "err privacy_locked: 请先解锁金额保护。");
    EXPECT_EQ(dialogs_opened(), 0U);
    EXPECT_TRUE(std::filesystem::is_empty(out_dir));
}

TEST_F(ExportCommandTest, AProtectionThatLocksWhileTheDialogIsOpenStopsTheWrite)
{
    unlock_and_adopt();
    auto* privacy_service = app.services().get<privacy::PrivacyService>();
    auto* store = app.services().get<store::AppStore>();
    // The dialog's answer arrives after the protection locked itself.
    struct LockingDialogs final : platform::FileDialogs {
        privacy::PrivacyService* service;
        std::filesystem::path path;
        platform::DialogAnswer save_file(const platform::DialogOptions&) override
        {
            (void)privacy::lock_view(*service);
            return { platform::DialogAnswer::Kind::Path, path };
        }
        platform::DialogAnswer open_file(const platform::DialogOptions&) override { return {}; }
    } dialogs;
    dialogs.service = privacy_service;
    dialogs.path = out_dir / "late.json";
    // The context is built by hand with a fixed clock and passed straight to
    // export_backup_with_dialog, without the command layer.
    native_backup::ExportContext context { *privacy_service, *store, [] { return Instant::from_unix(1772413200); } };
    auto exported = native_backup::export_backup_with_dialog(dialogs, std::nullopt, context);
    // The protection is checked again once the dialog returns: the result is the locked error and
    // the folder stays empty.
    ASSERT_FALSE(exported);
    EXPECT_EQ(exported.error(), "privacy_locked: 请先解锁金额保护。");
    EXPECT_TRUE(std::filesystem::is_empty(out_dir));
}

TEST_F(ExportCommandTest, FailuresKeepAnExistingBackupAndPoisonedLocksGiveTheirTexts)
{
    unlock_and_adopt();
    // A path whose folder is a regular file cannot be created.
    {
        // A regular file named plain takes the place of the folder the chosen path needs, so the
        // write cannot create its file.
        std::ofstream(out_dir / "plain") << "x";
    }
    answer_dialog(out_dir / "plain" / "b.json");
    EXPECT_EQ(call("export_backup_file"), "err 无法写入备份文件。");

    const std::filesystem::path target = out_dir / "b.json";
    {
        std::ofstream(target) << R"({"old":true})";
    }
    auto* privacy_service = app.services().get<privacy::PrivacyService>();
    auto* store = app.services().get<store::AppStore>();
    native_backup::ExportContext context { *privacy_service, *store, [] { return Instant::from_unix(1772413200); } };
    // The flush step, given the open file's descriptor, is replaced by one that always fails, so
    // the write fails at that step.
    context.steps.flush = [](int) { return false; };
    auto written = native_backup::write_backup_file(context, target);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "备份文件保存失败。");
    EXPECT_EQ(read_all(target), R"({"old":true})");
    // Two entries, plain and b.json: the old file keeps its bytes and nothing else is left behind
    // in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out_dir), std::filesystem::directory_iterator()), 2);

    // With the store poisoned the command answers with the store's text, and the old backup is
    // again untouched.
    poison_store();
    answer_dialog(target);
    EXPECT_EQ(call("export_backup_file"), "err 本地存档暂不可用。");
    EXPECT_EQ(read_all(target), R"({"old":true})");

    poison(privacy_service->state());
    EXPECT_EQ(call("export_backup_file"), "err 金额保护暂不可用。");
}

// Through the developer host, as scripts drive it: a dialog answer given before the command.
TEST(ExportThroughHost, ADialogLineAnswersTheSaveDialog)
{
    testing::TempDir dir;
    const std::filesystem::path target = dir.path() / "host-backup.json";
    // One JSON line per step: setup, adoption, a null dialog answer with an export (the cancel,
    // replied as ok null), then a path answer with a second export.
    const std::string script
        = std::string(R"({"cmd":"setup_privacy","args":{"password":"abcd1234","confirmation":"abcd1234"}})")
        + "\n{\"cmd\":\"adopt_pet\",\"args\":" + testing::kAdoptWorkday + "}\n" + R"({"dialog":null})" + "\n"
        + R"({"cmd":"export_backup_file"})" + "\n" + R"({"dialog":)" + quoted(target) + "}\n"
        + R"({"cmd":"export_backup_file"})" + "\n";
    const std::filesystem::path input = dir.path() / "input.jsonl";
    {
        std::ofstream(input) << script;
    }
    // The host runs on its own data folder with a fixed clock and reads the script on standard
    // input; standard error is merged in so a failure shows in the message.
    const std::string command = std::string("'") + TOLV_HOST_PATH + "' --data '" + (dir.path() / "data").string()
        + "' --clock 2026-03-02T01:00:00Z < '" + input.string() + "' 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    std::array<char, 4096> buffer {};
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr)
        output += buffer.data();
    EXPECT_EQ(::pclose(pipe), 0);
    EXPECT_NE(output.find("{\"ok\":null}\n"), std::string::npos) << output;
    EXPECT_NE(output.find("{\"ok\":" + quoted(target) + "}\n"), std::string::npos) << output;
    auto doc = json::parse_value(read_all(target));
    ASSERT_TRUE(doc) << doc.error();
    // No settings command ran in the script, so the name is the one the adoption arguments set.
    EXPECT_EQ((*doc)["state"]["settings"]["petName"], "小禾");
}

// A UNIX socket bound at `path`, kept open by the returned descriptor.
int bind_socket(const std::filesystem::path& path)
{
    // Gives -1 when the socket cannot be made, the path does not fit sun_path with a terminating
    // zero left over, or bind fails.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (fd < 0 || text.size() >= sizeof address.sun_path)
        return -1;
    text.copy(address.sun_path, text.size());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

mode_t file_kind(const std::filesystem::path& path)
{
    // The type bits of the path itself, not of a link's target, since lstat does not follow links;
    // 0 when the path cannot be examined.
    struct stat info { };
    return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

// A folder, a named pipe without a writer or reader, a socket or a device chosen in either dialog is
// refused at once with the text of a file that cannot be read or written, is left as it was, and the
// host answers the next command at once: nothing waits on what stands under the name.
TEST(BackupDialogsThroughHost, AFolderPipeSocketOrDeviceIsRefusedAndTheNextCommandAnswered)
{
    testing::TempDir dir;
    const std::filesystem::path folder = dir.path() / "folder.json";
    const std::filesystem::path pipe = dir.path() / "pipe.json";
    const std::filesystem::path socket = dir.path() / "socket.json";
    std::filesystem::create_directory(folder);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const int socket_fd = bind_socket(socket);
    ASSERT_GE(socket_fd, 0);
    // A null device of the test's own where the user may make one; otherwise the system's, which a user
    // without that right cannot replace either.
    std::filesystem::path device = dir.path() / "device.json";
    // mknod makes a character device with the null device's numbers; without that right it fails
    // and the system's own null device is used.
    if (::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0)
        device = "/dev/null";

    // One host process serves every call, so a command that blocked on a special file would stall
    // each call after it.
    app::testing::RunningHost host(TOLV_HOST_PATH, dir.path() / "data", "2026-03-02T01:00:00Z");
    ASSERT_TRUE(host.call(R"({"cmd":"setup_privacy","args":{"password":"abcd1234","confirmation":"abcd1234"}})")
                    .starts_with(R"({"ok":)"));
    ASSERT_TRUE(host.call(R"({"cmd":"adopt_pet","args":)" + testing::kAdoptWorkday + "}").starts_with(R"({"ok":)"));

    // For each path an import, then an export, each followed by a status call that must show the
    // protection still set up and unlocked; the file type must not change.
    for (const std::filesystem::path& path : { folder, pipe, socket, device }) {
        const mode_t kind = file_kind(path);
        host.send(R"({"dialog":)" + quoted(path) + "}");
        EXPECT_EQ(host.call(R"({"cmd":"import_backup_file"})"), R"({"err":"无法读取备份文件。"})") << path;
        EXPECT_TRUE(
            host.call(R"({"cmd":"get_privacy_status"})").starts_with(R"({"ok":{"configured":true,"unlocked":true,)"))
            << "after importing " << path;
        host.send(R"({"dialog":)" + quoted(path) + "}");
        EXPECT_EQ(host.call(R"({"cmd":"export_backup_file"})"), R"({"err":"无法写入备份文件。"})") << path;
        EXPECT_TRUE(
            host.call(R"({"cmd":"get_privacy_status"})").starts_with(R"({"ok":{"configured":true,"unlocked":true,)"))
            << "after exporting to " << path;
        EXPECT_EQ(file_kind(path), kind) << path;
    }
    // The socket descriptor is closed only after the host finished, so the socket stays bound
    // through every attempt.
    EXPECT_EQ(host.finish(), 0);
    ::close(socket_fd);
}

} // namespace
} // namespace app::lib
