/*
 * Tests the wallet ledger. It covers appending entries to wallet_entries inside a transaction,
 * folding an earn span that continues the newest row into that row, the amount cap that add_amount
 * enforces, loading every row back, and the newest-first page. Three helpers build the entries
 * (earn spans, task rewards and one fixed purchase), with times written in +08:00 and turned into
 * instants by at(). The fixture opens a new store for each test through open_test_store. append
 * commits only when every entry was written, so a failed call leaves the table as it was.
 */
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/time/rfc3339.hpp"
#include "store/entry_json.hpp"
#include "store/open_store.hpp"
#include "store/wallet_ledger.hpp"
#include "store/wallet_ledger_json.hpp"
#include "store_test_steps.hpp"
#include "store_test_support.hpp"
#include "support/instants.hpp"
#include "support/temp_dir.hpp"

namespace app::store {
namespace {

using testing::query_text;

using app::testing::at;

// Local times in +08:00; the key carries the span's ends in Unix milliseconds.
Entry earn(const std::string& rule, const char* start, const char* end, std::int64_t amount,
    std::optional<std::string> day_key = "2026-03-02")
{
    // The key is earn:rule:startMs:endMs, taken from whole Unix seconds times 1000, so any
    // fraction of a second is dropped; a 09:00 to 10:00 span gives two numbers 3600000 apart.
    Entry entry;
    entry.source_key = "earn:" + rule + ":" + std::to_string(at(start).unix_seconds() * 1000) + ":"
        + std::to_string(at(end).unix_seconds() * 1000);
    entry.kind = kEarnKind;
    entry.amount = amount;
    // substr(5,5) takes MM-DD and substr(11,5) takes HH:MM from the RFC 3339 text, so start and
    // end must be written in exactly that layout.
    entry.description = "2026-03 排班收入 · " + std::string(start).substr(5, 5) + " " + std::string(start).substr(11, 5)
        + " 至 " + std::string(end).substr(5, 5) + " " + std::string(end).substr(11, 5);
    // created_at is the span's end; passing nullopt as the day key marks a span that has no single
    // local day.
    entry.created_at = at(end);
    entry.day_key = std::move(day_key);
    return entry;
}

// Time, request and day are fixed, so the caller's key is the only thing that keeps repeated
// rewards distinct under the unique source_key.
Entry task_reward(const std::string& key, std::int64_t amount)
{
    Entry entry;
    entry.source_key = key;
    entry.kind = kTaskRewardKind;
    entry.amount = amount;
    entry.description = "喝水";
    entry.created_at = at("2026-03-02T10:15:00+08:00");
    entry.request_id = "req-1";
    entry.day_key = "2026-03-02";
    return entry;
}

// The source key never changes, so a second purchase in the same database breaks uniqueness; the
// amount is stored negated and created_at carries milliseconds.
Entry purchase(std::int64_t price)
{
    Entry entry;
    entry.source_key = "purchase:req-9";
    entry.kind = kPurchaseKind;
    entry.amount = -price;
    entry.description = "购买 星星发夹";
    entry.created_at = at("2026-03-02T11:00:00.250Z");
    entry.item_id = "head.star";
    entry.request_id = "req-9";
    return entry;
}

class WalletLedger : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto opened = testing::open_test_store(m_dir.file("tolv-assistant.sqlite3"));
        ASSERT_TRUE(opened) << opened.error();
        m_connection.emplace(std::move(*opened));
    }

    // Appends in a transaction of its own, committed only on success, as an operation would.
    Result<void> append(const std::vector<Entry>& entries)
    {
        // begin_immediate takes the write lock at the start; if appending fails, APP_TRY returns
        // before commit and the transaction is left uncommitted.
        APP_ASSIGN_OR_RETURN(sql::Transaction transaction, sql::Transaction::begin_immediate(db()));
        APP_TRY(append_wallet_entries(transaction, entries));
        return transaction.commit();
    }

    std::string rows()
    {
        // One line per row in id order, as
        // id|source_key|kind|amount|description|created_at|day_key, with NULL for a missing day
        // key.
        return query_text(db(),
            "SELECT id||'|'||source_key||'|'||kind||'|'||amount||'|'||description||'|'||created_at||'|'||"
            "IFNULL(day_key,'NULL') FROM wallet_entries ORDER BY id");
    }

    sql::Connection& db() { return *m_connection; }

    app::testing::TempDir m_dir;
    std::optional<sql::Connection> m_connection;
};

// The cap is 9e18, below the int64 maximum. A sum above the cap or below zero fails with the same
// range text, and the int64 extremes show that overflow is reported rather than wrapped.
TEST(WalletAmounts, AddAmountKeepsEveryTotalWithinTheCap)
{
    constexpr std::int64_t kMax = 9'000'000'000'000'000;
    constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max();
    struct Case {
        std::int64_t a;
        std::int64_t b;
        std::optional<std::int64_t> sum;
    };
    const Case cases[] = {
        { 1200, 800, 2000 },
        { kMax - 1, 1, kMax },
        { kMax, 1, std::nullopt },
        { 0, -1, std::nullopt },
        { 500, -500, 0 },
        { kLimit, 1, std::nullopt },
        { std::numeric_limits<std::int64_t>::min(), -1, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " + " + std::to_string(c.b));
        auto sum = add_amount(c.a, c.b);
        if (c.sum) {
            ASSERT_TRUE(sum) << sum.error();
            EXPECT_EQ(*sum, *c.sum);
        } else {
            ASSERT_FALSE(sum);
            EXPECT_EQ(sum.error(), "余额超出支持范围。");
        }
    }
}

