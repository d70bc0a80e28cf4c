/*
 * Runs the tolv-host program on database fixtures from schema versions 1 to 7 and checks that each
 * one, upgraded at start-up, answers with the fixture's history. host_replies writes the commands
 * to a file, pipes that file into one host run and keeps the JSON reply lines. restore_points
 * reads the number of restore points and the schema's user_version from the database file. For
 * each version the test checks the snapshot, the day's tasks and the ledger. It then starts the
 * host again and expects the same replies and restore-point figures.
 */
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "store/schema_fixtures.hpp"
#include "support/temp_dir.hpp"

namespace app::lib {
namespace {

// The replies tolv-host writes for `input` on a data folder, events left out.
std::vector<nlohmann::json> host_replies(const std::filesystem::path& data, const std::string& input)
{
    // The input file goes in the data folder's parent, and the shell redirects it into the host's
    // stdin.
    const std::filesystem::path input_file = data.parent_path() / "input.jsonl";
    {
        std::FILE* file = std::fopen(input_file.c_str(), "w");
        std::fputs(input.c_str(), file);
        std::fclose(file);
    }
    // Paths are single-quoted for the shell and stderr is discarded, so the pipe carries only
    // stdout. The fixture's fixed clock keeps dates such as 2026-03-20 the same on every run.
    const std::string command = std::string("'") + TOLV_HOST_PATH + "' --data '" + data.string() + "' --clock "
        + store::testing::kFixtureNow + " < '" + input_file.string() + "' 2>/dev/null";
    std::vector<nlohmann::json> replies;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return replies;
    std::string line;
    std::array<char, 65536> buffer {};
    // fgets stops when the buffer fills, so a reply longer than 65535 bytes arrives in pieces. The
    // pieces are joined until the line ends in a newline, and only then parsed.
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr) {
        line += buffer.data();
        if (line.back() != '\n')
            continue;
        nlohmann::json value = nlohmann::json::parse(line);
        // Lines that carry an "event" key are notifications rather than replies, and are dropped.
        if (!value.contains("event"))
            replies.push_back(std::move(value));
        line.clear();
    }
    // pclose returns the host's wait status, and zero means a normal exit with status 0.
    EXPECT_EQ(::pclose(pipe), 0);
    return replies;
}

std::string restore_points(const std::filesystem::path& file)
{
    sql::Connection db = store::testing::open_plain(file.string());
    // Yields "<count> <user_version>", for example "1 8" for one restore point on schema version
    // 8.
    return store::testing::query_text(db,
        "SELECT COUNT(*)||' '||(SELECT user_version FROM pragma_user_version) "
        "FROM restore_backups");
}

// An older database answers the pages with its history after the upgrade at start-up, and the next
// start finds nothing more to do.
TEST(MigratedHost, OlderDatabasesAnswerWithTheirHistory)
{
    const std::string input = "{\"cmd\":\"get_snapshot\",\"args\":{}}\n"
                              "{\"cmd\":\"list_daily_tasks\",\"args\":{}}\n"
                              "{\"cmd\":\"list_wallet_entries\",\"args\":{\"limit\":1000}}\n";
    for (int version = 1; version <= 7; ++version) {
        SCOPED_TRACE(version);
        testing::TempDir dir;
        const std::filesystem::path data = dir.path() / "data";
        std::filesystem::create_directories(data);
        store::testing::make_schema_fixture(data / "tolv-assistant.sqlite3", version);

        const std::vector<nlohmann::json> replies = host_replies(data, input);
        ASSERT_EQ(replies.size(), 3u);
        for (const nlohmann::json& reply : replies)
            ASSERT_TRUE(reply.contains("ok")) << reply.dump();

        const nlohmann::json& snapshot = replies[0]["ok"]["data"];
        EXPECT_EQ(snapshot["adopted"], true);
        EXPECT_EQ(snapshot["settings"]["petName"], "团子");
        EXPECT_EQ(snapshot["equipment"]["head"], "head.beret");
        EXPECT_EQ(snapshot["wallet"]["spentMinor"], "12000");
        // Fixtures from version 3 on hold more history: a balance of 17700 rather than 15000, and
        // 82 ledger entries rather than 55.
        EXPECT_EQ(snapshot["wallet"]["balanceMinor"], version < 3 ? "15000" : "17700");

        const nlohmann::json& tasks = replies[1]["ok"]["data"];
        EXPECT_EQ(tasks["date"], "2026-03-20");
        EXPECT_FALSE(tasks["tasks"].empty());
        if (version >= 3) {
            ASSERT_EQ(tasks["tasks"].size(), 3u);
            // The day's own tasks, carried over: the reminded water task has run out.
            EXPECT_EQ(tasks["tasks"][0]["id"], "water-0320");
            EXPECT_EQ(tasks["tasks"][0]["status"], "expired");
            EXPECT_EQ(tasks["tasks"][1]["id"], "lunch-0320");
            EXPECT_EQ(tasks["tasks"][1]["status"], "pending");
        }

        const nlohmann::json& entries = replies[2]["ok"]["data"];
        EXPECT_EQ(entries.size(), version < 3 ? 55u : 82u);
        EXPECT_EQ(entries.back()["description"], "2026-01 排班收入 · 01-05 09:00 至 01-05 18:00");
        // The start-up upgrade leaves exactly one restore point and schema version 8.
        EXPECT_EQ(restore_points(data / "tolv-assistant.sqlite3"), "1 8");

        // A second start on the upgraded folder must reply identically and add no restore point.
        EXPECT_EQ(host_replies(data, input), replies);
        EXPECT_EQ(restore_points(data / "tolv-assistant.sqlite3"), "1 8");
    }
}

} // namespace
} // namespace app::lib
