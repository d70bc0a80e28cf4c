#include <csignal>
#include <filesystem>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "store/open_store.hpp"
#include "store/state_store.hpp"
#include "store_test_steps.hpp"
#include "store_test_support.hpp"
#include "support/temp_dir.hpp"

namespace app::store {
namespace {

using testing::query_text;

// Runs in the child only: opens the store, writes a new state and enough ledger rows to spill pages into
// the WAL, then reports on `ready` and waits to be killed before it can commit.
[[noreturn]] void write_until_killed(const std::string& path, int ready)
{
    auto opened = testing::open_test_store(path);
    if (!opened)
        _exit(2);
    sql::Connection& db = *opened;
    // A tiny page cache makes SQLite spill uncommitted pages into the WAL long before the commit.
    if (!db.execute_batch("PRAGMA cache_size=10"))
        _exit(8);
    auto transaction = sql::Transaction::begin_immediate(db);
    if (!transaction)
        _exit(3);
    State state = default_state();
    state.revision = 99;
    if (!save_state(db, state))
        _exit(4);
    auto insert = db.prepare("INSERT INTO wallet_entries(source_key,kind,amount,description,created_at) "
                             "VALUES(?1,'earn',1,'工资','2026-03-02T01:00:00+00:00')");
    if (!insert)
        _exit(5);
    for (int i = 0; i < 10000; ++i) {
        insert->reset();
        if (!insert->bind(1, std::to_string(i)).run())
            _exit(6);
    }
    char byte = 1;
    if (::write(ready, &byte, 1) != 1)
        _exit(7);
    for (;;)
        ::pause();
}

TEST(CrashSafety, WriteKilledBeforeCommitLeavesTheOldStateAndASoundFile)
{
    app::testing::TempDir dir;
    const std::string path = dir.file("tolv-assistant.sqlite3");
    std::string state_before;
    {
        auto opened = testing::open_test_store(path);
        ASSERT_TRUE(opened) << opened.error();
        state_before = query_text(*opened, "SELECT json FROM app_state");
    }

    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipe_fds[0]);
        write_until_killed(path, pipe_fds[1]);
    }
    ::close(pipe_fds[1]);
    char byte = 0;
    ASSERT_EQ(::read(pipe_fds[0], &byte, 1), 1) << "the child failed before reaching the middle of its write";
    ::close(pipe_fds[0]);
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    // The uncommitted pages really reached the WAL file, so recovery had something to throw away.
    EXPECT_GT(std::filesystem::file_size(path + "-wal"), 100'000u);

    auto reopened = testing::open_test_store(path);
    ASSERT_TRUE(reopened) << reopened.error();
    EXPECT_EQ(query_text(*reopened, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(query_text(*reopened, "SELECT json FROM app_state"), state_before);
    EXPECT_EQ(query_text(*reopened, "SELECT COUNT(*) FROM wallet_entries"), "0");
}

} // namespace
} // namespace app::store