TEST_F(WalletLedger, ContinuingEarnSpanOfALaterOperationFoldsIntoTheRow)
{
    // The second span starts where the first ended, with the same rule and day, so it folds into
    // the first row instead of adding one.
    ASSERT_TRUE(append({ earn("r1", "2026-03-02T09:00:00+08:00", "2026-03-02T10:00:00+08:00", 6818) }));
    ASSERT_TRUE(append({ earn("r1", "2026-03-02T10:00:00+08:00", "2026-03-02T12:00:00+08:00", 13636) }));

    // 6818 + 13636 = 20454; the key's end moves to 12:00 and the description now runs 09:00 to
    // 12:00. created_at becomes the new end, stored as 04:00 UTC with +00:00.
    EXPECT_EQ(rows(),
        "1|earn:r1:1772413200000:1772424000000|earn|20454|2026-03 排班收入 · 03-02 09:00 至 03-02 12:00|"
        "2026-03-02T04:00:00+00:00|2026-03-02");
}

TEST_F(WalletLedger, EntriesOfOneCallFoldIntoEachOther)
{
    // Spans within one call fold one after another: 10 + 20 + 30 = 60 in a single row whose key
    // runs from the first start to the last end.
    ASSERT_TRUE(append({
        earn("r1", "2026-03-02T09:00:00+08:00", "2026-03-02T09:30:00+08:00", 10),
        earn("r1", "2026-03-02T09:30:00+08:00", "2026-03-02T10:00:00+08:00", 20),
        earn("r1", "2026-03-02T10:00:00+08:00", "2026-03-02T11:00:00+08:00", 30),
    }));
    EXPECT_EQ(query_text(db(), "SELECT count(*)||' '||sum(amount)||' '||max(source_key) FROM wallet_entries"),
        "1 60 earn:r1:1772413200000:1772420400000");
}

