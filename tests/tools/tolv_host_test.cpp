/*
 * Runs the built tolv-host binary through a shell and checks what it writes for line-by-line JSON
 * input. run_host feeds a whole input file on standard input and splits standard output into
 * lines, setting aside the three first-start events when they lead the output. run_host_errors
 * captures standard error instead and sends standard output to a file. The tests cover replies and
 * events per command, a failed setup, adoption under a moved clock, a second host on a busy folder
 * and an overlong request line.
 */
#include <algorithm>
#include <array>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "lib/app/data_dir.hpp"
#include "lib/app/run.hpp"
#include "lib/lib_test_support.hpp"
#include "support/running_host.hpp"
#include "tools/host_server.hpp"

namespace app::lib {
namespace {

// One finished host run: startup holds the first-start events only when all three came first and
// in order, otherwise it stays empty and lines keeps everything; status is the exit code, or -1
// when the child could not be started or did not exit normally.
struct HostRun {
    std::vector<std::string> startup; // The events of start-up, before any command.
    // Every complete output line after the start-up events, with its newline removed.
    std::vector<std::string> lines;
    int status = -1;
};

// What a first start sends before any command: the pet shown, and the main window opened on
// "settings" since no pet is adopted yet.
const std::vector<std::string> kFirstStartEvents {
    R"({"event":"pet_visibility_changed","window":"*","payload":true})",
    R"({"event":"navigate","window":"*","payload":"settings"})",
    R"({"event":"state_changed","window":"*","payload":null})",
};

// Feeds `input` to tolv-host on standard input and collects its output lines and exit status.
HostRun run_host(
    const std::filesystem::path& data, const std::string& input, const std::string& clock = "2026-03-02T01:00:00Z")
{
    // The input goes to a file beside the data folder, so the folder's parent must already exist;
    // the shell later redirects that file to the host's standard input.
    const std::filesystem::path input_file = data.parent_path() / "input.jsonl";
    {
        std::FILE* file = std::fopen(input_file.c_str(), "w");
        std::fputs(input.c_str(), file);
        std::fclose(file);
    }
    // Paths are single-quoted for the shell, the clock defaults to 01:00Z, and standard error is
    // dropped so only standard output reaches the pipe.
    const std::string command = std::string("'") + TOLV_HOST_PATH + "' --data '" + data.string() + "' --clock " + clock
        + " < '" + input_file.string() + "' 2>/dev/null";
    HostRun run;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    std::string current;
    std::array<char, 4096> buffer {};
    // fgets stops at a newline or after 4095 bytes, so a long line arrives in pieces that are
    // joined in current until one ends with a newline; a last line without a trailing newline is
    // never added.
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr) {
        current += buffer.data();
        if (!current.empty() && current.back() == '\n') {
            current.pop_back();
            run.lines.push_back(current);
            current.clear();
        }
    }
    // pclose waits for the host to end and gives its wait status, which is turned into an exit
    // code only for a normal exit.
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The start-up events are split off only on an exact match of the first three lines, so a run
    // whose output begins any other way keeps all its lines in lines.
    if (run.lines.size() >= kFirstStartEvents.size()
        && std::equal(kFirstStartEvents.begin(), kFirstStartEvents.end(), run.lines.begin())) {
        run.startup.assign(
            run.lines.begin(), run.lines.begin() + static_cast<std::ptrdiff_t>(kFirstStartEvents.size()));
        run.lines.erase(run.lines.begin(), run.lines.begin() + static_cast<std::ptrdiff_t>(kFirstStartEvents.size()));
    }
    return run;
}

// Six input lines give five output lines: the privacy_changed event comes before the ok reply, an
// unknown command and a wrongly typed argument each get an err line, the blank line gets none,
// quit_app answers null and ends the host, and the request after it is never answered.
TEST(TolvHost, AnswersCommandsLineByLineWithEveryEventBeforeItsReply)
{
    testing::TempDir dir;
    const HostRun run = run_host(dir.path() / "data",
        "{\"cmd\":\"get_privacy_status\",\"args\":{}}\n"
        "{\"cmd\":\"quit\"}\n"
        "\n"
        "{\"cmd\":\"pin_hover\",\"args\":{\"pinned\":1},\"window\":\"pet\"}\n"
        "{\"cmd\":\"quit_app\"}\n"
        "{\"cmd\":\"get_privacy_status\"}\n");
    const std::string status = R"({"configured":false,"unlocked":false,"remainingSeconds":0,"epoch":0,)"
                               R"("retryAfterSeconds":0})";
    EXPECT_EQ(run.startup, kFirstStartEvents);
    EXPECT_EQ(run.lines,
        (std::vector<std::string> {
            R"({"event":"privacy_changed","window":"*","payload":)" + status + "}",
            R"({"ok":)" + status + "}",
            R"({"err":"Command quit not found"})",
            R"({"err":"invalid args `pinned` for command `pin_hover`: invalid type: integer `1`, expected a boolean"})",
            R"({"ok":null})",
        }));
    EXPECT_EQ(run.status, 0);
    // The host also leaves its database file in the data folder it was given.
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "data" / "tolv-assistant.sqlite3"));
}

