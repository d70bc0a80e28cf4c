#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "operation_frame_fixture.hpp"
#include "store/snapshot_builder.hpp"
#include "store/state_json.hpp"
#include "store_test_steps.hpp"

namespace app::store {
namespace {

using namespace testing;

// Rows changed on the store's connection so far (every row a statement inserted, updated or deleted).
std::int64_t rows_changed(sql::Connection& connection)
{
    auto changed = connection.query_int("SELECT total_changes()");
    EXPECT_TRUE(changed) << changed.error();
    return changed.value_or(-1);
}

// What another process sees of the file: its data version moves when a commit on another connection
// changed the database.
class Observer {
public:
    explicit Observer(const std::string& path)
        : m_connection(open_plain(path))
    {
    }
    std::int64_t data_version()
    {
        auto version = m_connection.query_int("PRAGMA data_version");
        EXPECT_TRUE(version) << version.error();
        return version.value_or(-1);
    }

private:
    sql::Connection m_connection;
};

class UnchangedStateWriteTest : public StoreFixture {
protected:
    UnchangedStateWriteTest()
        : StoreFixture(open_test_store)
    {
    }
};

TEST_F(UnchangedStateWriteTest, APollWithNothingToSettleWritesNothingAndOneAnIntervalLaterDoes)
{
    store(adopted_state(at("2026-03-02T09:00:00+08:00"), 1));
    Observer observer(path());
    const Instant now = at("2026-03-02T12:00:00.250+08:00");

    auto first = refresh_snapshot(db(), now);
    ASSERT_TRUE(first) << first.error();
    const std::string document = stored_state();
    const std::int64_t changed = rows_changed(db());
    const std::int64_t version = observer.data_version();

    auto again = refresh_snapshot(db(), now);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(rows_changed(db()), changed);
    EXPECT_EQ(observer.data_version(), version);
    EXPECT_EQ(stored_state(), document);
    EXPECT_EQ(again->wallet, first->wallet);
    EXPECT_EQ(again->growth, first->growth);
    EXPECT_FALSE(db().in_transaction());

    // A save interval later the settled time is written and committed.
    const Instant interval_later = at("2026-03-02T12:00:00+08:00").plus_seconds(kProgressSaveIntervalSeconds);
    auto later = refresh_snapshot(db(), interval_later);
    ASSERT_TRUE(later) << later.error();
    EXPECT_GT(rows_changed(db()), changed);
    EXPECT_NE(observer.data_version(), version);
    auto saved = read_state(stored_state());
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(saved->last_clock, interval_later);
    EXPECT_EQ(std::to_string(saved->balance), later->wallet.balance_minor);
}

// Reads at rest settle every few seconds. What only moves the clock fields and the day's growth is
// saved once the working clock is the save interval ahead of the stored one, or at once when asked;
// the reply is the same either way.
TEST_F(UnchangedStateWriteTest, ClockProgressAloneIsSavedOncePerIntervalOfWorkingTime)
{
    store(adopted_state(at("2026-03-02T09:00:00+08:00"))); // economy 2: settlement writes no ledger rows
    Observer observer(path());
    const auto read = [&](Instant now, ProgressSave progress) {
        auto snapshot = refresh_snapshot(db(), now, progress);
        EXPECT_TRUE(snapshot) << snapshot.error();
        EXPECT_FALSE(db().in_transaction());
        return snapshot.value_or(domain::Snapshot {});
    };
    const auto stored_clock = [&] {
        auto saved = read_state(stored_state());
        EXPECT_TRUE(saved) << saved.error();
        return saved ? saved->last_clock : std::nullopt;
    };

    read(at("2026-03-02T10:00:00.250+08:00"), ProgressSave::at_intervals); // an hour ahead: saved
    EXPECT_EQ(stored_clock(), at("2026-03-02T10:00:00+08:00"));
    const std::string saved = stored_state();
    const std::int64_t version = observer.data_version();

    // A pet at rest reads every three seconds; none of those reads within the interval commits.
    const Instant just_before = at("2026-03-02T10:00:00+08:00").plus_seconds(kProgressSaveIntervalSeconds - 1);
    domain::Snapshot shown;
    for (Instant now = at("2026-03-02T10:00:03+08:00"); now < just_before; now = now.plus_seconds(3))
        shown = read(now, ProgressSave::at_intervals);
    shown = read(just_before, ProgressSave::at_intervals);
    EXPECT_EQ(stored_state(), saved);
    EXPECT_EQ(observer.data_version(), version);

    // Saving it now gives the same reply and stores the clock the read had reached.
    EXPECT_EQ(read(just_before, ProgressSave::now).growth, shown.growth);
    EXPECT_EQ(stored_clock(), just_before);

    // The interval counts from the stored clock.
    read(just_before.plus_seconds(kProgressSaveIntervalSeconds - 10), ProgressSave::at_intervals);
    EXPECT_EQ(stored_clock(), just_before);
    read(just_before.plus_seconds(kProgressSaveIntervalSeconds), ProgressSave::at_intervals);
    EXPECT_EQ(stored_clock(), just_before.plus_seconds(kProgressSaveIntervalSeconds));
}

// Within the interval, a read that changed anything besides settlement progress is saved at once, with
// the rows it wrote beside the document.
TEST_F(UnchangedStateWriteTest, AReadThatChangedMoreThanTheClockIsSavedAtOnce)
{
    struct Case {
        const char* name;
        std::uint32_t economy;
        bool pending_due;
    };
    for (const Case& c :
        { Case { "salary coins make ledger rows", 1, false }, Case { "a settings change became due", 2, true } }) {
        SCOPED_TRACE(c.name);
        State state = adopted_state(at("2026-03-02T09:00:00+08:00"), c.economy);
        state.settled_through = state.last_clock = at("2026-03-02T10:00:00+08:00");
        if (c.pending_due)
            state.pending = Pending { state.settings, at("2026-03-02T10:00:10+08:00"), state.settings.timezone };
        store(state);
        execute(db(), "DELETE FROM wallet_entries");

        auto snapshot = refresh_snapshot(db(), at("2026-03-02T10:00:20+08:00"));
        ASSERT_TRUE(snapshot) << snapshot.error();
        auto saved = read_state(stored_state());
        ASSERT_TRUE(saved) << saved.error();
        EXPECT_EQ(saved->last_clock, at("2026-03-02T10:00:20+08:00"));
        EXPECT_EQ(saved->pending.has_value(), false);
        EXPECT_EQ(saved->revision, snapshot->revision);
        EXPECT_EQ(ledger().empty(), c.economy != 1);
    }
}

// Only the exact stored bytes count as unchanged: a document that reads as the same state but is
// written in another form (spaces, another key order, members left to their defaults) is rewritten
// in the compact form, as every save writes it.
TEST_F(UnchangedStateWriteTest, ADocumentStoredInAnotherFormIsRewrittenCompactly)
{
    const std::string compact = stored_document(db()); // the fresh state of a new database; nothing to settle
    auto state = read_state(compact);
    ASSERT_TRUE(state) << state.error();

    std::string spaced = compact;
    spaced.insert(1, " ");
    std::string reordered = compact;
    const std::string device = R"("deviceId":")" + state->device_id + R"(",)";
    reordered.erase(1, device.size());
    reordered.insert(reordered.size() - 1, "," + device.substr(0, device.size() - 1));
    std::string older = compact;
    const std::string statistics = R"(,"statisticsStartedAt":null)";
    ASSERT_NE(older.find(statistics), std::string::npos);
    older.erase(older.find(statistics), statistics.size());

    for (const std::string& form : { spaced, reordered, older }) {
        auto other = read_state(form);
        ASSERT_TRUE(other) << other.error() << "\n" << form;
        ASSERT_EQ(*other, *state);
        auto put = db().prepare("UPDATE app_state SET json=?1 WHERE id=1");
        ASSERT_TRUE(put) << put.error();
        put->bind(1, form);
        ASSERT_TRUE(put->run());

        auto snapshot = refresh_snapshot(db(), at("2026-03-02T12:00:00+08:00"));
        ASSERT_TRUE(snapshot) << snapshot.error();
        EXPECT_EQ(stored_document(db()), compact) << form;
    }
}

// The stored value is compared as text only when SQLite holds it as text: the same bytes kept as a
// blob are rewritten, so the row ends up as text just as a save leaves it.
TEST_F(UnchangedStateWriteTest, ADocumentStoredAsABlobIsRewrittenAsText)
{
    const std::string compact = stored_document(db());
    execute(db(), "UPDATE app_state SET json=CAST(json AS BLOB) WHERE id=1");
    if (query_text(db(), "SELECT typeof(json) FROM app_state WHERE id=1") != "blob")
        GTEST_SKIP() << "this SQLite keeps the document as text";

    auto snapshot = refresh_snapshot(db(), at("2026-03-02T12:00:00+08:00"));
    ASSERT_TRUE(snapshot) << snapshot.error();
    EXPECT_EQ(query_text(db(), "SELECT typeof(json) FROM app_state WHERE id=1"), "text");
    EXPECT_EQ(stored_document(db()), compact);
}

} // namespace
} // namespace app::store