TEST_F(WalletLedger, EarnSpansThatDoNotContinueTheNewestRowAreInserted)
{
    struct Case {
        const char* name;
        std::vector<Entry> between;
        Entry next;
    };
    const Entry first = earn("r1", "2026-03-02T09:00:00+08:00", "2026-03-02T10:00:00+08:00", 100);
    // Each case breaks one condition for folding: the newest row is not an earn, the day key is
    // missing, the rule differs, the day differs, or the start is one second after the previous
    // end.
    const std::vector<Case> cases = {
        { "task reward became the newest row", { task_reward("task:water:1", 50) },
            earn("r1", "2026-03-02T10:00:00+08:00", "2026-03-02T11:00:00+08:00", 100) },
        { "span across local midnight has no day key", {},
            earn("r1", "2026-03-02T10:00:00+08:00", "2026-03-03T01:00:00+08:00", 100, std::nullopt) },
        { "another rule", {}, earn("r2", "2026-03-02T10:00:00+08:00", "2026-03-02T11:00:00+08:00", 100) },
        { "another local day", {},
            earn("r1", "2026-03-02T10:00:00+08:00", "2026-03-02T11:00:00+08:00", 100, "2026-03-03") },
        { "a gap in time", {}, earn("r1", "2026-03-02T10:00:01+08:00", "2026-03-02T11:00:00+08:00", 100) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(append({ first }));
        ASSERT_TRUE(append(c.between));
        ASSERT_TRUE(append({ c.next }));
        EXPECT_EQ(query_text(db(), "SELECT count(*) FROM wallet_entries WHERE kind='earn'"), "2");
        // The first row keeps its 100 each time, showing nothing was folded into it.
        EXPECT_EQ(query_text(db(), "SELECT amount FROM wallet_entries ORDER BY id LIMIT 1"), "100");
        // Cleared so that each case starts from an empty table.
        testing::execute(db(), "DELETE FROM wallet_entries");
    }
}

TEST_F(WalletLedger, MergedAmountOutsideTheCapFailsAndTheOperationRollsBack)
{
    struct Case {
        const char* name;
        std::int64_t row;
        std::int64_t first; // merges fine, and is rolled back with the rest
        std::int64_t second;
    };
    // Above the cap: ...990 + 5 = ...995 merges, then + 6 gives 9000000000000001, past 9e18. Below
    // zero: 100 + 1 = 101, then 101 - 102 = -1.
    const Case cases[] = {
        { "above the cap", 8'999'999'999'999'990, 5, 6 },
        { "below zero", 100, 1, -102 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::execute(db(), "DELETE FROM wallet_entries");
        ASSERT_TRUE(append({ earn("r1", "2026-03-02T09:00:00+08:00", "2026-03-02T10:00:00+08:00", c.row) }));
        const std::string before = rows();

        auto failed = append({
            earn("r1", "2026-03-02T10:00:00+08:00", "2026-03-02T11:00:00+08:00", c.first),
            earn("r1", "2026-03-02T11:00:00+08:00", "2026-03-02T12:00:00+08:00", c.second),
        });
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error(), "余额超出支持范围。");
        // The first merge leaves no trace, because its transaction was never committed.
        EXPECT_EQ(rows(), before);
    }
}

TEST_F(WalletLedger, RepeatedSourceKeyFailsWithTheDatabaseText)
{
    ASSERT_TRUE(append({ purchase(12800) }));
    auto repeated = append({ purchase(12800) });
    ASSERT_FALSE(repeated);
    // The error comes from SQLite's unique constraint on source_key; the check only requires that
    // text to appear within the error.
    EXPECT_NE(repeated.error().find("UNIQUE constraint failed: wallet_entries.source_key"), std::string::npos)
        << repeated.error();
}

TEST_F(WalletLedger, LoadReadsEveryRowBackInIdOrder)
{
    const std::vector<Entry> written = {
        earn("r1", "2026-03-02T09:00:00+08:00", "2026-03-02T12:00:00+08:00", 20454),
        purchase(12800),
        task_reward("task:water:1", 50),
    };
    ASSERT_TRUE(append(written));
    // The stored created_at keeps its milliseconds and is written with a +00:00 offset.
    EXPECT_EQ(query_text(db(), "SELECT created_at FROM wallet_entries WHERE id=2"), "2026-03-02T11:00:00.250+00:00");

    auto loaded = load_wallet_entries(db());
    ASSERT_TRUE(loaded) << loaded.error();
    ASSERT_EQ(loaded->size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        Entry expected = written[i];
        // Ids run 1, 2, 3 in write order; every other member must match what was written.
        expected.id = static_cast<std::int64_t>(i + 1);
        EXPECT_EQ((*loaded)[i], expected);
    }
}

TEST_F(WalletLedger, LoadFailsWithTheInstantReadersTextForABadCreatedAt)
{
    ASSERT_TRUE(append({ purchase(100) }));
    // A created_at with a space and no seconds makes the whole load fail, with the instant
    // reader's text and no position.
    testing::execute(db(), "UPDATE wallet_entries SET created_at='2026-03-02 11:00'");
    auto loaded = load_wallet_entries(db());
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error(), "premature end of input");
}

TEST_F(WalletLedger, NewestPageIsClampedAndNewestFirst)
{
    std::vector<Entry> many;
    // 502 rewards with distinct keys, so the newest id is 502.
    for (int i = 0; i < 502; ++i)
        many.push_back(task_reward("task:" + std::to_string(i), i));
    ASSERT_TRUE(append(many));

    const std::pair<std::uint32_t, std::size_t> cases[]
        = { { 0, 1 }, { 1, 1 }, { 37, 37 }, { 500, 500 }, { 501, 500 }, { 4'000'000'000U, 500 } };
    for (const auto& [limit, count] : cases) {
        SCOPED_TRACE(limit);
        auto page = query_wallet_entries(db(), limit);
        ASSERT_TRUE(page) << page.error();
        ASSERT_EQ(page->size(), count);
        EXPECT_EQ(page->front().id, 502);
        EXPECT_EQ(page->back().id, static_cast<std::int64_t>(503 - count));
    }
}

TEST_F(WalletLedger, PurchaseShowsItsNegatedPriceAsTextAndAsAJsonInteger)
{
    ASSERT_TRUE(append({ purchase(12800) }));
    auto page = query_wallet_entries(db(), 10);
    ASSERT_TRUE(page) << page.error();
    ASSERT_EQ(page->size(), 1U);
    // The page record has no source key, item or request, and shows amountMinor as a string in
    // both the written text and the JSON value.
    EXPECT_EQ(json::write_record(page->front()),
        R"({"id":1,"kind":"purchase","amountMinor":"-12800","description":"购买 星星发夹",)"
        R"("createdAt":"2026-03-02T11:00:00.250+00:00"})");
    EXPECT_EQ(json::record_to_value(page->front())["amountMinor"], "-12800");

    auto loaded = load_wallet_entries(db());
    ASSERT_TRUE(loaded) << loaded.error();
    // The full entry writer keeps amount as a JSON integer and writes created_at with Z, where the
    // page record used +00:00.
    EXPECT_EQ(write_entry_json(loaded->front()),
        R"({"id":1,"sourceKey":"purchase:req-9","kind":"purchase","amount":-12800,"description":"购买 星星发夹",)"
        R"("createdAt":"2026-03-02T11:00:00.250Z","itemId":"head.star","requestId":"req-9","dayKey":null})");
}

TEST(WalletAmounts, AmountTextIsPlainSignedDecimal)
{
    // Plain decimal: no digit grouping, a minus sign only for negatives, and zero as "0".
    EXPECT_EQ(amount_text(2000), "2000");
    EXPECT_EQ(amount_text(-12800), "-12800");
    EXPECT_EQ(amount_text(0), "0");
}

} // namespace
} // namespace app::store