TEST(TolvHost, ASetupFailureEndsItWithAFailureStatusAndNoOutput)
{
    testing::TempDir dir;
    // An ordinary file takes the place of the data folder, so the host cannot set that folder up
    // and must exit with 1 before writing a single line.
    std::FILE* file = std::fopen((dir.path() / "occupied").c_str(), "w");
    std::fclose(file);
    const HostRun run = run_host(dir.path() / "occupied", "{\"cmd\":\"get_privacy_status\"}\n");
    EXPECT_EQ(run.lines, std::vector<std::string>());
    EXPECT_EQ(run.status, 1);
}

// The first minutes of a user's life with the program, as a page would drive it: no adoption before
// the view password, then the adoption announced in order, then the day going on.
TEST(TolvHost, SetsUpThePasswordAdoptsAndShowsTheWorkingDay)
{
    testing::TempDir dir;
    // The same adoption request is sent twice: first before any password exists, then again after
    // setup_privacy.
    const std::string adopt = R"({"cmd":"adopt_pet","args":{"settings":{"petName":"小禾","salaryMinor":"1200000",)"
                              R"("salaryBasis":"gross","workStart":"09:00","breakStart":"12:00","breakEnd":"13:30",)"
                              R"("workEnd":"18:00","weekdays":[1,2,3,4,5],"timezone":"Asia/Shanghai",)"
                              R"("confirmedMonths":[],"overrides":[],"privacyMode":false,"alwaysOnTop":true,)"
                              R"("reduceMotion":false},"requestId":"adopt-1"}})";
    // The host starts at 00:00Z, which is 08:00 in Shanghai; the clock line moves it to 02:30Z,
    // 10:30 local, inside the 09:00–12:00 morning of work.
    const HostRun run = run_host(dir.path() / "data",
        adopt + "\n" + R"({"cmd":"setup_privacy","args":{"password":"abcd1234","confirmation":"abcd1234"}})" + "\n"
            + adopt + "\n" + R"({"clock":"2026-03-02T02:30:00Z"})" + "\n" + R"({"cmd":"get_snapshot"})" + "\n",
        "2026-03-02T00:00:00Z");
    // One refusal, two lines for the password setup (event then reply), four for the adoption
    // (state, tasks and privacy events, then the reply), one for the clock line and one for the
    // snapshot.
    ASSERT_EQ(run.lines.size(), 9U);
    EXPECT_EQ(run.lines[0], R"({"err":"privacy_locked: 请先解锁金额保护。"})");
    EXPECT_TRUE(run.lines[1].starts_with(R"({"event":"privacy_changed","window":"*","payload":{"configured":true,)"));
    EXPECT_TRUE(run.lines[2].starts_with(R"({"ok":{"privacy":{"configured":true,"unlocked":true,)")) << run.lines[2];
    EXPECT_NE(run.lines[2].find(R"("recoveryCode":")"), std::string::npos);
    EXPECT_EQ(run.lines[3], R"({"event":"state_changed","window":"*","payload":1})");
    EXPECT_EQ(run.lines[4], R"({"event":"daily_tasks_changed","window":"*","payload":null})");
    EXPECT_TRUE(run.lines[5].starts_with(R"({"event":"privacy_changed","window":"*","payload":{"configured":true,)"));
    EXPECT_TRUE(run.lines[6].starts_with(R"({"ok":{"data":{"achievements":)"));
    EXPECT_NE(run.lines[6].find(R"("adopted":true)"), std::string::npos);
    // Two and a half hours later the unlock has long expired: the day goes on, its amounts hidden.
    EXPECT_TRUE(run.lines[7].find(R"("unlocked":false)") != std::string::npos) << run.lines[7];
    // With amounts hidden, the day's earnings come as null while the state still reads working.
    EXPECT_NE(run.lines[8].find(R"("earnedTodayMinor":null)"), std::string::npos);
    EXPECT_NE(run.lines[8].find(R"("state":"working")"), std::string::npos);
    EXPECT_EQ(run.status, 0);
}

// Runs a host to its end over `input` and returns what it wrote to standard error and its status;
// its standard output goes to the file "output.jsonl" beside the data folder.
std::pair<std::string, int> run_host_errors(const std::filesystem::path& data, const std::string& input)
{
    const std::filesystem::path input_file = data.parent_path() / "errors-input.jsonl";
    std::ofstream(input_file, std::ios::binary) << input;
    // Redirections apply left to right: 2>&1 first points standard error at the pipe, then >file
    // moves only standard output to output.jsonl, so the pipe carries standard error alone; each
    // call overwrites output.jsonl.
    const std::string command = std::string("'") + TOLV_HOST_PATH + "' --data '" + data.string()
        + "' --clock 2026-03-02T01:00:00Z < '" + input_file.string() + "' 2>&1 >'"
        + (data.parent_path() / "output.jsonl").string() + "'";
    std::string errors;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    std::array<char, 4096> buffer {};
    while (pipe != nullptr && std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr)
        errors += buffer.data();
    const int status = pipe == nullptr ? -1 : ::pclose(pipe);
    return { errors, WIFEXITED(status) ? WEXITSTATUS(status) : -1 };
}

TEST(TolvHost, ASecondHostOnTheSameFolderIsRefusedWhileTheFirstKeepsWorking)
{
    testing::TempDir dir;
    const std::filesystem::path data = dir.path() / "data";
    // The first host keeps running across the whole test, until finish ends it.
    app::testing::RunningHost first(TOLV_HOST_PATH, data, "2026-03-02T01:00:00Z");
    // Its start-up events are out once setup has run, so it holds the folder from here on.
    for (const std::string& event : kFirstStartEvents)
        ASSERT_EQ(first.read_line(), event);

    const auto [errors, status] = run_host_errors(data, "{\"cmd\":\"get_privacy_status\"}\n");
    EXPECT_EQ(status, 1);
    // The refusal is the setup-failure prefix followed by the folder-in-use text for this same
    // path, on one line.
    EXPECT_EQ(errors, std::string(kSetupFailedPrefix) + data_dir_in_use_text(data) + "\n");
    // Nor does it get in once the lock file is deleted under the running host.
    ASSERT_TRUE(std::filesystem::remove(data / kFolderLockFile));
    // The refusal does not depend on finding the lock file by its name in the folder.
    const auto [unlinked_errors, unlinked_status] = run_host_errors(data, "{\"cmd\":\"get_privacy_status\"}\n");
    EXPECT_EQ(unlinked_status, 1);
    EXPECT_EQ(unlinked_errors, std::string(kSetupFailedPrefix) + data_dir_in_use_text(data) + "\n");

    // The first host still answers after both refusals, and finish then returns its exit status 0.
    first.send(R"({"cmd":"setup_privacy","args":{"password":"abcd1234","confirmation":"abcd1234"}})");
    EXPECT_TRUE(first.read_line().starts_with(R"({"event":"privacy_changed")"));
    EXPECT_TRUE(first.read_line().starts_with(R"({"ok":{"privacy":{"configured":true,)"));
    EXPECT_EQ(first.finish(), 0);

    // Once the first has ended, the folder is free again.
    const auto [later_errors, later_status] = run_host_errors(data, "{\"cmd\":\"get_privacy_status\"}\n");
    // A free folder gives no standard error output and exit status 0.
    EXPECT_EQ(later_errors, "");
    EXPECT_EQ(later_status, 0);
}

TEST(TolvHost, AnOverlongLineIsSkippedUnreadAndTheNextOneAnswered)
{
    testing::TempDir dir;
    // The pinned value alone is kMaxRequestBytes bytes, so with the JSON around it the line is
    // sure to exceed the limit.
    const std::string huge
        = R"({"cmd":"pin_hover","args":{"pinned":")" + std::string(tools::kMaxRequestBytes, 'x') + "\"}}\n";
    const auto [errors, status] = run_host_errors(dir.path() / "data", huge + "{\"cmd\":\"get_privacy_status\"}\n");
    // The skip is reported on standard error with the 1-based line number and the limit in bytes.
    EXPECT_EQ(
        errors, "tolv-host: line 1: longer than " + std::to_string(tools::kMaxRequestBytes) + " bytes, skipped\n");
    EXPECT_EQ(status, 0);
    std::ifstream output(dir.path() / "output.jsonl");
    std::vector<std::string> lines;
    for (std::string line; std::getline(output, line);)
        lines.push_back(line);
    // Three start-up events plus the event and reply of get_privacy_status; the skipped line adds
    // nothing to standard output.
    ASSERT_EQ(lines.size(), kFirstStartEvents.size() + 2);
    EXPECT_TRUE(lines.back().starts_with(R"({"ok":{"configured":false,)")) << lines.back();
}

} // namespace
} // namespace app::lib
