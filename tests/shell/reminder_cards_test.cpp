/*
 * Exercises the reminder cards shown beside the pet: a care-task card, a work card and a manual
 * delivery card. They are held in the shell's reminder record, whose generation steps when a card
 * goes up or is withdrawn. While a card is up, a later work reminder waits in a queue and the
 * other cards are not shown. The fixture replaces the shell's store steps with lambdas over its
 * own fields. A test therefore sets tasks, switches or the due delivery and then calls evaluate,
 * which builds a ReminderEvaluation as the ticker would and applies it at once. The tests cover
 * task picking, busy-desktop and pacing rules, the queue's age limit, closing notes for cards
 * changed elsewhere, window placement, dismissals, delivery reads and acknowledgements, and a
 * poisoned lock.
 */
#include <algorithm>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/reminder_cards.hpp"
#include "shell_fixture.hpp"

namespace app::shell::testing {
namespace {

using namespace std::chrono_literals;
using platform::PhysPoint;
using platform::PhysSize;

// The clock stands at 10:00:00 UTC; tasks and work reminders are written around it.
constexpr auto kTen = std::chrono::sys_days { std::chrono::year { 2026 } / 3 / 2 } + 10h;

// Builds an enabled, eligible, pending task available one minute before the fixed clock and
// expiring thirty minutes after it. Its json holds only the id and the status.
TaskCard task(std::string id, std::string available_at = "2026-03-02T09:59:00Z",
    std::string expires_at = "2026-03-02T10:30:00Z", std::string status = "pending")
{
    TaskCard t;
    t.id = std::move(id);
    t.status = std::move(status);
    t.enabled = true;
    t.reminder_eligible = true;
    t.available_at = std::move(available_at);
    t.expires_at = std::move(expires_at);
    t.json = "{\"id\":\"" + t.id + "\",\"status\":\"" + t.status + "\"}";
    return t;
}

WorkCard work(std::string kind, std::chrono::seconds age = 0s)
{
    WorkCard w;
    // The id is built from the kind alone, so two work() calls with the same kind share an id and
    // the second counts as a repeat.
    w.id = "work:2026-03-02:" + kind;
    // occurred_at is the fixed time minus age, so a negative age puts the event in the future.
    w.occurred_at = Instant::from_time_point(kTen - age);
    w.kind = std::move(kind);
    w.json = "{\"id\":\"" + w.id + "\"}";
    return w;
}

ManualCard delivery(std::string id, std::vector<ManualCardReminder> reminders)
{
    ManualCard m;
    m.id = std::move(id);
    // total_count is taken from the list before the list is moved into the card.
    m.total_count = reminders.size();
    m.reminders = std::move(reminders);
    m.json = "{\"id\":\"" + m.id + "\"}";
    return m;
}

// A shell with a free desktop and scripted stores: `tasks` is today's list, the work-reminder
// switches are both on, and every marking and claim is counted.
class ReminderCardsTest : public ShellTest {
protected:
    void SetUp() override
    {
        // The wall clock is set before start, so the shell begins at the fixed time.
        fake.clock.set_utc(kTen);
        start();
        ShellSteps& s = shell->steps;
        // Each step reads the fixture's fields when it is called, so a test can change tasks,
        // mark_answer, switches, due or reload between evaluations.
        s.load_today_tasks = [this]() -> Result<TaskCardList> { return tasks; };
        s.mark_task_reminded = [this](std::string_view id, platform::WallTime) -> Result<bool> {
            marked.emplace_back(id);
            return mark_answer;
        };
        s.load_work_reminder_switches = [this]() -> Result<std::pair<bool, bool>> { return switches; };
        s.mark_work_reminder_presented = [this](std::string_view id, platform::WallTime) -> Result<bool> {
            // Returns true only the first time an id is presented. Prefilling presented makes the
            // store answer that the reminder was already shown.
            const bool fresh = std::find(presented.begin(), presented.end(), id) == presented.end();
            presented.emplace_back(id);
            return fresh;
        };
        s.claim_manual_delivery = [this](platform::WallTime) -> Result<std::optional<ManualCard>> {
            // Counts every claim attempt, which lets a test show that pacing blocks the claim
            // itself.
            ++claims;
            return due;
        };
        s.reload_manual_delivery
            = [this](std::string_view, platform::WallTime) -> Result<ManualCardReload> { return reload; };
        s.release_manual_delivery = [this](std::string_view id) { released.emplace_back(id); };
        s.ack_manual_delivery = [this](std::string_view id, platform::WallTime) -> Result<bool> {
            acked.emplace_back(id);
            return true;
        };
        // Reminders are allowed unless a test turns them off.
        tasks.reminders_allowed = true;
    }

