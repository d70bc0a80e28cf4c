/*
 * Connects the shell's reminder-card steps to the stores. Each step looks up its service in the
 * registry and holds that store's lock only around the record operation. Cards are built from the
 * records after the lock is released. Care-task and user-reminder steps use the main store. The
 * work-reminder ticker reads the work day under the main store's lock, then evaluates against the
 * work reminders' own service. A missing service or failed lock becomes a failure text, except in
 * the ticker, where any failure just means no card.
 */
#include "lib/app/reminder_card_steps.hpp"

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "lib/app/app.hpp"
#include "lib/app/store_lock.hpp"
#include "manual_reminders/manual_delivery_json.hpp"
#include "shell/shell.hpp"
#include "store/app_store.hpp"
#include "store/state_store.hpp"
#include "task_replanning/task_operations.hpp"
#include "task_statistics/task_records.hpp"
#include "task_statistics/task_records_json.hpp"
#include "work_reminders/evaluation.hpp"
#include "work_reminders/work_day_context.hpp"
#include "work_reminders/work_reminder_records_json.hpp"
#include "work_reminders/work_reminders.hpp"

namespace app::lib {

namespace {

// A poisoned store as the care-task card's loader reports it.
constexpr char kStoreUnavailableText[] = "本地存档暂时不可用。";

// A care-task card carries the fields the shell compares, plus the whole task as its own JSON
// writer writes it.
shell::TaskCard task_card_of(const task_statistics::DailyTask& task)
{
    return { task.id, task.status, task.enabled, task.reminder_eligible, task.available_at, task.expires_at,
        task_statistics::write_daily_task_json(task) };
}

shell::WorkCard work_card_of(const work_reminders::WorkReminderEvent& event)
{
    return { event.id, event.occurred_at, event.kind, work_reminders::write_work_reminder_event_json(event) };
}

// A missing store and a failed lock report the same fixed text; only a failure of the listing
// itself passes its own error through.
Result<shell::TaskCardList> load_today_tasks(App& app)
{
    auto* store = app.services().get<store::AppStore>();
    if (store == nullptr)
        return fail(std::string(kStoreUnavailableText));
    auto guard = store->lock();
    if (!guard)
        return fail(std::string(kStoreUnavailableText));
    Result<task_statistics::DailyTasks> tasks = task_replanning::list_daily_tasks(**guard, read_utc_now(app));
    // The lock goes before the cards are built, so the JSON writing for every task runs outside
    // it.
    guard->release();
    if (!tasks)
        return fail(std::move(tasks.error()));
    shell::TaskCardList list;
    list.reminders_allowed = tasks->reminders_allowed;
    for (const task_statistics::DailyTask& task : tasks->tasks)
        list.tasks.push_back(task_card_of(task));
    return list;
}

// Unlike the task list, a lock failure here passes the lock's own error through; only a missing
// store reports the main store's poison text.
Result<bool> mark_task_reminded(App& app, std::string_view id, platform::WallTime now)
{
    auto* store = app.services().get<store::AppStore>();
    if (store == nullptr)
        return fail(std::string(poison_text::kMainStore));
    auto guard = store->lock();
    if (!guard)
        return fail(std::move(guard.error()));
    // The wall time is turned into an Instant here, inside the lock, just before the mark.
    Result<bool> marked = task_replanning::mark_task_reminded(**guard, id, Instant::from_time_point(now));
    guard->release();
    return marked;
}

// The ticker's work-reminder evaluation: today's work day under the store lock, released before the
// reminders' own lock is taken; every failure yields no reminder.
std::optional<shell::WorkCard> tick_work_reminders(App& app, platform::WallTime wall_now, bool window_allowed)
{
    auto* reminders = app.services().get<work_reminders::WorkReminders>();
    if (reminders == nullptr)
        return std::nullopt;
    const Instant now = Instant::from_time_point(wall_now);
    // This stays empty when the store is missing, its lock fails or the load fails, and the
    // evaluation below still runs without a work-day context.
    std::optional<work_reminders::WorkDayContext> context;
    if (auto* store = app.services().get<store::AppStore>()) {
        if (auto guard = store->lock()) {
            Result<std::optional<work_reminders::WorkDayContext>> loaded
                = work_reminders::load_work_day_context(**guard, now);
            guard->release();
            if (loaded)
                context = std::move(*loaded);
        }
    }
    // The bool picks the evaluation's window choice. A failed evaluation and one that yields no
    // event both end as no card.
    Result<std::optional<work_reminders::WorkReminderEvent>> event
        = work_reminders::tick_work_reminders(*reminders, context, now,
            window_allowed ? work_reminders::ReminderWindow::MayShow : work_reminders::ReminderWindow::MayNotShow);
    if (!event || !*event)
        return std::nullopt;
    return work_card_of(**event);
}

shell::ManualCardReminder manual_card_reminder_of(const manual_reminders::ManualReminder& reminder)
{
    return { reminder.id, reminder.status, reminder.revision };
}

shell::ManualCard manual_card_of(const manual_reminders::ManualDelivery& delivery)
{
    shell::ManualCard card;
    card.id = delivery.id;
    card.total_count = delivery.total_count;
    for (const manual_reminders::ManualReminder& reminder : delivery.reminders)
        card.reminders.push_back(manual_card_reminder_of(reminder));
    // The card's JSON is the whole delivery as its record writer writes it, including every
    // reminder, not just the summarised fields above.
    card.json = json::write_record(delivery);
    return card;
}

// The store for the manual card's steps; a poisoned (or missing) store answers `poisoned_text`.
template<typename Operation>
auto with_card_store(App& app, std::string_view poisoned_text, Operation&& operation)
    -> std::invoke_result_t<Operation&, sql::Connection&>
{
    auto* store = app.services().get<store::AppStore>();
    if (store == nullptr)
        return fail(std::string(poisoned_text));
    auto guard = store->lock();
    // The lock's own error is dropped in favour of the caller's text, so each manual step reports
    // the poison text it chose.
    if (!guard)
        return fail(std::string(poisoned_text));
    // The operation runs while the guard is held; its result, success or failure, is returned
    // unchanged once the lock is released.
    auto result = operation(**guard);
    guard->release();
    return result;
}

// Claims the user's due reminders for a card, once a pet is adopted.
Result<std::optional<shell::ManualCard>> claim_manual_card(App& app, Instant now)
{
    return with_card_store(
        app, poison_text::kMainStore, [now](sql::Connection& connection) -> Result<std::optional<shell::ManualCard>> {
            // A failure to load the state returns that error. No adoption time means an empty
            // result before any claim is tried, so no reminder is claimed while no pet is adopted.
            APP_ASSIGN_OR_RETURN(store::State state, store::load_state(connection));
            if (!state.adopted_at)
                return std::optional<shell::ManualCard> {};
            APP_ASSIGN_OR_RETURN(std::optional<manual_reminders::ManualDelivery> delivery,
                manual_reminders::claim_manual_delivery(connection, now, manual_reminders::kShellDeliveryLimit));
            if (!delivery)
                return std::optional<shell::ManualCard> {};
            return std::optional(manual_card_of(*delivery));
        });
}

// The shown card's delivery again, or, when it is gone, the reminders as they stand now.
Result<shell::ManualCardReload> reload_manual_card(App& app, std::string_view delivery_id, Instant now)
{
    return with_card_store(
        app, poison_text::kShell, [&](sql::Connection& connection) -> Result<shell::ManualCardReload> {
            shell::ManualCardReload reload;
            // The delivery is tried first. When it is gone, the code falls back to the shell's
            // reminder list and leaves reload.delivery unset.
            APP_ASSIGN_OR_RETURN(std::optional<manual_reminders::ManualDelivery> delivery,
                manual_reminders::load_manual_delivery(connection, delivery_id, now));
            if (delivery) {
                reload.delivery = manual_card_of(*delivery);
                return reload;
            }
            APP_ASSIGN_OR_RETURN(std::vector<manual_reminders::ManualReminder> reminders,
                manual_reminders::list_manual_reminders_for_shell(connection));
            for (const manual_reminders::ManualReminder& reminder : reminders)
                reload.reminders.push_back(manual_card_reminder_of(reminder));
            return reload;
        });
}

} // namespace

// Every step captures `app` by reference, so the App must outlive the filled steps table.
void fill_reminder_card_steps(App& app, shell::ShellSteps& steps)
{
    steps.load_today_tasks = [&app] { return load_today_tasks(app); };
    steps.mark_task_reminded
        = [&app](std::string_view id, platform::WallTime now) { return mark_task_reminded(app, id, now); };
    steps.tick_work_reminders
        = [&app](platform::WallTime now, bool window_allowed) { return tick_work_reminders(app, now, window_allowed); };
    // The lunch and end-of-work switches are returned in that order. A missing service fails with
    // the work-reminders poison text instead of a default.
    steps.load_work_reminder_switches = [&app]() -> Result<std::pair<bool, bool>> {
        auto* reminders = app.services().get<work_reminders::WorkReminders>();
        if (reminders == nullptr)
            return fail(std::string(poison_text::kWorkReminders));
        APP_ASSIGN_OR_RETURN(
            work_reminders::WorkReminderSettings settings, work_reminders::load_work_reminder_settings(*reminders));
        return std::pair { settings.lunch_enabled, settings.off_enabled };
    };
    steps.mark_work_reminder_presented = [&app](std::string_view id, platform::WallTime now) -> Result<bool> {
        auto* reminders = app.services().get<work_reminders::WorkReminders>();
        if (reminders == nullptr)
            return fail(std::string(poison_text::kWorkReminders));
        return work_reminders::mark_work_reminder_presented(*reminders, id, Instant::from_time_point(now));
    };
    steps.claim_manual_delivery
        = [&app](platform::WallTime now) { return claim_manual_card(app, Instant::from_time_point(now)); };
    steps.reload_manual_delivery = [&app](std::string_view id, platform::WallTime now) {
        return reload_manual_card(app, id, Instant::from_time_point(now));
    };
    // The result is discarded, so a poisoned store or a failed release goes unnoticed by the
    // shell.
    steps.release_manual_delivery = [&app](std::string_view id) {
        (void)with_card_store(app, poison_text::kMainStore,
            [id](sql::Connection& connection) { return manual_reminders::release_manual_delivery(connection, id); });
    };
    // Acknowledgement, like reload, reports a poisoned store with the shell's text, while claim
    // and release use the main store's.
    steps.ack_manual_delivery = [&app](std::string_view id, platform::WallTime now) {
        return with_card_store(app, poison_text::kShell, [&](sql::Connection& connection) {
            return manual_reminders::ack_manual_delivery(connection, id, Instant::from_time_point(now));
        });
    };
}

} // namespace app::lib
