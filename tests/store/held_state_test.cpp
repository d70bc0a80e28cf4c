#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "operation_frame_fixture.hpp"
#include "store/held_state.hpp"
#include "store/settings_change.hpp"
#include "store/snapshot_builder.hpp"
#include "store/state_json.hpp"
#include "store_test_steps.hpp"

namespace app::store {
namespace {

using namespace testing;

constexpr char kClockWarning[]
    = "系统时间早于上次有效时间，新增奖励暂时暂停；不会扣回或重复发放。设置从上次有效时间生效。";

// A second store beside the fixture's, whose every read saves what it settled.
class SavingStore {
public:
    explicit SavingStore(const State& state)
    {
        auto opened = testing::open_test_store(m_dir.file("tolv-assistant.sqlite3"));
        EXPECT_TRUE(opened) << opened.error();
        m_db.emplace(std::move(*opened));
        m_db->extension<HeldState>().set_progress_save_interval(0);
        EXPECT_TRUE(save_state(*m_db, state));
    }
    sql::Connection& db() { return *m_db; }

private:
    app::testing::TempDir m_dir;
    std::optional<sql::Connection> m_db;
};

class HeldStateTest : public StoreFixture {
protected:
    HeldStateTest()
        : StoreFixture(open_test_store)
    {
    }
};

// With salary coins, a read in the lunch break settles a span that pays nothing and writes no row, so
// it saves nothing; the next paying span must still start where that read ended, as it does when
// every read saves.
TEST_F(HeldStateTest, ASpanThatPaidNothingStillEndsWhereTheReadSettled)
{
    State state = adopted_state(at("2026-03-02T09:00:00+08:00"), 1);
    state.settings.break_start = "12:00";
    state.settings.break_end = "13:00";
    state.rules.edit(0).settings = state.settings;
    store(state);
    SavingStore saving(state);

    for (const char* now : { "2026-03-02T10:00:00+08:00", "2026-03-02T12:02:00+08:00", "2026-03-02T12:03:00+08:00",
             "2026-03-02T12:05:00+08:00", "2026-03-02T13:30:00+08:00" }) {
        SCOPED_TRACE(now);
        auto held = refresh_snapshot(db(), at(now));
        auto saved = refresh_snapshot(saving.db(), at(now));
        ASSERT_TRUE(held && saved);
        EXPECT_EQ(*held, *saved);
    }
    EXPECT_EQ(ledger(),
        query_lines(saving.db(), "SELECT id||' '||kind||' '||amount||' '||source_key FROM wallet_entries ORDER BY id"));
}

// A write that fails rolls back, and what the reads before it settled stays with the process: a clock
// set back by seconds is still noticed after it.
TEST_F(HeldStateTest, AFailedWriteKeepsWhatTheReadsBeforeItSettled)
{
    store(adopted_state(at("2026-03-02T09:00:00+08:00")));
    ASSERT_TRUE(refresh_snapshot(db(), at("2026-03-02T10:00:00+08:00")));
    ASSERT_TRUE(refresh_snapshot(db(), at("2026-03-02T10:00:30+08:00")));
    const std::string row = stored_state();

    domain::PublicSettingsPatch patch;
    patch.reduce_motion = true;
    auto stale = apply_public_settings(db(), patch, "now", "edit-1", 99, at("2026-03-02T10:00:31+08:00"));
    ASSERT_FALSE(stale);

    auto behind = refresh_snapshot(db(), at("2026-03-02T10:00:20+08:00"));
    ASSERT_TRUE(behind) << behind.error();
    EXPECT_EQ(behind->clock_warning, kClockWarning);
    EXPECT_EQ(stored_state(), row); // the reads still saved nothing
}

// The pages `work` wrote to the write-ahead log of the database at `path`, starting from an empty log.
template<typename Work> std::int64_t pages_written(sql::Connection& connection, const std::string& path, Work work)
{
    execute(connection, "PRAGMA wal_checkpoint(TRUNCATE)");
    work();
    constexpr std::int64_t kHeader = 32;
    constexpr std::int64_t kFrame = 24 + 4096;
    return (static_cast<std::int64_t>(std::filesystem::file_size(path + "-wal")) - kHeader) / kFrame;
}

// Row 1 keeps its length while the document grows within its room, and the rules keep their place
// while the head before them changes within its own, so SQLite writes in place only the pages whose
// bytes changed: a rule added to a long history of settings changes, with or without a change of the
// settings' length, writes the head's page and the pages from the new rule on, not the whole document
// again. The row still reads as the state.
TEST_F(HeldStateTest, ASaveRewritesThePagesFromTheFirstChangeOnOnly)
{
    State state = adopted_state(at("2026-03-02T09:00:00+08:00"));
    for (int i = 1; i < 300; ++i)
        state.rules.push_back(*new_rule(state.settings, at("2026-03-02T09:00:00+08:00").plus_seconds(i)));
    store(state);
    const std::size_t row = stored_state().size();
    const auto document_pages = static_cast<std::int64_t>(write_state_json(state).size() / 4096);
    ASSERT_GT(document_pages, 250);

    struct Change {
        const char* name;
        std::function<void(State&)> apply;
    };
    const Change changes[] = {
        { "a rule appended", [](State&) {} },
        { "a longer pet name and a rule appended", [](State& s) { s.settings.pet_name = "一二三四五六七八九十"; } },
        { "a shorter pet name and a rule appended", [](State& s) { s.settings.pet_name = "禾"; } },
        // The rules are found by the document's structure, not by a text that looks like their member.
        { "a pet name that spells the rules' member", [](State& s) { s.settings.pet_name = R"(x","rules":[)"; } },
    };
    int minute = 0;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        const std::int64_t written = pages_written(db(), path(), [&] {
            change.apply(state);
            state.rules.push_back(
                *new_rule(state.settings, at("2026-03-02T10:00:00+08:00").plus_seconds(60 * ++minute)));
            state.revision += 1;
            store(state);
        });
        EXPECT_EQ(stored_state().size(), row);
        EXPECT_LT(written, document_pages / 10);
        auto reread = read_state(stored_document(db()));
        ASSERT_TRUE(reread) << reread.error();
        EXPECT_EQ(*reread, state);
    }
}

// Copies of a state share their rules until one is changed; the changed rule is written anew.
TEST(RuleListTest, ACopyKeepsItsRulesWhenTheOtherIsChanged)
{
    State first = adopted_state(at("2026-03-02T09:00:00+08:00"));
    const std::string written = write_state_json(first); // each rule keeps its text from here on
    State second = first;
    second.rules.edit(0).settings.pet_name = "小满";
    second.rules.push_back(second.rules[0]);

    EXPECT_EQ(first.rules.size(), 1U);
    EXPECT_EQ(first.rules[0].settings.pet_name, first.settings.pet_name);
    EXPECT_EQ(write_state_json(first), written);
    auto reread = read_state(write_state_json(second));
    ASSERT_TRUE(reread) << reread.error();
    EXPECT_EQ(*reread, second);
    EXPECT_EQ(reread->rules[1].settings.pet_name, "小满");
    EXPECT_FALSE(first == second);
}

} // namespace
} // namespace app::store