    // One evaluation as the ticker hands it over, applied at once.
    void evaluate(std::optional<WorkCard> event = std::nullopt, bool with_tasks = true)
    {
        ReminderEvaluation e;
        e.work = std::move(event);
        // Without with_tasks the evaluation carries no task list.
        if (with_tasks)
            e.tasks = tasks;
        // The current time and generation are used, so the evaluation is neither stale nor late
        // unless a test changes them.
        e.at = fake.clock.now_monotonic();
        e.generation = generation();
        evaluate_reminder_cards(*shell, e);
    }

    std::uint64_t generation() { return (*shell->reminder.lock())->generation; }
    ReminderRecord record() { return **shell->reminder.lock(); }

    // How many times the three reminder events went out (they always go together, in order).
    int reminder_events()
    {
        const std::vector<std::string> lines = emits();
        int n = 0;
        // Counts only the three events appearing consecutively in this order; a lone event or a
        // different order is not counted.
        for (std::size_t i = 0; i + 2 < lines.size(); ++i)
            if (lines[i].find("task_reminder_changed") != std::string::npos
                && lines[i + 1].find("work_reminder_changed") != std::string::npos
                && lines[i + 2].find("reminder_delivery_changed") != std::string::npos)
                ++n;
        return n;
    }

    void withdraw()
    {
        // A Delivery dismissal with an empty id at the current generation withdraws whichever card
        // is held, so the tests also use it for task and work cards.
        ASSERT_TRUE(dismiss_reminder_card(*shell, { ReminderDismissal::Kind::Delivery, {}, generation() }));
    }
    // Both clocks move on together.
    void pass(std::chrono::milliseconds d) { fake.clock.advance(d); }

