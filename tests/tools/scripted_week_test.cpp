#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/time/rfc3339.hpp"
#include "lib/app/setup.hpp"
#include "lib/lib_test_support.hpp"
#include "native_backup/backup_document.hpp"
#include "sql/database.hpp"
#include "task_statistics/compact_action_result.hpp"
#include "task_statistics/task_records_json.hpp"

namespace app::lib {
namespace {

// tolv-host driven line by line, as a page would: each command's events and reply are read before
// the next line is written, so later lines can use what earlier replies said.
class Host {
public:
    Host(const std::filesystem::path& data, const std::string& clock)
    {
        int to_host[2];
        int from_host[2];
        if (::pipe(to_host) != 0 || ::pipe(from_host) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(to_host[0], 0);
            ::dup2(from_host[1], 1);
            ::close(to_host[1]);
            ::close(from_host[0]);
            std::freopen("/dev/null", "w", stderr);
            ::execl(TOLV_HOST_PATH, TOLV_HOST_PATH, "--data", data.c_str(), "--clock", clock.c_str(), nullptr);
            std::_Exit(127);
        }
        ::close(to_host[0]);
        ::close(from_host[1]);
        in_ = ::fdopen(to_host[1], "w");
        out_ = ::fdopen(from_host[0], "r");
    }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    ~Host()
    {
        if (in_ != nullptr)
            std::fclose(in_);
        if (out_ != nullptr)
            std::fclose(out_);
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
    }

    void set_clock(const std::string& when) { write(nlohmann::json { { "clock", when } }.dump()); }

    // Answers the next file dialog with `path`.
    void answer_dialog(const std::filesystem::path& path)
    {
        write(nlohmann::json { { "dialog", path.string() } }.dump());
    }

    // The names of the events the last call sent before its reply, in order.
    const std::vector<std::string>& events() const { return events_; }

    // Calls a command and returns its reply line, {"ok":…} or {"err":"…"}; the events before it are
    // skipped.
    std::string call(const std::string& cmd, const nlohmann::json& args = nlohmann::json::object())
    {
        write(nlohmann::json { { "cmd", cmd }, { "args", args } }.dump());
        events_.clear();
        std::string line;
        while (read_line(line)) {
            if (line.starts_with(R"({"ok":)") || line.starts_with(R"({"err":)"))
                return line;
            const nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
            if (event.is_object() && event.contains("event"))
                events_.push_back(event["event"]);
        }
        ADD_FAILURE() << "tolv-host ended before replying to " << cmd;
        return "{}";
    }

    // The value of an {"ok":…} reply, unwrapped from its privacy envelope where it has one.
    nlohmann::json ok(const std::string& cmd, const nlohmann::json& args = nlohmann::json::object())
    {
        const std::string reply = call(cmd, args);
        const nlohmann::json parsed = nlohmann::json::parse(reply, nullptr, false);
        if (!parsed.is_object() || !parsed.contains("ok")) {
            ADD_FAILURE() << cmd << " " << args.dump() << " -> " << reply;
            return nullptr;
        }
        const nlohmann::json& value = parsed["ok"];
        if (value.is_object() && value.contains("data") && value.contains("privacy"))
            return value["data"];
        return value;
    }

private:
    void write(const std::string& line)
    {
        std::fputs((line + "\n").c_str(), in_);
        std::fflush(in_);
    }

    bool read_line(std::string& line)
    {
        line.clear();
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, out_) != nullptr) {
            line += buffer;
            if (line.back() == '\n') {
                line.pop_back();
                return true;
            }
        }
        return false;
    }

    pid_t pid_ = -1;
    std::vector<std::string> events_;
    std::FILE* in_ = nullptr;
    std::FILE* out_ = nullptr;
};

