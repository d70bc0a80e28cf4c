#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "lib_test_support.hpp"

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

    // Calls a command and returns its reply line, {"ok":…} or {"err":"…"}; the events before it are
    // skipped.
    std::string call(const std::string& cmd, const nlohmann::json& args = nlohmann::json::object())
    {
        write(nlohmann::json { { "cmd", cmd }, { "args", args } }.dump());
        std::string line;
        while (read_line(line)) {
            if (line.starts_with(R"({"ok":)") || line.starts_with(R"({"err":)"))
                return line;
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

// A user's first working week, through tolv-host and real databases: set up the view password,
// adopt on Monday morning, look after yourself at every due time from Monday to Friday, then spend
// the coins on something to wear and try on another character.
TEST(ScriptedWeek, AWeekOfCareEarnsAStreakAndCoinsThatDressThePet)
{
    testing::TempDir dir;
    const std::filesystem::path data = dir.path() / "data";
    Host host(data, "2026-03-02T00:00:00Z"); // Monday 08:00 in Shanghai
    ASSERT_TRUE(host.ok("setup_privacy", { { "password", "1234" }, { "confirmation", "1234" } }).is_object());
    const nlohmann::json adopted = host.ok("adopt_pet", { { "settings", kSettings }, { "requestId", "adopt-1" } });
    ASSERT_TRUE(adopted.is_object());
    EXPECT_EQ(adopted["adopted"], true);
    EXPECT_EQ(adopted["wallet"]["balanceMinor"], "0");

    int request = 0;
    for (int day = 0; day < 5; ++day) {
        const nlohmann::json last = live_day(host, "2026-03-0" + std::to_string(2 + day), day, request);
        ASSERT_TRUE(last.is_object());
        EXPECT_EQ(last["snapshot"]["achievements"]["currentStreak"], day + 1);
    }
    const nlohmann::json friday = host.ok("get_snapshot");
    EXPECT_EQ(friday["achievements"]["qualifiedDays"], 5);
    EXPECT_EQ(friday["achievements"]["currentStreak"], 5);
    EXPECT_EQ(friday["achievements"]["bestStreak"], 5);
    const long long balance = minor(friday["wallet"]["balanceMinor"]);
    EXPECT_EQ(minor(friday["wallet"]["taskEarnedMinor"]), balance);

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

} // namespace
} // namespace app::lib