    TaskCardList tasks;
    bool mark_answer = true;
    std::pair<bool, bool> switches { true, true };
    std::optional<ManualCard> due;
    ManualCardReload reload;
    // The ids passed to each store step, in call order.
    std::vector<std::string> marked, presented, released, acked;
    int claims = 0;
};

TEST_F(ReminderCardsTest, TheTaskForACardIsTheDueOneThatExpiresFirst)
{
    const Instant now = Instant::from_time_point(kTen);
    struct Case {
        const char* name;
        std::vector<TaskCard> list;
        std::optional<std::string> picked;
    };
    TaskCard disabled = task("disabled");
    disabled.enabled = false;
    TaskCard ineligible = task("ineligible");
    ineligible.reminder_eligible = false;
    // Ties on expiry go to the smaller id and then to the first listed. A task that is disabled or
    // ineligible is skipped, as is one available after now, one whose expiry is not after now, or
    // one whose times do not parse.
    const std::vector<Case> cases {
        { "earliest expiry text wins", { task("b", "2026-03-02T09:00:00Z", "2026-03-02T10:20:00Z"), task("a") }, "b" },
        { "equal expiry: smaller id", { task("y"), task("x") }, "x" },
        { "full tie: first listed", { task("same", "2026-03-02T09:00:00Z"), task("same") }, "same" },
        { "not yet available", { task("later", "2026-03-02T10:00:01Z") }, std::nullopt },
        { "expires exactly now", { task("gone", "2026-03-02T09:00:00Z", "2026-03-02T10:00:00Z") }, std::nullopt },
        { "unparsable time", { task("bad", "soon") }, std::nullopt },
        { "disabled or ineligible", { disabled, ineligible }, std::nullopt },
    };
    for (const Case& c : cases) {
        std::optional<TaskCard> picked = pick_task_for_card({ c.list, true }, now);
        EXPECT_EQ(picked ? std::optional(picked->id) : std::nullopt, c.picked) << c.name;
        // Both tasks share an id, so the available time shows that the first listed task was the
        // one picked.
        if (c.picked && std::string(c.name) == "full tie: first listed") {
            EXPECT_EQ(picked->available_at, "2026-03-02T09:00:00Z");
        }
    }
    // With reminders not allowed, nothing is picked even from a due list.
    EXPECT_FALSE(pick_task_for_card({ { task("a") }, false }, now)) << "reminders not allowed";
}

TEST_F(ReminderCardsTest, ADueTaskGoesUpBesideThePetIsMarkedRemindedAndTellsThePages)
{
    tasks.tasks = { task("water") };
    evaluate();
    const ReminderRecord r = record();
    ASSERT_TRUE(r.task_card);
    EXPECT_EQ(r.task_card->id, "water");
    EXPECT_EQ(r.generation, 1U);
    EXPECT_EQ(marked, (std::vector<std::string> { "water" }));
    EXPECT_TRUE(visible("reminder"));
    EXPECT_TRUE(fake.windows.window("reminder")->always_on_top);
    EXPECT_EQ(reminder_events(), 1);
    // 360 x 290 at scale 1, left of the pet with a 10-pixel gap, bottom edges aligned.
    const auto pet = fake.windows.window("pet");
    const auto window = fake.windows.window("reminder");
    EXPECT_EQ(window->size, (PhysSize { 360, 290 }));
    // 370 is the 360-pixel width plus the 10-pixel gap, so the card's right edge stops 10 pixels
    // short of the pet.
    EXPECT_EQ(window->position.x, pet->position.x - 370);
    EXPECT_EQ(window->position.y + 290, pet->position.y + static_cast<std::int32_t>(pet->size.height));

    // A second evaluation only refreshes the held card: nothing new goes up or gets marked.
    evaluate();
    // The held card is refreshed, not put up again, so the generation stays 1 and the store is not
    // asked to mark it a second time.
    EXPECT_EQ(generation(), 1U);
    EXPECT_EQ(marked.size(), 1U);
}

TEST_F(ReminderCardsTest, ATaskTheStoreDoesNotMarkIsTakenDownAgain)
{
    tasks.tasks = { task("water") };
    mark_answer = false;
    // The store answers false when asked to mark the task, and the card is withdrawn in the same
    // evaluation.
    evaluate();
    EXPECT_FALSE(record().card_held());
    EXPECT_EQ(generation(), 2U); // put up, then withdrawn
    EXPECT_FALSE(visible("reminder"));
    EXPECT_EQ(reminder_events(), 1); // from the withdrawal
}

TEST_F(ReminderCardsTest, NoCardGoesUpWhileTheDesktopIsBusy)
{
    tasks.tasks = { task("water") };
    due = delivery("d1", { { "m1", "pending", 1 } });
    struct Case {
        const char* name;
        std::function<void()> busy;
        std::function<void()> free;
    };
    // Each case makes the desktop busy for a single evaluation and then frees it again, so each
    // case tests one condition. The work event is then neither shown nor queued, and no delivery
    // is claimed.
    const std::vector<Case> cases {
        { "hover pinned", [&] { (*shell->hover.lock())->pinned = true; },
            [&] { (*shell->hover.lock())->pinned = false; } },
        { "pointer on the pet", [&] { (*shell->hover.lock())->pet = true; },
            [&] { (*shell->hover.lock())->pet = false; } },
        { "hover window shown", [&] { (void)fake.windows.show("hover"); }, [&] { (void)fake.windows.hide("hover"); } },
        { "pet hidden", [&] { (void)fake.windows.hide("pet"); }, [&] { (void)fake.windows.show("pet"); } },
        { "session locked", [&] { fake.session.set_interactive(false); }, [&] { fake.session.set_interactive(true); } },
        { "dragging", [&] { shell->dragging.store(true); }, [&] { shell->dragging.store(false); } },
    };
    for (const Case& c : cases) {
        c.busy();
        evaluate(work("lunch"));
        // The queue is pumped as well to show that nothing was left waiting.
        pump_work_reminder_queue(*shell);
        EXPECT_FALSE(record().card_held()) << c.name;
        EXPECT_TRUE(record().work_queue.empty()) << c.name;
        EXPECT_EQ(claims, 0) << c.name;
        c.free();
    }
}

TEST_F(ReminderCardsTest, CareTaskAndManualCardsWaitSixtyWholeSecondsAfterTheLastCardButWorkCardsDoNot)
{
    tasks.tasks = { task("water") };
    evaluate();
    ASSERT_TRUE(record().task_card);
    withdraw();

    // 59.9 s after the last card, the task is still withheld.
    pass(59900ms);
    evaluate();
    EXPECT_FALSE(record().card_held()) << "59.9 s is not enough";
    due = delivery("d1", { { "m1", "pending", 1 } });
    // Resets the counter so that only this evaluation's claims are counted.
    claims = 0;
    evaluate();
    EXPECT_EQ(claims, 0) << "nothing is claimed before the pacing allows a card";

    // A work reminder is not paced, and while it is up nothing else comes.
    evaluate(work("lunch"));
    // The work card goes up even though pacing still blocks the other kinds.
    ASSERT_TRUE(record().work_card);
    withdraw();

    // Sixty seconds later both the task and the delivery are due, and the delivery is shown.
    pass(60s);
    evaluate();
    EXPECT_TRUE(record().manual_card) << "the user's own reminders come before the care tasks";
}

TEST_F(ReminderCardsTest, AnEvaluationOvertakenByADismissalOrTooLateShowsNothing)
{
    tasks.tasks = { task("water") };
    ReminderEvaluation e;
    e.tasks = tasks;
    e.work = work("lunch");
    e.at = fake.clock.now_monotonic();
    e.generation = generation();
    withdraw(); // the page dismissed in between: the generation moved on
    // The evaluation's generation no longer matches, so it is ignored as a whole.
    evaluate_reminder_cards(*shell, e);
    EXPECT_FALSE(record().card_held());

    e.generation = generation();
    // The generation now matches, but e.at is 5001 ms in the past, which is too late.
    pass(5001ms);
    fake.clock.set_utc(kTen); // the work reminder itself is still fresh
    evaluate_reminder_cards(*shell, e);
    EXPECT_FALSE(record().card_held());
    EXPECT_TRUE(record().work_queue.empty()) << "its work reminder is lost";
}

TEST_F(ReminderCardsTest, WorkRemindersQueueBehindACardAndAgeOutAtTenMinutes)
{
    tasks.tasks = { task("water") };
    evaluate();
    ASSERT_TRUE(record().task_card);

    // Two wait; a third, a repeat and ones from the future or 600 s old are discarded.
    evaluate(work("lunch", 30s), false);
    evaluate(work("off", 20s), false);
    // The queue already holds two, so this third one is dropped, as is the repeated lunch below.
    WorkCard third = work("extra", 10s);
    third.id = "work:2026-03-02:extra";
    evaluate(third, false);
    evaluate(work("lunch", 0s), false);
    ASSERT_EQ(record().work_queue.size(), 2U);
    EXPECT_EQ(record().work_queue.front().card.kind, "lunch");

    // A care task never goes up while a work reminder waits; the pump puts the oldest up at once.
    withdraw();
    pass(60s);
    evaluate();
    EXPECT_FALSE(record().task_card);
    pump_work_reminder_queue(*shell);
    ASSERT_TRUE(record().work_card);
    EXPECT_EQ(record().work_card->kind, "lunch");
    EXPECT_EQ(presented, (std::vector<std::string> { "work:2026-03-02:lunch" }));

    // The other entry reaches 600 s since it came due while the lunch card is up, and is dropped.
    withdraw();
    // The off reminder came due 20 s before the fixed time. After 60 s and 580 s more it is 660 s
    // old, past the limit, so the pump drops it and nothing goes up.
    pass(580s);
    pump_work_reminder_queue(*shell);
    EXPECT_FALSE(record().card_held());
    EXPECT_TRUE(record().work_queue.empty());

    // An age of exactly 600 s is rejected, as is one second in the future. The wall clock is reset
    // each time because the earlier passes moved it.
    for (std::chrono::seconds age : { 600s, -1s }) {
        fake.clock.set_utc(kTen);
        evaluate(work("lunch", age), false);
        EXPECT_FALSE(record().card_held()) << age.count();
    }
}

TEST_F(ReminderCardsTest, AWorkReminderRecordedBeforeIsShownAndWithdrawnAtOnce)
{
    // The store reports the id as already presented, so the card goes up and comes down in one
    // evaluation: generation 2, one triple of events.
    presented = { "work:2026-03-02:off" };
    evaluate(work("off"), false);
    EXPECT_FALSE(record().card_held());
    EXPECT_EQ(generation(), 2U);
    EXPECT_FALSE(visible("reminder"));
    EXPECT_EQ(reminder_events(), 1);

    // A switched-off kind is never shown.
    switches = { false, true };
    // The first switch covers lunch reminders, so a switched-off lunch never goes up and the
    // generation stays where it was.
    evaluate(work("lunch"), false);
    EXPECT_FALSE(record().card_held());
    EXPECT_EQ(generation(), 2U);
}

// A restored backup replaces what the due work reminders were worked out from: the clock starts
// again from now and no card of the replaced content stays up or waits.
TEST_F(ReminderCardsTest, AResetAfterARestoreRestartsTheClockAndDropsTheShownAndQueuedWorkCards)
{
    evaluate(work("off"), false);
    ASSERT_TRUE(record().work_card);
    evaluate(work("lunch", 5s), false);
    ASSERT_EQ(record().work_queue.size(), 1U);
    const int resets = clock_resets.load();

    // The reset is posted to the main thread and takes effect only once the loop is pumped.
    post_reminder_reset(*shell);
    fake.main_thread.run_until_idle();

    EXPECT_EQ(clock_resets.load(), resets + 1);
    EXPECT_TRUE(record().work_queue.empty());
    EXPECT_FALSE(record().card_held());
    EXPECT_FALSE(visible("reminder"));
}

TEST_F(ReminderCardsTest, SwitchingLunchOffKeepsTheShownCardWithANoteAndDropsQueuedLunches)
{
    evaluate(work("off"), false);
    ASSERT_TRUE(record().work_card);
    evaluate(work("lunch", 5s), false);
    ASSERT_EQ(record().work_queue.size(), 1U);
    fake.journal.clear();

    // Lunch is turned off and off-work left on. The queued lunch is dropped, while the shown
    // off-work card is left untouched and no events go out.
    apply_work_reminder_settings(*shell, false, true);
    EXPECT_TRUE(record().work_queue.empty());
    EXPECT_FALSE(record().resolution) << "the shown card is an end-of-work card, still on";
    EXPECT_EQ(reminder_events(), 0);

    // Turning off-work reminders off keeps the shown card but gives it the disabled note. This
    // sends one triple of events without stepping the generation.
    apply_work_reminder_settings(*shell, true, false);
    ASSERT_TRUE(record().resolution);
    EXPECT_EQ(*record().resolution, (ReminderResolution { "disabled", "作息提醒已关闭", "已更新提醒设置。" }));
    EXPECT_TRUE(record().work_card);
    EXPECT_EQ(generation(), 1U);
    EXPECT_EQ(reminder_events(), 1);
}

TEST_F(ReminderCardsTest, AHeldTaskCardGetsTheFirstMatchingClosingNoteAndThenStaysAsItIs)
{
    struct Case {
        const char* name;
        std::optional<TaskCard> now_reads; // none: gone from the list
        bool allowed;
        std::optional<std::string> kind;
    };
    TaskCard disabled = task("water");
    disabled.enabled = false;
    // Notes are matched in this order. A missing task gets updated; a completed, skipped or
    // expired status gets its own kind even with reminders off; a disabled task or reminders off
    // gets disabled; a task snoozed to later gets snoozed and one snoozed but due again gets none;
    // a pending task past its end gets expired; any other status gets updated.
    const std::vector<Case> cases {
        { "gone", std::nullopt, true, "updated" },
        { "completed", task("water", "x", "y", "completed"), true, "completed" },
        { "skipped", task("water", "x", "y", "skipped"), false, "skipped" },
        { "expired", task("water", "x", "y", "expired"), true, "expired" },
        { "disabled", disabled, true, "disabled" },
        { "reminders off", task("water"), false, "disabled" },
        { "snoozed ahead", task("water", "2026-03-02T10:10:00Z", "2026-03-02T10:30:00Z", "snoozed"), true, "snoozed" },
        { "snoozed and due again", task("water", "2026-03-02T09:00:00Z", "2026-03-02T10:30:00Z", "snoozed"), true,
            std::nullopt },
        { "pending past its end", task("water", "2026-03-02T09:00:00Z", "2026-03-02T10:00:00Z"), true, "expired" },
        { "other status", task("water", "x", "y", "archived"), true, "updated" },
    };
    // Each case withdraws and then holds a fresh water card, so no earlier note carries over.
    for (const Case& c : cases) {
        {
            auto r = shell->reminder.lock();
            withdraw_reminder_cards(**r);
            (*r)->task_card = task("water");
        }
        TaskCardList list { {}, c.allowed };
        if (c.now_reads)
            list.tasks.push_back(*c.now_reads);
        Result<std::optional<TaskCard>> card = refresh_task_card(*shell, list);
        ASSERT_TRUE(card) << c.name;
        const std::optional<ReminderResolution> note = record().resolution;
        EXPECT_EQ(note ? std::optional(note->kind) : std::nullopt, c.kind) << c.name;
        // The returned card carries the status from the fresh read.
        if (c.now_reads) {
            EXPECT_EQ((*card)->status, c.now_reads->status) << c.name;
        }
    }

    // Once completed, a later snooze of the task no longer changes the card.
    {
        auto r = shell->reminder.lock();
        withdraw_reminder_cards(**r);
        (*r)->task_card = task("water");
    }
    // Once the completed note is set, a later snoozed read changes neither the note nor the card's
    // status.
    ASSERT_TRUE(refresh_task_card(*shell, { { task("water", "x", "y", "completed") }, true }));
    EXPECT_EQ(record().resolution->title, "这次关怀已完成");
    ASSERT_TRUE(refresh_task_card(*shell, { { task("water", "2026-03-02T10:10:00Z", "z", "snoozed") }, true }));
    EXPECT_EQ(record().resolution->title, "这次关怀已完成");
    EXPECT_EQ(record().task_card->status, "completed");
}

TEST_F(ReminderCardsTest, TheManualClosingNoteNamesTheSingleReminderOrTheBatch)
{
    // On a one-reminder card, a matching id gets its own note when completed or cancelled, a
    // further note when still pending with the same third value (3), and another with a higher
    // one. A different id, a two-reminder card or an empty list gets the batch note.
    const ManualCard one = delivery("d", { { "m1", "pending", 3 } });
    struct Case {
        ManualCardReminder listed;
        const char* title;
    };
    for (const Case& c :
        { Case { { "m1", "completed", 4 }, "这条提醒已完成" }, Case { { "m1", "cancelled", 4 }, "这条提醒已取消" },
            Case { { "m1", "pending", 3 }, "这条提醒暂不可操作" }, Case { { "m1", "pending", 4 }, "这条提醒已更新" },
            Case { { "m2", "pending", 1 }, "这批提醒已处理或更新" } })
        EXPECT_EQ(manual_card_resolution(one, { c.listed }).title, c.title) << c.title;
    const ManualCard two = delivery("d", { { "m1", "pending", 3 }, { "m2", "pending", 1 } });
    EXPECT_EQ(manual_card_resolution(two, { { "m1", "completed", 4 } }).title, "这批提醒已处理或更新");
    EXPECT_EQ(manual_card_resolution(one, {}).title, "这批提醒已处理或更新");
}

TEST_F(ReminderCardsTest, AManualClaimIsHandedBackWhenTheWindowCannotBePlacedAndClaimedAgainLater)
{
    due = delivery("d1", { { "m1", "pending", 1 } });
    // Sizing the reminder window fails, so the claim is released, nothing is held and the
    // generation does not step.
    fake.failures.fail_next("set_size", "reminder", "no room");
    evaluate();
    EXPECT_FALSE(record().card_held());
    EXPECT_EQ(released, (std::vector<std::string> { "d1" }));
    EXPECT_EQ(generation(), 0U);

    // Nothing was shown, so the next evaluation claims the same delivery again.
    evaluate();
    ASSERT_TRUE(record().manual_card);
    EXPECT_EQ(record().manual_card->id, "d1");
    EXPECT_EQ(reminder_events(), 1);

    // Done elsewhere: the next evaluation's refresh finds the delivery gone and notes it.
    reload.reminders = { { "m1", "completed", 2 } };
    evaluate();
    ASSERT_TRUE(record().resolution);
    EXPECT_EQ(record().resolution->kind, "completed");
    EXPECT_EQ(generation(), 1U);

    // Closing hands the claim back.
    close_reminder_window(*shell);
    EXPECT_EQ(released, (std::vector<std::string> { "d1", "d1" }));
}

TEST_F(ReminderCardsTest, TheWindowGoesRightOfAPetAtTheLeftEdgeAndStaysInsideTheWorkArea)
{
    // At scale 1.25 the card is 450 x 362.5, which becomes 363, with a gap of 13. A pet at x 5
    // leaves no room on the left, so the card goes to 5 + 225 + 13 = 243. With bottoms aligned,
    // the top would be 50 + 263 − 363 = −50, which is clamped to 0.
    fake.windows.set_monitors({ FakeWindowSystem::make_monitor("DP-1", { 0, 0, 1920, 1080 }, 1.25, 40) });
    fake.windows.update("pet", [](platform::fake::FakeWindow& w) {
        w.position = { 5, 50 };
        w.size = { 225, 263 };
    });
    ASSERT_TRUE(place_reminder_window(*shell));
    const auto window = fake.windows.window("reminder");
    EXPECT_EQ(window->size, (PhysSize { 450, 363 })); // 362.5 rounds away from zero
    // Right of the pet with a gap of round(12.5) = 13; the top is pinned to the work area.
    EXPECT_EQ(window->position, (PhysPoint { 5 + 225 + 13, 0 }));

    // A work area narrower than the window: it starts at the area's left edge.
    fake.windows.set_monitors({ FakeWindowSystem::make_monitor("small", { 0, 0, 300, 1080 }, 1.0, 40) });
    // A 300-wide area is narrower than the 450-wide card, so x is the area's left edge, 0.
    fake.windows.update("pet", [](platform::fake::FakeWindow& w) { w.position = { 100, 800 }; });
    ASSERT_TRUE(place_reminder_window(*shell));
    EXPECT_EQ(fake.windows.window("reminder")->position.x, 0);
}

TEST_F(ReminderCardsTest, DismissalsWithdrawOnlyTheMatchingCard)
{
    tasks.tasks = { task("water") };
    evaluate();
    ASSERT_TRUE(record().task_card);
    fake.journal.clear();

    // A different task id, a work dismissal naming a task, and a delivery dismissal at the stale
    // generation 0 are each ignored without events.
    ASSERT_TRUE(dismiss_reminder_card(*shell, { ReminderDismissal::Kind::Task, "other", 0 }));
    ASSERT_TRUE(dismiss_reminder_card(*shell, { ReminderDismissal::Kind::Work, "water", 0 }));
    ASSERT_TRUE(dismiss_reminder_card(*shell, { ReminderDismissal::Kind::Delivery, {}, 0 }));
    EXPECT_TRUE(record().task_card);
    EXPECT_EQ(generation(), 1U);
    EXPECT_EQ(reminder_events(), 0);

    // The matching task id is enough, even though generation 0 is passed with it.
    ASSERT_TRUE(dismiss_reminder_card(*shell, { ReminderDismissal::Kind::Task, "water", 0 }));
    EXPECT_FALSE(record().card_held());
    EXPECT_FALSE(visible("reminder"));
    EXPECT_EQ(reminder_events(), 1);

    // The current generation with nothing held still moves the generation on, silently.
    fake.journal.clear();
    // Generation 2 is current after the withdrawal, so this steps to 3 with nothing to withdraw
    // and no events.
    ASSERT_TRUE(dismiss_reminder_card(*shell, { ReminderDismissal::Kind::Delivery, {}, 2 }));
    EXPECT_EQ(generation(), 3U);
    EXPECT_EQ(reminder_events(), 0);
}

TEST_F(ReminderCardsTest, TheDeliveryIsReadRefreshedAndConfirmedOnlyForTheShownCard)
{
    due = delivery("d1", { { "m1", "pending", 1 } });
    evaluate();
    ASSERT_TRUE(record().manual_card);
    // The reload returns the same delivery, so the read refreshes it unchanged.
    reload.delivery = delivery("d1", { { "m1", "pending", 1 } });

    Result<ReminderDelivery> read = load_reminder_delivery_on_main_thread(*shell);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->generation, 1U);
    ASSERT_TRUE(read->manual);
    EXPECT_FALSE(read->task || read->work || read->resolution);

