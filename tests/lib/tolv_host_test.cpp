/*
 * Runs the host executable as a child process through the shell, feeds it a file of JSON command
 * lines on standard input and checks the JSON lines it prints and its exit status. run_host writes
 * the input next to the data folder, fixes the clock with --clock, discards standard error and
 * splits standard output into lines. One test covers a command session; the other gives a data
 * path that is a regular file.
 */
#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <gtest/gtest.h>

#include "lib_test_support.hpp"

namespace app::lib {
namespace {

struct HostRun {
    std::vector<std::string> lines;
    // Stays -1 when popen fails or when the child does not exit normally.
    int status = -1;
};

// Feeds `input` to tolv-host on standard input and collects its output lines and exit status.
HostRun run_host(const std::filesystem::path& data, const std::string& input)
{
    // The input file sits beside the data folder, not inside it, so the host never sees it among
    // its data.
    const std::filesystem::path input_file = data.parent_path() / "input.jsonl";
    {
        std::FILE* file = std::fopen(input_file.c_str(), "w");
        std::fputs(input.c_str(), file);
        std::fclose(file);
    }
    // Paths are wrapped in single quotes so the shell keeps spaces in temporary paths; standard
    // error goes to /dev/null, so only standard output is counted.
    const std::string command = std::string("'") + TOLV_HOST_PATH + "' --data '" + data.string() + "' --clock "
        + "2026-03-02T01:00:00Z < '" + input_file.string() + "' 2>/dev/null";
    HostRun run;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    std::string current;
    std::array<char, 4096> buffer {};
    // fgets yields at most 4095 characters at a time, so a longer line arrives in pieces that
    // collect in current until its newline; only text ending in a newline becomes a line.
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr) {
        current += buffer.data();
        if (!current.empty() && current.back() == '\n') {
            current.pop_back();
            run.lines.push_back(current);
            current.clear();
        }
    }
    const int status = ::pclose(pipe);
    // A child killed by a signal is reported as -1, like a failed start.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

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
    // Each event is printed before the reply to its command; an unknown command and a wrongly
    // typed argument each get an err line, a blank input line gets nothing, and after quit_app's
    // reply the host stops, so the last command gets no answer.
    EXPECT_EQ(run.lines,
        (std::vector<std::string> {
            R"({"event":"privacy_changed","window":"*","payload":)" + status + "}",
            R"({"ok":)" + status + "}",
            R"({"err":"Command quit not found"})",
            R"({"err":"invalid args `pinned` for command `pin_hover`: invalid type: integer `1`, expected a boolean"})",
            R"({"ok":null})",
        }));
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "data" / "tolv-assistant.sqlite3"));
}

TEST(TolvHost, ASetupFailureEndsItWithAFailureStatusAndNoOutput)
{
    testing::TempDir dir;
    // A regular file at the data path makes setup fail before any command is read.
    std::FILE* file = std::fopen((dir.path() / "occupied").c_str(), "w");
    std::fclose(file);
    const HostRun run = run_host(dir.path() / "occupied", "{\"cmd\":\"get_privacy_status\"}\n");
    EXPECT_EQ(run.lines, std::vector<std::string>());
    EXPECT_EQ(run.status, 1);
}

} // namespace
} // namespace app::lib