// Every file of the data folder with its bytes, but the shared-memory index, which readers touch.
std::map<std::string, std::string> data_files(const std::filesystem::path& data)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data)) {
        if (!entry.is_regular_file() || entry.path().string().ends_with("-shm"))
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

long long minor(const nlohmann::json& amount)
{
    return std::stoll(amount.get<std::string>());
}

// The snapshot's collection fields must be what get_snapshot and get_collection_status read next.
void expect_reads_agree(Host& host, const nlohmann::json& written)
{
    const nlohmann::json snapshot = host.ok("get_snapshot");
    const nlohmann::json status = host.ok("get_collection_status");
    for (const char* key : { "equipment", "ownedItemIds", "activeCharacterId", "ownedCharacterIds" }) {
        EXPECT_EQ(snapshot[key], written[key]) << key;
        EXPECT_EQ(status["snapshot"][key], written[key]) << key;
    }
    const nlohmann::json& owned = written["ownedItemIds"];
    for (const nlohmann::json& item : status["items"]) {
        const std::string id = item["itemId"];
        if (item["owned"] == true && !id.starts_with("character.") && !id.starts_with("set.")) {
            EXPECT_NE(std::find(owned.begin(), owned.end(), id), owned.end()) << id;
        }
    }
}

const nlohmann::json kSettings = nlohmann::json::parse(
    R"({"petName":"小禾","salaryMinor":"1200000","salaryBasis":"gross","workStart":"09:00","breakStart":"12:00",)"
    R"("breakEnd":"13:30","workEnd":"18:00","weekdays":[1,2,3,4,5],"timezone":"Asia/Shanghai",)"
    R"("confirmedMonths":[],"overrides":[],"privacyMode":false,"alwaysOnTop":true,"reduceMotion":false})");

// One working day lived on time: every task of the day's list completed at its due time. Each reply
// must carry its reward into the wallet, the growth and the ledger, and the day counts as qualified
// from the completion that first covers all three kinds of care. Returns the day's last reply.
nlohmann::json live_day(Host& host, const std::string& date, int qualified_before, int& request)
{
    host.set_clock(date + "T00:30:00Z"); // 08:30 in Shanghai, before the first task is due
    const nlohmann::json list = host.ok("list_daily_tasks");
    EXPECT_EQ(list["date"], date);
    EXPECT_EQ(list["workingDay"], true);
    EXPECT_FALSE(list["tasks"].empty());

    nlohmann::json before = host.ok("get_snapshot");
    const long long balance_at_start = minor(before["wallet"]["balanceMinor"]);
    std::size_t ledger_rows = host.ok("list_wallet_entries", { { "limit", 1000 } }).size();
    std::set<std::string> done_templates;
    nlohmann::json last;
    for (const nlohmann::json& task : list["tasks"]) {
        SCOPED_TRACE(date + " " + task["time"].get<std::string>() + " " + task["templateId"].get<std::string>());
        host.set_clock(task["dueAt"]);
        const nlohmann::json done
            = host.ok("complete_task", { { "id", task["id"] }, { "requestId", "done-" + std::to_string(++request) } });
        if (!done.is_object())
            continue; // ok() has reported it
        const nlohmann::json& snapshot = done["snapshot"];
        const long long awarded = minor(done["awardedMinor"]);
        EXPECT_GE(awarded, 0);
        EXPECT_EQ(minor(snapshot["wallet"]["balanceMinor"]), minor(before["wallet"]["balanceMinor"]) + awarded);
        EXPECT_GE(snapshot["growth"]["totalPoints"].get<long long>(),
            before["growth"]["totalPoints"].get<long long>() + done["awardedGrowth"].get<long long>());

        // A reward is one new ledger row, on top, named after the task.
        const nlohmann::json ledger = host.ok("list_wallet_entries", { { "limit", 1000 } });
        EXPECT_EQ(ledger.size(), ledger_rows + (awarded > 0 ? 1 : 0));
        ledger_rows = ledger.size();
        if (awarded > 0 && !ledger.empty()) {
            EXPECT_EQ(ledger[0]["amountMinor"], done["awardedMinor"]);
            EXPECT_EQ(ledger[0]["description"], "日常陪伴 · " + task["title"].get<std::string>());
            if (task["templateId"] == "water") {
                EXPECT_EQ(ledger[0]["description"], "日常陪伴 · 喝一杯水");
            }
        }

        done_templates.insert(task["templateId"]);
        const bool qualified = done_templates.size() == 3;
        const nlohmann::json& achievements = snapshot["achievements"];
        EXPECT_EQ(achievements["todayQualified"], qualified);
        EXPECT_EQ(achievements["qualifiedDays"], qualified_before + (qualified ? 1 : 0));
        before = snapshot;
        last = done;
    }
    EXPECT_EQ(done_templates, (std::set<std::string> { "lunch", "stretch", "water" }));
    // The day paid something and grew the pet through care.
    EXPECT_GT(minor(before["wallet"]["balanceMinor"]), balance_at_start);
    EXPECT_GT(before["growth"]["taskTodayPoints"].get<long long>(), 0);
    return last;
}

std::string tolv_purchase(Host& host, const nlohmann::json& item, const std::string& request_id)
{
    return host.call("purchase_item",
        { { "itemId", item["id"] }, { "requestId", request_id }, { "equipAfter", false },
            { "expectedPriceMinor", item["priceMinor"] }, { "expectedCharacterId", "tolv" } });
}

nlohmann::json ok_of(const std::string& reply)
{
    const nlohmann::json parsed = nlohmann::json::parse(reply, nullptr, false);
    EXPECT_TRUE(parsed.is_object() && parsed.contains("ok")) << reply;
    if (!parsed.is_object() || !parsed.contains("ok"))
        return nullptr;
    const nlohmann::json& value = parsed["ok"];
    return value.is_object() && value.contains("data") ? value["data"] : value;
}

// A user's first working week, on a host started on Monday 08:00 in Shanghai: set up the view
// password, adopt, and look after yourself at every due time from Monday to Friday. Returns the
// snapshot of Friday evening (null after a failure, which is reported).
nlohmann::json live_first_week(Host& host, int& request)
{
    EXPECT_TRUE(host.ok("setup_privacy", { { "password", "1234" }, { "confirmation", "1234" } }).is_object());
    const nlohmann::json adopted = host.ok("adopt_pet", { { "settings", kSettings }, { "requestId", "adopt-1" } });
    if (!adopted.is_object())
        return nullptr;
    EXPECT_EQ(adopted["adopted"], true);
    EXPECT_EQ(adopted["wallet"]["balanceMinor"], "0");

    for (int day = 0; day < 5; ++day) {
        const nlohmann::json last = live_day(host, "2026-03-0" + std::to_string(2 + day), day, request);
        if (!last.is_object())
            return nullptr;
        EXPECT_EQ(last["snapshot"]["achievements"]["currentStreak"], day + 1);
    }
    const nlohmann::json friday = host.ok("get_snapshot");
    EXPECT_EQ(friday["achievements"]["qualifiedDays"], 5);
    EXPECT_EQ(friday["achievements"]["currentStreak"], 5);
    EXPECT_EQ(friday["achievements"]["bestStreak"], 5);
    EXPECT_EQ(friday["wallet"]["taskEarnedMinor"], friday["wallet"]["balanceMinor"]);
    return friday;
}

// A user's first working week, through tolv-host and real databases, then the coins spent on
// something to wear and another character tried on.
TEST(ScriptedWeek, AWeekOfCareEarnsAStreakAndCoinsThatDressThePet)
{
    testing::TempDir dir;
    const std::filesystem::path data = dir.path() / "data";
    Host host(data, "2026-03-02T00:00:00Z"); // Monday 08:00 in Shanghai
    int request = 0;
    const nlohmann::json friday = live_first_week(host, request);
    ASSERT_TRUE(friday.is_object());
    const long long balance = minor(friday["wallet"]["balanceMinor"]);

    // The shop. An affordable wearable and one the week's coins cannot pay for.
    ASSERT_TRUE(host.ok("unlock_privacy", { { "password", "1234" } }).is_object());
    nlohmann::json affordable;
    nlohmann::json too_dear;
    for (const nlohmann::json& item : host.ok("get_catalog")) {
        if (item["acquisition"] != "coin" || item["kind"] != "single" || item["slot"] == "character")
            continue;
        const long long price = minor(item["priceMinor"]);
        if (price > 0 && price <= balance && (affordable.is_null() || price < minor(affordable["priceMinor"])))
            affordable = item;
        if (price > balance && too_dear.is_null())
            too_dear = item;
    }
    ASSERT_TRUE(affordable.is_object() && too_dear.is_object());
    const std::string item_id = affordable["id"];
    const std::string slot = affordable["slot"];

    const std::size_t ledger_rows = host.ok("list_wallet_entries", { { "limit", 1000 } }).size();
    const std::string bought = tolv_purchase(host, affordable, "buy-1");
    nlohmann::json written = ok_of(bought);
    ASSERT_TRUE(written.is_object());
    EXPECT_EQ(minor(written["wallet"]["balanceMinor"]), balance - minor(affordable["priceMinor"]));
    EXPECT_EQ(written["wallet"]["spentMinor"], affordable["priceMinor"]);
    EXPECT_NE(std::find(written["ownedItemIds"].begin(), written["ownedItemIds"].end(), item_id),
        written["ownedItemIds"].end());
    expect_reads_agree(host, written);
    EXPECT_EQ(host.ok("list_wallet_entries", { { "limit", 1000 } }).size(), ledger_rows + 1);

    written = host.ok("equip_item",
        { { "slot", slot }, { "itemId", item_id }, { "requestId", "wear-1" }, { "expectedCharacterId", "tolv" } });
    ASSERT_TRUE(written.is_object());
    EXPECT_EQ(written["equipment"][slot], item_id);
    expect_reads_agree(host, written);
    const nlohmann::json tolv_outfit = written["equipment"];

    const nlohmann::json& characters = written["ownedCharacterIds"];
    ASSERT_NE(std::find(characters.begin(), characters.end(), "cat"), characters.end());
    written = host.ok("switch_character", { { "characterId", "cat" }, { "requestId", "to-cat" } });
    ASSERT_TRUE(written.is_object());
    EXPECT_EQ(written["activeCharacterId"], "cat");
    EXPECT_EQ(written["equipmentByCharacter"]["tolv"], tolv_outfit);
    expect_reads_agree(host, written);

    written = host.ok("switch_character", { { "characterId", "tolv" }, { "requestId", "to-tolv" } });
    ASSERT_TRUE(written.is_object());
    EXPECT_EQ(written["activeCharacterId"], "tolv");
    EXPECT_EQ(written["equipment"], tolv_outfit);
    expect_reads_agree(host, written);

    // The purchase sent again under its request id: the very same reply, and nothing charged twice.
    const nlohmann::json ledger = host.ok("list_wallet_entries", { { "limit", 1000 } });
    EXPECT_EQ(tolv_purchase(host, affordable, "buy-1"), bought);
    EXPECT_EQ(host.ok("list_wallet_entries", { { "limit", 1000 } }), ledger);

    // Too dear: refused with its reason, and not one byte of the data folder changes.
    ASSERT_TRUE(host.ok("get_snapshot").is_object());
    const auto files = data_files(data);
    EXPECT_TRUE(files.contains((data / "tolv-assistant.sqlite3").string()));
    EXPECT_EQ(tolv_purchase(host, too_dear, "buy-2"), R"({"err":"装扮余额不足，健康关怀完成后可以积攒装扮币。"})");
    EXPECT_TRUE(data_files(data) == files);
    EXPECT_EQ(host.ok("list_wallet_entries", { { "limit", 1000 } }), ledger);

    // Five qualified days in a row, proven by the completed tasks themselves, earn the dog.
    const nlohmann::json claimed = host.ok("claim_item",
        { { "itemId", "character.dog" }, { "requestId", "claim-dog" }, { "equipAfter", false },
            { "expectedCharacterId", "tolv" } });
    ASSERT_TRUE(claimed.is_object());
    const std::string owned_characters = claimed.value("ownedCharacterIds", nlohmann::json::array()).dump();
    EXPECT_NE(owned_characters.find("\"dog\""), std::string::npos) << owned_characters;
    expect_reads_agree(host, claimed);
}

// What turns document `from` into document `to`, as a JSON patch: a failure message that names
// the differing fields rather than printing two whole backups.
std::string differences(const std::string& from, const std::string& to)
{
    return nlohmann::json::diff(nlohmann::json::parse(from, nullptr, false), nlohmann::json::parse(to, nullptr, false))
        .dump();
}

// The main database of a data folder no program has open.
std::optional<sql::Connection> open_store(const std::filesystem::path& data)
{
    auto connection = sql::Connection::open((data / kMainStoreFile).string(), sql::Connection::Mode::ReadWrite);
    EXPECT_TRUE(connection) << connection.error();
    if (!connection)
        return std::nullopt;
    return std::move(*connection);
}

// The document of the folder's present content, as an export at `exported_at` would write it.
std::string stored_document(const std::filesystem::path& data, Instant exported_at)
{
    std::optional<sql::Connection> connection = open_store(data);
    if (!connection)
        return std::string();
    auto text = native_backup::build_backup_document_consistently(*connection, exported_at);
    EXPECT_TRUE(text) << text.error();
    return text ? *text : std::string();
}

std::vector<std::string> restore_points(const std::filesystem::path& data)
{
    std::vector<std::string> out;
    std::optional<sql::Connection> connection = open_store(data);
    if (!connection)
        return out;
    auto select = connection->prepare("SELECT json FROM restore_backups ORDER BY id");
    EXPECT_TRUE(select) << select.error();
    while (select) {
        auto row = select->step();
        EXPECT_TRUE(row) << row.error();
        if (!row || !*row)
            break;
        out.push_back(select->column_text(0));
    }
    return out;
}

// The backup round trip through three runs of tolv-host on one data folder: after the week a
// purchase and a reminder, an export, then further use; the import on the next run brings back every
// table of the export, keeps what it replaced as a restore point and locks the protection; a third
// run starts on the imported state.
TEST(ScriptedWeek, ABackupOfTheWeekRestoresItAfterFurtherUse)
{
    testing::TempDir dir;
    const std::filesystem::path data = dir.path() / "data";
    const std::filesystem::path file = dir.path() / "backup.json";
    std::string exported;
    std::string last_clock;
    nlohmann::json bought_item;
    {
        Host host(data, "2026-03-02T00:00:00Z"); // Monday 08:00 in Shanghai
        int request = 0;
        const nlohmann::json friday = live_first_week(host, request);
        ASSERT_TRUE(friday.is_object());

        // The cheapest thing to wear that the week's coins pay for, and a reminder.
        ASSERT_TRUE(host.ok("unlock_privacy", { { "password", "1234" } }).is_object());
        const long long balance = minor(friday["wallet"]["balanceMinor"]);
        for (const nlohmann::json& item : host.ok("get_catalog")) {
            const long long price = item["acquisition"] == "coin" ? minor(item["priceMinor"]) : 0;
            if (item["kind"] == "single" && item["slot"] != "character" && price > 0 && price <= balance
                && (bought_item.is_null() || price < minor(bought_item["priceMinor"])))
                bought_item = item;
        }
        ASSERT_TRUE(bought_item.is_object());
        ASSERT_TRUE(ok_of(tolv_purchase(host, bought_item, "buy-1")).is_object());
        const nlohmann::json reminder = host.ok("create_manual_reminder",
            { { "input",
                  { { "title", "喝水" }, { "mode", "relative" }, { "minutes", 30 }, { "timeZone", "Asia/Shanghai" } } },
                { "requestId", "m-1" } });
        ASSERT_TRUE(reminder.is_object());

        host.answer_dialog(file);
        ASSERT_TRUE(host.call("export_backup_file").starts_with(R"({"ok":)"));
        std::ifstream in(file, std::ios::binary);
        exported.assign(std::istreambuf_iterator<char>(in), {});
        ASSERT_FALSE(exported.empty());

        // The next Monday: a task completed, another reminder, the pet renamed.
        host.set_clock("2026-03-09T00:30:00Z");
        const nlohmann::json list = host.ok("list_daily_tasks");
        ASSERT_TRUE(list.is_object() && !list["tasks"].empty());
        const nlohmann::json& task = list["tasks"][0];
        last_clock = task["dueAt"];
        host.set_clock(last_clock);
        ASSERT_TRUE(host.ok("complete_task", { { "id", task["id"] }, { "requestId", "done-next-week" } }).is_object());
        ASSERT_TRUE(host.ok("create_manual_reminder",
                            { { "input",
                                  { { "title", "站起来" }, { "mode", "relative" }, { "minutes", 45 },
                                      { "timeZone", "Asia/Shanghai" } } },
                                { "requestId", "m-2" } })
                        .is_object());
        const nlohmann::json snapshot = host.ok("get_snapshot");
        ASSERT_TRUE(host.ok("apply_public_settings",
                            { { "patch", { { "petName", "小满" } } }, { "effective", "now" }, { "requestId", "p-2" },
                                { "expectedRevision", snapshot["revision"] } })
                        .is_object());
    }

    auto backup = native_backup::read_backup(exported);
    ASSERT_TRUE(backup) << backup.error();
    const Instant exported_at = backup->exported_at;
    // The restore point is the content the import replaces, as an export at the import's time.
    auto import_at = parse_rfc3339(last_clock);
    ASSERT_TRUE(import_at) << import_at.error();
    const std::string replaced = stored_document(data, *import_at);
    ASSERT_NE(replaced, exported);
    const std::size_t points_before = restore_points(data).size();

    // The import is the new run's last command: the folder is read as the import left it.
    nlohmann::json imported;
    {
        Host host(data, last_clock);
        ASSERT_TRUE(host.ok("unlock_privacy", { { "password", "1234" } }).is_object());
        host.answer_dialog(file);
        const nlohmann::json reply = nlohmann::json::parse(host.call("import_backup_file"), nullptr, false);
        ASSERT_TRUE(reply.is_object() && reply.contains("ok")) << reply.dump();
        EXPECT_EQ(host.events(),
            (std::vector<std::string> { "privacy_changed", "state_changed", "daily_tasks_changed",
                "manual_reminders_changed", "reminder_delivery_changed", "privacy_changed" }));
        // Locked by the import: the reply's amounts are masked.
        EXPECT_EQ(reply["ok"]["privacy"]["unlocked"], false);
        imported = reply["ok"]["data"];
        EXPECT_EQ(imported["settings"]["petName"], "小禾");
    }

    // Every table holds the exported content again, settled forward to the import's time, as the
    // import settles what it restores: the clock fields, the work time and health days since the
    // export, and the import day's plan and tasks are all that may differ, and only by what came after.
    const nlohmann::json stored = nlohmann::json::parse(stored_document(data, exported_at), nullptr, false);
    const nlohmann::json before = nlohmann::json::parse(exported);
    ASSERT_TRUE(stored.is_object());
    for (const char* key : { "settledThrough", "lastClock" }) {
        auto at = parse_rfc3339(stored["state"][key].get<std::string>());
        EXPECT_TRUE(at && *at == *import_at) << key << " " << stored["state"][key];
    }
    const std::string export_day = before["exportedAt"].get<std::string>().substr(0, 10);
    for (const auto& [date, seconds] : before["state"]["growthSeconds"].items()) {
        if (date == export_day)
            EXPECT_GE(stored["state"]["growthSeconds"][date], seconds) << date;
        else
            EXPECT_EQ(stored["state"]["growthSeconds"][date], seconds) << date;
    }
    for (const auto& [date, day] : before["state"]["healthDays"].items())
        EXPECT_EQ(stored["state"]["healthDays"][date], day) << date;
    nlohmann::json expected = before;
    for (const char* key : { "settledThrough", "lastClock", "growthSeconds", "healthDays" })
        expected["state"][key] = stored["state"][key];
    // The import day's first look finds the export day over: the task actions of that day and before
    // are kept in their compact form from then on.
    for (nlohmann::json& request : expected["requests"]) {
        const nlohmann::json payload = nlohmann::json::parse(request["payload"].get<std::string>());
        if (payload[0] != "task_complete" && payload[0] != "task_snooze" && payload[0] != "task_skip")
            continue;
        auto whole = task_statistics::read_task_action_result(request["result"].get<std::string>());
        ASSERT_TRUE(whole) << whole.error();
        if (whole->compact || whole->tasks.date >= last_clock.substr(0, 10))
            continue;
        request["result"] = task_statistics::write_compact_task_action_result_json(
            task_statistics::compact_task_action_result(*whole, payload[1].get<std::string>()));
    }
    for (const char* table : { "taskDayPlans", "taskOccurrences" }) {
        const nlohmann::json& rows = stored[table];
        ASSERT_GE(rows.size(), before[table].size()) << table;
        for (std::size_t i = before[table].size(); i < rows.size(); ++i) {
            // New rows of the import day, not the ones the replaced content had completed.
            EXPECT_EQ(rows[i]["localDate"], last_clock.substr(0, 10)) << table << " " << rows[i].dump();
            EXPECT_NE(rows[i].value("status", ""), "completed") << table << " " << rows[i].dump();
            expected[table].push_back(rows[i]);
        }
    }
    EXPECT_TRUE(stored == expected) << nlohmann::json::diff(expected, stored).dump();
    const std::vector<std::string> points = restore_points(data);
    ASSERT_EQ(points.size(), points_before + 1);
    EXPECT_TRUE(points.back() == replaced) << differences(points.back(), replaced);

    // The next start reads the imported state, and the protection is still locked.
    Host again(data, last_clock);
    const nlohmann::json snapshot = again.ok("get_snapshot");
    EXPECT_EQ(snapshot, imported);
    const nlohmann::json& owned = snapshot["ownedItemIds"];
    EXPECT_NE(std::find(owned.begin(), owned.end(), bought_item["id"]), owned.end());
    const nlohmann::json reminders = again.ok("list_manual_reminders");
    ASSERT_TRUE(reminders.is_array());
    ASSERT_EQ(reminders.size(), 1u) << reminders.dump();
    EXPECT_EQ(reminders[0]["title"], "喝水");
    EXPECT_EQ(again.call("import_backup_file"), R"({"err":"privacy_locked: 请先解锁金额保护。"})");
}

} // namespace
} // namespace app::lib