    // The store is asked only when the generation is current, the delivery id matches and the
    // reminder window is visible.
    EXPECT_EQ(ack_delivery_on_main_thread(*shell, 0, "d1"), Result<bool>(false)) << "stale generation";
    EXPECT_EQ(ack_delivery_on_main_thread(*shell, 1, "d2"), Result<bool>(false)) << "another delivery";
    (void)fake.windows.hide("reminder");
    EXPECT_EQ(ack_delivery_on_main_thread(*shell, 1, "d1"), Result<bool>(false)) << "hidden window";
    EXPECT_TRUE(acked.empty());
    (void)fake.windows.show("reminder");
    EXPECT_EQ(ack_delivery_on_main_thread(*shell, 1, "d1"), Result<bool>(true));
    EXPECT_EQ(acked, (std::vector<std::string> { "d1" }));
    // Acknowledging does not step the generation.
    EXPECT_EQ(generation(), 1U);

    // With the session locked the read withdraws everything and answers the empty record.
    fake.session.set_interactive(false);
    // With the session locked, the read withdraws the card, releases the claim and steps to
    // generation 2 before answering.
    read = load_reminder_delivery_on_main_thread(*shell);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->generation, 2U);
    EXPECT_FALSE(read->manual);
    EXPECT_FALSE(visible("reminder"));
    EXPECT_EQ(released, (std::vector<std::string> { "d1" }));
}

