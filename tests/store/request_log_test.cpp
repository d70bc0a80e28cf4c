/*
 * Tests request bookkeeping: the byte rule for request ids, the compact payload encoding, the
 * request log with its receipts and replay, request records read and written as JSON, the
 * working-time helpers, and the store lock. A receipt is an object with exactly the fields
 * snapshot and error, and exactly one of them must be non-null. replay_request returns nothing for
 * an unknown id and a snapshot or StoredError for a matching payload. It fails for a different
 * payload or a receipt that does not parse.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "domain/snapshot_json.hpp"
#include "store/app_store.hpp"
#include "store/open_store.hpp"
#include "store/request_id.hpp"
#include "store/request_log.hpp"
#include "store/request_log_json.hpp"
#include "store/working_time.hpp"
#include "store_test_steps.hpp"
#include "store_test_support.hpp"
#include "support/temp_dir.hpp"

namespace app::store {
namespace {

using testing::query_text;

// Validation counts bytes, so 128 bytes pass and 129 fail. Letters, digits, space and -.:_ are
// accepted, while slash, tab, '@' and any byte with the high bit set are refused.
TEST(RequestId, RuleWorksOnBytes)
{
    struct Case {
        const char* name;
        std::string id;
        bool valid;
    };
    const Case cases[] = {
        { "one byte", "a", true },
        { "every allowed kind", "Az09 -.:_", true },
        { "128 bytes", std::string(128, 'x'), true },
        { "empty", "", false },
        { "129 bytes", std::string(129, 'x'), false },
        { "slash", "a/b", false },
        { "Chinese character", "请求", false },
        { "letter with bit 0x80", std::string(1, static_cast<char>('a' | 0x80)), false },
        { "at sign next to A", "@", false },
        { "tab", "a\tb", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto checked = validate_request_id(c.id);
        EXPECT_EQ(checked.has_value(), c.valid);
        if (!checked) {
            EXPECT_EQ(checked.error(), "请求标识无效。");
        }
    }
}

// The payload is a compact JSON array of the tag followed by the arguments, with object keys
// sorted, so equal requests produce equal text for the log to compare.
TEST(RequestPayload, IsCompactWithSortedObjectKeys)
{
    EXPECT_EQ(make_payload(tag::kTaskComplete, { "abc" }), R"(["task_complete","abc"])");
    nlohmann::json patch = { { "workStart", "09:30" }, { "alwaysOnTop", false }, { "petName", "团子" } };
    EXPECT_EQ(make_payload(tag::kPublicSettings, { patch, "now", 3u }),
        R"(["public_settings",{"alwaysOnTop":false,"petName":"团子","workStart":"09:30"},"now",3])");
    EXPECT_EQ(
        make_payload(tag::kClaim, { "head.bow", true, nullptr, nullptr }), R"(["claim","head.bow",true,null,null])");
}

// Fills enough fields, including a fractional progress, that any loss in the stored receipt's
// round trip would fail the equality check.
domain::Snapshot sample_snapshot()
{
    domain::Snapshot snapshot;
    snapshot.adopted = true;
    snapshot.revision = 4;
    snapshot.now = "2026-03-02T01:00:00.500+00:00";
    snapshot.clock = "09:00:00";
    snapshot.date = "2026-03-02";
    snapshot.state = "working";
    snapshot.status_text = "工作中";
    snapshot.progress = 8.333333333333334;
    snapshot.wallet.balance_minor = "700";
    return snapshot;
}

class RequestLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto opened = testing::open_test_store(m_dir.file("tolv-assistant.sqlite3"));
        ASSERT_TRUE(opened) << opened.error();
        m_db.emplace(std::move(*opened));
    }

    sql::Transaction begin()
    {
        auto transaction = sql::Transaction::begin_immediate(*m_db);
        EXPECT_TRUE(transaction) << transaction.error();
        return std::move(*transaction);
    }

    void insert_row(const std::string& id, const std::string& payload, const std::string& result)
    {
        auto statement = m_db->prepare("INSERT INTO requests(id,payload,result) VALUES(?1,?2,?3)");
        ASSERT_TRUE(statement);
        ASSERT_TRUE(statement->bind(1, std::string_view(id))
                        .bind(2, std::string_view(payload))
                        .bind(3, std::string_view(result))
                        .run());
    }

    app::testing::TempDir m_dir;
    std::optional<sql::Connection> m_db;
};

TEST_F(RequestLogTest, RepeatWithSamePayloadReplaysStoredSnapshotAndWritesNothing)
{
    const std::string payload = make_payload(tag::kPurchase, { "head.bow", false });
    const domain::Snapshot snapshot = sample_snapshot();
    {
        sql::Transaction tx = begin();
        // The first lookup finds no row and returns an empty optional, which tells the caller to
        // run the work and record the reply.
        auto replayed = replay_request(tx, "r-1", payload);
        ASSERT_TRUE(replayed) << replayed.error();
        EXPECT_FALSE(*replayed);
        ASSERT_TRUE(record_request(tx, "r-1", payload, snapshot));
        ASSERT_TRUE(tx.commit());
    }
    const std::string stored = query_text(*m_db, "SELECT result FROM requests WHERE id='r-1'");
    EXPECT_EQ(stored, "{\"snapshot\":" + domain::write_snapshot_json(snapshot) + ",\"error\":null}");
    const std::string log_before = testing::query_lines(*m_db, "SELECT id||payload||result FROM requests");

    sql::Transaction tx = begin();
    auto replayed = replay_request(tx, "r-1", payload);
    ASSERT_TRUE(replayed) << replayed.error();
    // The second lookup returns the stored snapshot, and the rollback that follows confirms the
    // lookup wrote nothing.
    ASSERT_TRUE(*replayed);
    ASSERT_TRUE(std::holds_alternative<domain::Snapshot>(**replayed));
    EXPECT_EQ(std::get<domain::Snapshot>(**replayed), snapshot);
    tx.rollback();
    EXPECT_EQ(testing::query_lines(*m_db, "SELECT id||payload||result FROM requests"), log_before);
}

TEST_F(RequestLogTest, LookupRefusesOtherPayloadsAndDamagedReceipts)
{
    // Each row holds a different receipt shape, and its id names that shape.
    insert_row("bought", make_payload(tag::kPurchase, { "head.bow", false }), R"({"snapshot":null,"error":"x"})");
    insert_row("neither", R"(["adopt"])", R"({"snapshot":null,"error":null})");
    insert_row("empty", R"(["adopt"])", "{} \n");
    insert_row("both", R"(["adopt"])",
        "{\"snapshot\":" + domain::write_snapshot_json(sample_snapshot()) + ",\"error\":\"x\"}");
    // A receipt in array form is read by position, so a single element reports an invalid length.
    insert_row("short", R"(["adopt"])", R"([null])");
    insert_row("second", R"(["adopt"])", R"({"error":"x"} {})");
    insert_row("extra", R"(["adopt"])", R"({"error":"x","note":1})");

    struct Case {
        const char* id;
        std::string payload;
        std::optional<std::string> replayed_error; // a replayed StoredError
        std::optional<std::string> failure; // a failure of the lookup itself
    };
    // Receipts that parse but have both fields null or both set replay as a StoredError carrying
    // the damaged-record text. Receipts that do not parse make the lookup itself fail with the
    // parser's message, position included. A different payload is refused even when its row holds
    // a valid stored error.
    const Case cases[] = {
        { "bought", make_payload(tag::kTaskSchedule, { nlohmann::json::object() }), {},
            "相同请求标识不能用于不同操作。" },
        { "bought", make_payload(tag::kPurchase, { "head.bow", false }), "x", {} },
        { "neither", R"(["adopt"])", "请求记录损坏。", {} },
        { "empty", R"(["adopt"])", "请求记录损坏。", {} },
        { "both", R"(["adopt"])", "请求记录损坏。", {} },
        { "short", R"(["adopt"])", {}, "invalid length 1, expected struct Receipt with 2 elements at line 1 column 6" },
        { "second", R"(["adopt"])", {}, "trailing characters at line 1 column 15" },
        { "extra", R"(["adopt"])", {}, "unknown field `note`, expected `snapshot` or `error` at line 1 column 19" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.payload);
        sql::Transaction tx = begin();
        auto replayed = replay_request(tx, c.id, c.payload);
        if (c.failure) {
            ASSERT_FALSE(replayed);
            EXPECT_EQ(replayed.error(), *c.failure);
            continue;
        }
        ASSERT_TRUE(replayed) << replayed.error();
        ASSERT_TRUE(*replayed);
        ASSERT_TRUE(std::holds_alternative<StoredError>(**replayed));
        EXPECT_EQ(std::get<StoredError>(**replayed).text, *c.replayed_error);
    }
}

// Rows come back ordered by the bytes of their ids, so uppercase B comes before lowercase a.
TEST_F(RequestLogTest, LoadRequestsInByteOrderOfIds)
{
    sql::Transaction tx = begin();
    // record_request_result stores the result text exactly as given, here not a receipt at all,
    // and load_requests returns it unchanged.
    ASSERT_TRUE(record_request_result(tx, "a", R"(["task_skip","o1"])", R"({"x":1})"));
    // Recording a StoredError writes a receipt with snapshot null and the error text.
    ASSERT_TRUE(record_request(tx, "B", R"(["adopt"])", StoredError { "失败" }));
    ASSERT_TRUE(tx.commit());
    auto requests = load_requests(*m_db);
    ASSERT_TRUE(requests) << requests.error();
    ASSERT_EQ(requests->size(), 2u);
    EXPECT_EQ((*requests)[0], (Request { "B", R"(["adopt"])", R"({"snapshot":null,"error":"失败"})" }));
    EXPECT_EQ((*requests)[1], (Request { "a", R"(["task_skip","o1"])", R"({"x":1})" }));
    EXPECT_EQ(
        write_request_json((*requests)[1]), R"({"id":"a","payload":"[\"task_skip\",\"o1\"]","result":"{\"x\":1}"})");
}

// A request record reads from either a keyed object or a positional array of id, payload and
// result. Unknown or missing fields, short arrays and non-string values are refused with the
// parser's message.
TEST(RequestRecord, ReadsObjectOrArrayOfExactlyThreeStrings)
{
    auto from_array = read_request(R"(["r1","[\"adopt\"]","{}"])");
    ASSERT_TRUE(from_array) << from_array.error();
    EXPECT_EQ(*from_array, (Request { "r1", R"(["adopt"])", "{}" }));

    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        { R"({"id":"r","payload":"p","result":"x","extra":1})",
            "unknown field `extra`, expected one of `id`, `payload`, `result` at line 1 column 44" },
        { R"({"id":"r","payload":"p"})", "missing field `result` at line 1 column 24" },
        { R"(["r","p"])", "invalid length 2, expected struct Request with 3 elements at line 1 column 9" },
        { R"({"id":"r","payload":["adopt"],"result":"x"})",
            "invalid type: sequence, expected a string at line 1 column 20" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto read = read_request(c.text);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error(), c.error);
    }
}

TEST(WorkingTime, EffectiveTimeNeverGoesBeforeLastClock)
{
    State state;
    // last_clock is 10:00:05 UTC, and the inputs around it carry sub-second fractions.
    const Instant last_clock = Instant::from_unix(1'772'445'605); // 10:00:05 UTC
    // With no last clock, the time is only cut to whole seconds: second 03.7 becomes 03.
    EXPECT_EQ(effective_time(state, Instant::from_unix(1'772'445'603, 700'000'000)), Instant::from_unix(1'772'445'603));
    state.last_clock = last_clock;
    // A now two seconds before last_clock is raised to last_clock, so working time never moves
    // backward.
    EXPECT_EQ(effective_time(state, Instant::from_unix(1'772'445'603, 700'000'000)), last_clock);
    // A later now still loses its fraction: second 07.9 becomes 07.
    EXPECT_EQ(effective_time(state, Instant::from_unix(1'772'445'607, 900'000'000)), Instant::from_unix(1'772'445'607));
    // A last clock with a fraction still wins over the same second cut down.
    state.last_clock = Instant::from_unix(1'772'445'607, 1);
    EXPECT_EQ(effective_time(state, Instant::from_unix(1'772'445'607, 900'000'000)), *state.last_clock);
    EXPECT_EQ(whole_seconds(Instant::from_unix(5, 999'999'999)), Instant::from_unix(5));
}

// A state counts as adopted once adopted_at holds any value, the epoch included.
TEST(WorkingTime, RequireAdopted)
{
    State state;
    auto refused = require_adopted(state);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "请先完成领养与排班设置。");
    state.adopted_at = Instant::from_unix(0);
    EXPECT_TRUE(require_adopted(state));
}

// After one lock holder is unwound by an exception, the store refuses every later lock with the
// restart message.
TEST(AppStoreLock, StaysPoisonedAfterAHolderIsUnwound)
{
    app::testing::TempDir dir;
    auto opened = testing::open_test_store(dir.file("tolv-assistant.sqlite3"));
    ASSERT_TRUE(opened) << opened.error();
    AppStore store(std::move(*opened));
    {
        auto guard = store.lock();
        ASSERT_TRUE(guard) << guard.error();
        EXPECT_EQ(query_text(**guard, "PRAGMA user_version"), "8");
    }
    try {
        auto guard = store.lock();
        ASSERT_TRUE(guard);
        throw std::runtime_error("unwound mid-operation");
    } catch (const std::runtime_error&) {
    }
    // Two attempts show that the refusal persists instead of clearing after it is reported once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto refused = store.lock();
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), "本地存档暂时不可用，请重启应用。");
    }
}

} // namespace
} // namespace app::store
