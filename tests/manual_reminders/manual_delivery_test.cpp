/*
 * Tests the lease-based delivery of manual reminders, each case against a database file of its own
 * in a temporary directory. The Store helper wraps claim, load, ack and release. It records any
 * error result as a test failure and unwraps the optional delivery, so each case reads as a short
 * timeline. Records are seeded with upsert_manual_record inside an immediate transaction. Time
 * never comes from a clock: every delivery call takes an explicit instant derived from kNow, which
 * lets cases sit one nanosecond before or exactly at a lease's end.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "manual_reminders/manual_commands.hpp"
#include "manual_reminders/manual_delivery.hpp"
#include "manual_reminders/manual_tables.hpp"
#include "manual_reminders/manual_time.hpp"
#include "store/open_store.hpp"
#include "support/composed_store.hpp"
#include "support/instants.hpp"
#include "support/temp_dir.hpp"

namespace app::manual_reminders {
namespace {

using app::testing::at;

// Every instant in the file is derived from this one; pending() backdates its write by an hour, so
// created and updated texts read 2026-03-02T00:00:00+00:00, as the JSON expectation below checks.
const Instant kNow = at("2026-03-02T01:00:00Z");

// A pending reminder at revision 1 due at `due`, written an hour before `kNow`.
ManualRecord pending(std::string id, std::string due)
{
    // The same text serves as both created and updated time, so a fresh reminder has never been
    // edited.
    const std::string written = manual_time_text(kNow.minus_seconds(3600));
    // Both optional parts are left empty, giving a record with no claim and no displayed revision,
    // which is what makes it deliverable once due.
    return ManualRecord {
        ManualReminder { std::move(id), "喝水", kModeAbsolute, std::nullopt, std::move(due), "Asia/Shanghai",
            kStatusPending, 1, written, written, std::nullopt },
        std::nullopt,
        std::nullopt,
    };
}

// Lets cases state due times as instants; the string overload stays for due texts that cannot be
// parsed, such as "soon".
ManualRecord pending(std::string id, Instant due)
{
    return pending(std::move(id), manual_time_text(due));
}

// Keeps listing order, so comparisons check both membership and the order the delivery sorted them
// in.
std::vector<std::string> ids_of(const std::vector<ManualReminder>& reminders)
{
    std::vector<std::string> ids;
    for (const ManualReminder& reminder : reminders)
        ids.push_back(reminder.id);
    return ids;
}

// A main database of its own, so that table cases do not share reminders.
class Store {
public:
    // A failed open is recorded as a test failure and leaves m_connection empty.
    Store()
    {
        auto opened = app::testing::open_composed_store(m_dir.file("tolv-assistant.sqlite3"));
        EXPECT_TRUE(opened) << opened.error();
        if (opened)
            m_connection.emplace(std::move(*opened));
    }

    sql::Connection& db() { return *m_connection; }

    // ASSERT inside a void helper returns only from put, not from the calling test, so a failed
    // seed shows up as a failure but the test keeps running.
    void put(const ManualRecord& record)
    {
        auto transaction = sql::Transaction::begin_immediate(db());
        ASSERT_TRUE(transaction) << transaction.error();
        ASSERT_TRUE(upsert_manual_record(*transaction, record));
        ASSERT_TRUE(transaction->commit());
    }

    // The load result is nested: the outer layer carries an error, the inner optional carries
    // presence; either miss yields a default ManualRecord so the caller can still read fields
    // after the failure is logged.
    ManualRecord stored(const std::string& id)
    {
        auto record = load_manual_record(db(), id);
        EXPECT_TRUE(record && *record) << id;
        return record && *record ? **record : ManualRecord {};
    }

    // Demands that something was claimed; an empty result fails the test and returns a default
    // delivery.
    ManualDelivery claim(Instant now, std::uint32_t limit = kShellDeliveryLimit)
    {
        auto delivery = claim_manual_delivery(db(), now, limit);
        EXPECT_TRUE(delivery) << delivery.error();
        EXPECT_TRUE(delivery && *delivery) << "nothing was deliverable";
        return delivery && *delivery ? **delivery : ManualDelivery {};
    }

    // True only when the call succeeded and returned no delivery, so an error counts against the
    // expectation instead of passing as "nothing due".
    bool nothing_to_claim(Instant now)
    {
        auto delivery = claim_manual_delivery(db(), now, kShellDeliveryLimit);
        EXPECT_TRUE(delivery) << delivery.error();
        return delivery && !*delivery;
    }

    // Returns nullopt both for a card that is gone and on error; the error case is also recorded
    // as a failure.
    std::optional<ManualDelivery> load(const std::string& id, Instant now)
    {
        auto delivery = load_manual_delivery(db(), id, now);
        EXPECT_TRUE(delivery) << delivery.error();
        return delivery ? *delivery : std::nullopt;
    }

    // Whether any reminder was marked as shown; an error reads as false after being recorded.
    bool ack(const std::string& id, Instant now)
    {
        auto marked = ack_manual_delivery(db(), id, now);
        EXPECT_TRUE(marked) << marked.error();
        return marked.value_or(false);
    }

    // Only success is checked; a release of an unknown id is not an error.
    void release(const std::string& id)
    {
        auto released = release_manual_delivery(db(), id);
        EXPECT_TRUE(released) << released.error();
    }

private:
    // Declared before the connection so the directory exists when the connection opens and,
    // members being destroyed in reverse order, is removed only after it closes.
    app::testing::TempDir m_dir;
    std::optional<sql::Connection> m_connection;
};

class ManualDeliveryTest : public ::testing::Test {
protected:
    // Each test gets a fresh Store from the fixture, so cases never share reminders.
    Store m_store;
};

TEST_F(ManualDeliveryTest, OnlyPendingRemindersDueByNowAreDeliverable)
{
    // Placing now 250 ms past kNow lets "later" sit just 1 ms after it, so the due comparison is
    // tested below whole seconds.
    const Instant now = kNow.plus_nanos(250'000'000);
    ManualRecord completed = pending("completed", kNow.minus_seconds(60));
    completed.reminder.status = kStatusCompleted;
    ManualRecord cancelled = pending("cancelled", kNow.minus_seconds(60));
    cancelled.reminder.status = kStatusCancelled;
    m_store.put(completed);
    m_store.put(cancelled);
    m_store.put(pending("later", now.plus_nanos(1'000'000)));

    // Nothing due and pending: the claim finds nothing, leaves no transaction open and writes no
    // claim onto the future reminder.
    EXPECT_TRUE(m_store.nothing_to_claim(now));
    EXPECT_FALSE(m_store.db().in_transaction());
    EXPECT_FALSE(m_store.stored("later").claim);

    m_store.put(pending("now", now));
    // A reminder due exactly at now counts as due.
    const ManualDelivery delivery = m_store.claim(now);
    EXPECT_EQ(ids_of(delivery.reminders), std::vector<std::string> { "now" });
    EXPECT_EQ(delivery.total_count, 1U);
    for (const char* id : { "completed", "cancelled", "later" })
        EXPECT_FALSE(m_store.stored(id).claim) << id;
}

TEST_F(ManualDeliveryTest, AClaimTakesEveryDueReminderAndListsTheEarliest)
{
    // Listing order is due time, then id bytes.
    m_store.put(pending("e", kNow.minus_seconds(10)));
    // d is earliest by 300 s; a, c and e tie at 10 s early and are ordered by id; b, due exactly
    // now, is last.
    m_store.put(pending("d", kNow.minus_seconds(300)));
    m_store.put(pending("c", kNow.minus_seconds(10)));
    m_store.put(pending("b", kNow));
    m_store.put(pending("a", kNow.minus_seconds(10)));

    // The claim's own listing is cut short while total_count counts all five, and a later load of
    // the same card lists all five.
    const ManualDelivery delivery = m_store.claim(kNow, kShellDeliveryLimit);
    // The delivery id is a 36-character text.
    EXPECT_EQ(delivery.id.size(), 36U);
    EXPECT_EQ(delivery.total_count, 5U);
    EXPECT_EQ(ids_of(delivery.reminders), (std::vector<std::string> { "d", "a", "c" }));
    // A whole-second instant is written with the +00:00 offset and no fraction; the lease ends 30
    // s later.
    EXPECT_EQ(delivery.claimed_at, "2026-03-02T01:00:00+00:00");
    EXPECT_EQ(delivery.lease_until, "2026-03-02T01:00:30+00:00");
    for (const char* id : { "a", "b", "c", "d", "e" }) {
        const ManualRecord record = m_store.stored(id);
        // Every due reminder, listed or not, carries the same claim with the reminder's revision
        // 1, and nothing is marked as shown yet.
        EXPECT_EQ(record.claim, (DeliveryClaim { delivery.id, 1, kNow, kNow.plus_seconds(30) })) << id;
        EXPECT_FALSE(record.displayed_revision) << id;
    }

    const auto loaded = m_store.load(delivery.id, kNow);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(ids_of(loaded->reminders), (std::vector<std::string> { "d", "a", "c", "e", "b" }));
    EXPECT_EQ(loaded->total_count, 5U);
}

TEST_F(ManualDeliveryTest, TheDeliveryReachesThePageWithSortedKeysAndOffsetTimes)
{
    // Half a second past kNow makes both claim texts carry a .500 fraction.
    const Instant now = kNow.plus_nanos(500'000'000);
    m_store.put(pending("a", "2026-03-02T00:59:00+00:00"));
    const ManualDelivery delivery = m_store.claim(now);

    // The page value lists keys in byte order and writes absent minutes and resolvedAt as null.
    EXPECT_EQ(write_manual_delivery_value(delivery).dump(),
        "{\"claimedAt\":\"2026-03-02T01:00:00.500+00:00\",\"id\":\"" + delivery.id
            + "\",\"leaseUntil\":\"2026-03-02T01:00:30.500+00:00\",\"reminders\":[{\"createdAt\":\"2026-03-02T00:00:00+"
              "00:"
              "00\",\"dueAt\":\"2026-03-02T00:59:00+00:00\",\"id\":\"a\",\"minutes\":null,\"mode\":\"absolute\","
              "\"resolvedAt\":null,\"revision\":1,\"status\":\"pending\",\"timeZone\":\"Asia/Shanghai\",\"title\":"
              "\"喝水\",\"updatedAt\":\"2026-03-02T00:00:00+00:00\"}],\"totalCount\":1}");

    // The stored claim holds typed instants, which its record writes with the letter Z.
    auto row = m_store.db().prepare("SELECT json FROM manual_reminders WHERE id='a'");
    // Reads the raw stored JSON to see how the record itself writes the claim's instants.
    ASSERT_TRUE(row && row->step().value_or(false));
    EXPECT_NE(row->column_text(0).find("\"claimedAt\":\"2026-03-02T01:00:00.500Z\""), std::string::npos)
        << row->column_text(0);
}

TEST_F(ManualDeliveryTest, ALeaseHoldsItsRemindersForThirtySeconds)
{
    m_store.put(pending("a", kNow));
    m_store.put(pending("b", kNow));
    // Both reminders go onto one card leased until kNow + 30 s.
    const ManualDelivery first = m_store.claim(kNow);

    // One nanosecond before the lease ends, the reminders are still held and the card still loads.
    EXPECT_TRUE(m_store.nothing_to_claim(kNow.plus_seconds(30).plus_nanos(-1)));
    ASSERT_TRUE(m_store.load(first.id, kNow.plus_seconds(30).plus_nanos(-1)));

    // At the instant the lease ends, the unconfirmed card is empty and its reminders go to a new one.
    EXPECT_FALSE(m_store.load(first.id, kNow.plus_seconds(30)));
    // Claiming at the lease's end gives a fresh id and takes both reminders again.
    const ManualDelivery second = m_store.claim(kNow.plus_seconds(30));
    EXPECT_NE(second.id, first.id);
    EXPECT_EQ(second.total_count, 2U);
    EXPECT_EQ(m_store.stored("a").claim->id, second.id);
}

TEST_F(ManualDeliveryTest, AConfirmationCountsOnlyWhileTheLeaseIsLive)
{
    struct Case {
        std::int64_t after_seconds;
        bool marked;
    };
    // 29 s is inside the lease and 30 s is not, so the lease end is exclusive for confirmation
    // too.
    for (const Case c : { Case { 0, true }, Case { 29, true }, Case { 30, false }, Case { 31, false } }) {
        SCOPED_TRACE(c.after_seconds);
        // A store per case keeps one case's confirmation from affecting the next.
        Store store;
        store.put(pending("a", kNow));
        const ManualDelivery delivery = store.claim(kNow);
        EXPECT_EQ(store.ack(delivery.id, kNow.plus_seconds(c.after_seconds)), c.marked);
        const ManualRecord record = store.stored("a");
        // A successful confirmation copies the reminder's current revision, 1, into
        // displayed_revision; a late one leaves it empty.
        EXPECT_EQ(record.displayed_revision, c.marked ? std::optional<std::uint64_t> { 1 } : std::nullopt);
        EXPECT_EQ(record.claim->id, delivery.id); // a confirmation keeps the claim
        EXPECT_FALSE(store.db().in_transaction());
    }
    // An unknown delivery id marks nothing and is not an error.
    EXPECT_FALSE(m_store.ack("unknown", kNow));
}

TEST_F(ManualDeliveryTest, AConfirmedCardStaysShownAndIsNeverOfferedAgain)
{
    m_store.put(pending("a", kNow));
    m_store.put(pending("b", kNow));
    const ManualDelivery delivery = m_store.claim(kNow);
    ASSERT_TRUE(m_store.ack(delivery.id, kNow.plus_seconds(1)));

    const Instant later = kNow.plus_seconds(3600);
    // An hour past the lease, the confirmed reminders are still not offered again.
    EXPECT_TRUE(m_store.nothing_to_claim(later));
    const auto shown = m_store.load(delivery.id, later);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->total_count, 2U);
    // The same claimed_at shows that loading a confirmed card keeps its claim instead of renewing
    // it.
    EXPECT_EQ(shown->claimed_at, delivery.claimed_at);
    // A second confirmation after the lease marks nothing more.
    EXPECT_FALSE(m_store.ack(delivery.id, later));

    // Release drops the claim but keeps displayed_revision at 1; because that matches the
    // reminder's revision, the reminder stays out of later claims.
    m_store.release(delivery.id);
    EXPECT_FALSE(m_store.load(delivery.id, later));
    EXPECT_FALSE(m_store.stored("a").claim);
    EXPECT_EQ(m_store.stored("a").displayed_revision, 1U);
    EXPECT_TRUE(m_store.nothing_to_claim(later));
}

TEST_F(ManualDeliveryTest, ReleasingAnUnconfirmedCardFreesItsRemindersAtOnce)
{
    m_store.put(pending("a", kNow));
    const ManualDelivery first = m_store.claim(kNow);
    m_store.release(first.id);
    // Once released, the card neither loads nor accepts a confirmation.
    EXPECT_FALSE(m_store.load(first.id, kNow.plus_seconds(1)));
    EXPECT_FALSE(m_store.ack(first.id, kNow.plus_seconds(1)));

    // Within the first card's lease, since its claim is gone.
    const ManualDelivery second = m_store.claim(kNow.plus_seconds(1));
    EXPECT_EQ(ids_of(second.reminders), std::vector<std::string> { "a" });

    // An unknown delivery id changes nothing.
    m_store.release("unknown");
    // The release of an unknown id left the second card's claim on a untouched.
    EXPECT_EQ(m_store.stored("a").claim->id, second.id);
}

TEST_F(ManualDeliveryTest, RemindersBeyondTheListedFiftyStayDeliverableAfterTheConfirmation)
{
    // 51 reminders due at once: "r00" … "r50" in listing order.
    std::vector<std::string> ids;
    // Zero-padding to two digits makes byte order match numeric order, so r00 to r49 are listed
    // first and r50 last.
    for (int index = 0; index <= 50; ++index) {
        ids.push_back((index < 10 ? "r0" : "r") + std::to_string(index));
        m_store.put(pending(ids.back(), kNow));
    }
    const ManualDelivery card = m_store.claim(kNow);
    EXPECT_EQ(card.total_count, 51U);
    const auto page = m_store.load(card.id, kNow);
    ASSERT_TRUE(page);
    // A loaded card lists at most fifty reminders while total_count still counts 51.
    EXPECT_EQ(page->reminders.size(), 50U);
    EXPECT_EQ(page->reminders.back().id, "r49");

    ASSERT_TRUE(m_store.ack(card.id, kNow.plus_seconds(1)));
    // Confirmation marks only the fifty listed reminders; r50 was claimed but never shown.
    EXPECT_EQ(m_store.stored("r49").displayed_revision, 1U);
    EXPECT_FALSE(m_store.stored("r50").displayed_revision);

    // Once the lease runs out the card keeps its fifty confirmed reminders, and the 51st goes to the
    // next card.
    const Instant after_lease = kNow.plus_seconds(30);
    const auto kept = m_store.load(card.id, after_lease);
    ASSERT_TRUE(kept);
    // After the lease the unconfirmed r50 leaves the card, so its count drops from 51 to 50.
    EXPECT_EQ(kept->total_count, 50U);
    const ManualDelivery next = m_store.claim(after_lease);
    EXPECT_EQ(next.total_count, 1U);
    EXPECT_EQ(ids_of(next.reminders), std::vector<std::string> { "r50" });
    // Confirmed at the moment the new card is claimed, which is inside its lease.
    EXPECT_TRUE(m_store.ack(next.id, after_lease));

    m_store.release(card.id);
    m_store.release(next.id);
    // Every reminder is now confirmed and released, so nothing is claimable a minute later.
    EXPECT_TRUE(m_store.nothing_to_claim(after_lease.plus_seconds(60)));
}

TEST_F(ManualDeliveryTest, ReleasingAConfirmedCardOfFiftyOneOffersTheRestAtOnce)
{
    for (int index = 0; index <= 50; ++index)
        m_store.put(pending((index < 10 ? "r0" : "r") + std::to_string(index), kNow));
    const ManualDelivery card = m_store.claim(kNow);
    ASSERT_TRUE(m_store.ack(card.id, kNow.plus_seconds(1)));
    // Releasing frees r50 at once, even though the card's lease had not yet run out.
    m_store.release(card.id);

    const ManualDelivery next = m_store.claim(kNow.plus_seconds(2));
    EXPECT_EQ(ids_of(next.reminders), std::vector<std::string> { "r50" });
    EXPECT_EQ(next.total_count, 1U);
}

TEST_F(ManualDeliveryTest, ASnoozedReminderComesBackWhenItFallsDueAgain)
{
    // Relative mode with 1 minute, so the created reminder falls due at kNow + 60 s.
    const ManualCommand create {
        kKindCreate,
        std::nullopt,
        ManualReminderInput { "喝水", kModeRelative, 1, std::nullopt, "Asia/Shanghai" },
        std::nullopt,
    };
    const ManualReminder reminder = execute_manual_command(m_store.db(), create, "create", kNow).value();
    const Instant due = kNow.plus_seconds(60);
    const ManualDelivery card = m_store.claim(due);
    // The reminder is shown and confirmed at revision 1 before it is snoozed.
    ASSERT_TRUE(m_store.ack(card.id, due));

    const Instant snoozed_at = due.plus_seconds(5);
    // The action names revision 1 as the one it acts on and comes back at revision 2.
    auto snoozed = submit_manual_action(m_store.db(), kKindSnooze, reminder.id, 1, "snooze", snoozed_at);
    ASSERT_TRUE(snoozed) << snoozed.error();
    EXPECT_EQ(snoozed->revision, 2U);
    // The command ended the card: its claim is gone, and the confirmed revision 1 no longer matches.
    EXPECT_FALSE(m_store.load(card.id, snoozed_at));
    EXPECT_EQ(m_store.stored(reminder.id).displayed_revision, 1U);

    // The snoozed reminder falls due 600 s after the snooze; one nanosecond earlier nothing is
    // claimable.
    EXPECT_TRUE(m_store.nothing_to_claim(snoozed_at.plus_seconds(600).plus_nanos(-1)));
    const ManualDelivery again = m_store.claim(snoozed_at.plus_seconds(600));
    ASSERT_EQ(again.reminders.size(), 1U);
    // The new card carries the snoozed reminder exactly as the action returned it, at revision 2.
    EXPECT_EQ(again.reminders[0], *snoozed);
    EXPECT_NE(again.id, card.id);
}

TEST_F(ManualDeliveryTest, RemindersCompletedOrCancelledWhileShownLeaveTheCard)
{
    m_store.put(pending("a", kNow));
    m_store.put(pending("b", kNow));
    const ManualDelivery card = m_store.claim(kNow);
    ASSERT_TRUE(m_store.ack(card.id, kNow));

    // Completing a at 40 s, after the lease, still removes it from the confirmed card that goes on
    // showing b.
    ASSERT_TRUE(submit_manual_action(m_store.db(), kKindComplete, "a", 1, "complete-a", kNow.plus_seconds(40)));
    const auto left = m_store.load(card.id, kNow.plus_seconds(41));
    ASSERT_TRUE(left);
    EXPECT_EQ(ids_of(left->reminders), std::vector<std::string> { "b" });
    EXPECT_EQ(left->total_count, 1U);

    ASSERT_TRUE(submit_manual_action(m_store.db(), kKindCancel, "b", 1, "cancel-b", kNow.plus_seconds(42)));
    // Once no pending reminder is left on it, the card no longer loads.
    EXPECT_FALSE(m_store.load(card.id, kNow.plus_seconds(43)));
    // The shell list still holds both reminders with their final statuses.
    const auto all = list_manual_reminders_for_shell(m_store.db());
    ASSERT_TRUE(all) << all.error();
    ASSERT_EQ(all->size(), 2U);
    EXPECT_EQ((*all)[0].status, kStatusCompleted);
    EXPECT_EQ((*all)[1].status, kStatusCancelled);
}

TEST(ManualDeliveryBuild, TheLimitListsOneToFifty)
{
    std::vector<ManualRecord> records;
    // Sixty records, r100 to r159, all carrying the same claim "d".
    for (int index = 0; index < 60; ++index) {
        records.push_back(pending("r" + std::to_string(100 + index), kNow));
        records.back().claim = DeliveryClaim { "d", 1, kNow, kNow.plus_seconds(30) };
    }
    struct Case {
        std::uint32_t limit;
        std::size_t listed;
    };
    // A limit of zero still lists one and limits above fifty are capped at fifty; total_count is
    // always all sixty.
    for (const Case c : { Case { 0, 1 }, Case { 1, 1 }, Case { 3, 3 }, Case { 50, 50 }, Case { 100, 50 } }) {
        SCOPED_TRACE(c.limit);
        const auto delivery = build_manual_delivery("d", records, c.limit);
        ASSERT_TRUE(delivery);
        EXPECT_EQ(delivery->reminders.size(), c.listed);
        EXPECT_EQ(delivery->total_count, 60U);
        EXPECT_EQ(delivery->reminders.front().id, "r100");
    }

    // One record without a claim makes the build fail, and so does an empty list.
    records.front().claim.reset();
    EXPECT_FALSE(build_manual_delivery("d", records, 3));
    EXPECT_FALSE(build_manual_delivery("d", {}, 3));
}

TEST_F(ManualDeliveryTest, AClaimWithLimitZeroListsOne)
{
    m_store.put(pending("a", kNow));
    m_store.put(pending("b", kNow));
    // Limit zero is treated as one, so only the first of the two is listed while both are counted.
    const ManualDelivery delivery = m_store.claim(kNow, 0);
    EXPECT_EQ(ids_of(delivery.reminders), std::vector<std::string> { "a" });
    EXPECT_EQ(delivery.total_count, 2U);
}

TEST_F(ManualDeliveryTest, AnUnreadableDueTimeStopsClaimsButNotTheCardShown)
{
    m_store.put(pending("a", kNow));
    const ManualDelivery card = m_store.claim(kNow);
    // Neither due text parses; the resolved one is completed, so it is never examined for
    // delivery.
    m_store.put(pending("unreadable", "soon"));
    ManualRecord resolved = pending("resolved", "later");
    resolved.reminder.status = kStatusCompleted;
    m_store.put(resolved);

    // Load and confirmation pass over a due text they cannot read.
    const auto shown = m_store.load(card.id, kNow.plus_seconds(1));
    ASSERT_TRUE(shown);
    EXPECT_EQ(ids_of(shown->reminders), std::vector<std::string> { "a" });
    EXPECT_TRUE(m_store.ack(card.id, kNow.plus_seconds(1)));

    // A claim cannot tell whether the reminder is due, so it claims nothing at all.
    m_store.put(pending("b", kNow));
    // The whole claim fails with kInvalidManualTime, leaves b unclaimed and leaves no transaction
    // open.
    auto refused = claim_manual_delivery(m_store.db(), kNow.plus_seconds(2), kShellDeliveryLimit);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), kInvalidManualTime);
    EXPECT_FALSE(m_store.stored("b").claim);
    EXPECT_FALSE(m_store.db().in_transaction());
}

TEST_F(ManualDeliveryTest, StorageFailuresRollBack)
{
    m_store.put(pending("a", kNow));
    const ManualDelivery card = m_store.claim(kNow);
    // Only the status column changes while the stored JSON still says pending; every entry point
    // reports kManualIndexMismatch instead of trusting either copy.
    ASSERT_TRUE(m_store.db().execute_batch("UPDATE manual_reminders SET status='completed' WHERE id='a'"));

    EXPECT_EQ(claim_manual_delivery(m_store.db(), kNow, 3).error(), kManualIndexMismatch);
    EXPECT_EQ(load_manual_delivery(m_store.db(), card.id, kNow).error(), kManualIndexMismatch);
    EXPECT_EQ(ack_manual_delivery(m_store.db(), card.id, kNow).error(), kManualIndexMismatch);
    EXPECT_EQ(release_manual_delivery(m_store.db(), card.id).error(), kManualIndexMismatch);
    EXPECT_EQ(list_manual_reminders_for_shell(m_store.db()).error(), kManualIndexMismatch);
    EXPECT_FALSE(m_store.db().in_transaction());

    // A write that fails part-way leaves no claim behind.
    ASSERT_TRUE(m_store.db().execute_batch("UPDATE manual_reminders SET status='pending' WHERE id='a';"
                                           "CREATE TRIGGER refuse BEFORE UPDATE ON manual_reminders "
                                           "WHEN NEW.id='b' BEGIN SELECT RAISE(ABORT,'full'); END"));
    m_store.put(pending("b", kNow)); // inserted, so the update trigger does not fire
    const Instant later = kNow.plus_seconds(60);
    // a's old lease ended at 30 s, so the claim at 60 s rewrites a and then fails on b.
    EXPECT_EQ(claim_manual_delivery(m_store.db(), later, 3).error(), kManualStoreUnavailable);
    // a still carries the first card's claim, so its rewrite was rolled back with the failed
    // transaction.
    EXPECT_EQ(m_store.stored("a").claim->id, card.id);
    EXPECT_FALSE(m_store.db().in_transaction());
}

} // namespace
} // namespace app::manual_reminders