TEST_F(ReminderCardsTest, TheTaskCardQueryRefreshesOnlyAHeldTaskCard)
{
    evaluate(work("lunch"), false);
    ASSERT_TRUE(record().work_card);
    // With a work card held, the task query answers none and leaves the work card in place.
    EXPECT_EQ(get_task_reminder(*shell), Result<std::optional<TaskCard>>(std::nullopt));
    EXPECT_TRUE(record().work_card);
    Result<std::optional<WorkCard>> shown = get_work_reminder(*shell);
    ASSERT_TRUE(shown && *shown);
    EXPECT_EQ((*shown)->kind, "lunch");
    withdraw();

    pass(60s);
    // The wall clock returns to the fixed time, while monotonic time keeps the 60 s that pacing
    // needs.
    fake.clock.set_utc(kTen);
    tasks.tasks = { task("water") };
    evaluate();
    ASSERT_TRUE(record().task_card);
    // The store now reads the task as completed, and the query refreshes the held task card from
    // it.
    tasks.tasks = { task("water", "x", "y", "completed") };
    Result<std::optional<TaskCard>> card = get_task_reminder(*shell);
    ASSERT_TRUE(card && *card);
    EXPECT_EQ((*card)->status, "completed");
    EXPECT_EQ(record().resolution->title, "这次关怀已完成");
}

TEST_F(ReminderCardsTest, APoisonedReminderLockAnswersTheShellText)
{
    try {
        // The exception leaves while the guard is held, and the lock counts as poisoned from then
        // on.
        auto guard = shell->reminder.lock();
        throw std::runtime_error("a holder ends abnormally");
    } catch (const std::runtime_error&) {
    }
    const std::string text { poison_text::kShell };
    EXPECT_EQ(get_work_reminder(*shell).error(), text);
    EXPECT_EQ(load_reminder_delivery_on_main_thread(*shell).error(), text);
    EXPECT_EQ(dismiss_reminder_card(*shell, { ReminderDismissal::Kind::Delivery, {}, 0 }).error(), text);
    // The background operations do nothing.
    tasks.tasks = { task("water") };
    // Fields in order: work event, tasks, time, generation. The evaluation finds the lock poisoned
    // and does nothing, so no task is marked.
    evaluate_reminder_cards(*shell, { std::nullopt, tasks, fake.clock.now_monotonic(), 0 });
    pump_work_reminder_queue(*shell);
    EXPECT_TRUE(marked.empty());
}

} // namespace
} // namespace app::shell::testing
