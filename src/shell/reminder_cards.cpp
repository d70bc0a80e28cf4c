/*
 * Decides when the reminder window shows a card (a work reminder, a care-task card or a manual
 * delivery) and keeps that card's state in the locked ReminderRecord, which the ticker thread and
 * the main thread both use. Evaluations carry a generation and a monotonic time, and ones that are
 * stale or superseded are dropped. Work reminders pass through a bounded queue, while task and
 * manual cards are paced. A card goes up in a fixed order: the window is placed beside the pet,
 * put_up records the card and raises the generation, the window is shown, and then a shell step
 * records the showing; a failure at any point closes the window, which withdraws every card and
 * releases a claimed delivery. Held cards are refreshed against new data and get a closing note
 * (resolution) instead of vanishing, and every change is announced through the three reminder
 * events.
 */
#include "shell/reminder_cards.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "base/time/rfc3339.hpp"
#include "shell/activity.hpp"
#include "shell/window_math.hpp"

namespace app::shell {

namespace {

// The closing notes of a care-task card that more than one state of the task leads to.
constexpr char kCareUpdatedTitle[] = "这次关怀已更新";
// Shared by the "expired" status and by a snoozed or pending task that lies outside its time
// window.
constexpr char kCareExpiredTitle[] = "这次关怀已过期";
constexpr char kCareExpiredMessage[] = "本次不再发放奖励，下一轮再见。";

using std::chrono::duration_cast;
using std::chrono::nanoseconds;
using std::chrono::seconds;

// Builds a note that owns copies of its three texts, so callers may pass literals or views.
ReminderResolution resolution(std::string_view kind, std::string_view title, std::string_view message)
{
    return { std::string(kind), std::string(title), std::string(message) };
}

bool interactive(ShellState& shell)
{
    return shell.platform.session.is_interactive();
}

Instant utc_now(ShellState& shell)
{
    return Instant::from_time_point(shell.platform.clock.now_utc());
}

platform::MonoTime mono_now(ShellState& shell)
{
    return shell.platform.clock.now_monotonic();
}

// Strictly greater: an evaluation exactly kEvaluationFreshness old still counts as fresh.
bool stale_evaluation(ShellState& shell, platform::MonoTime evaluated_at)
{
    return mono_now(shell) - evaluated_at > kEvaluationFreshness;
}

// Whether a new care-task or manual card may go up: 60 whole seconds since the last card.
bool paced(const ReminderRecord& reminder, platform::MonoTime now)
{
    // A record with no card shown yet always passes. duration_cast truncates toward zero, so 59.9
    // s counts as 59 and does not pass.
    return !reminder.card_shown_at || duration_cast<seconds>(now - *reminder.card_shown_at) >= kCardPacing;
}

void drop_stale_queue_entries(ReminderRecord& reminder, platform::MonoTime now)
{
    // Entries are aged on the monotonic clock. The bound is inclusive, matching fresh_work_age's
    // `>=`.
    std::erase_if(reminder.work_queue,
        [now](const QueuedWorkCard& entry) { return now - entry.occurred >= kWorkReminderMaxAge; });
}

// The work reminder's age on the UTC clock, when it lies in 0 .. 600 s.
std::optional<nanoseconds> fresh_work_age(const WorkCard& card, Instant now)
{
    // The age is negative when the occurrence lies ahead of the UTC clock, and such a card counts
    // as not fresh.
    const nanoseconds age { nanos_between(card.occurred_at, now) };
    if (age < nanoseconds::zero() || age >= kWorkReminderMaxAge)
        return std::nullopt;
    return age;
}

bool kind_enabled(std::string_view kind, bool lunch_enabled, bool off_enabled)
{
    // Only the "lunch" and "off" kinds can be enabled. Any other kind is always off, so it is
    // never shown and apply_work_reminder_settings drops it from the queue.
    return (kind == "lunch" && lunch_enabled) || (kind == "off" && off_enabled);
}

// Marks a new card as put up: the generation rises, the pacing clock restarts and an old note goes.
void put_up(ReminderRecord& reminder, platform::MonoTime now)
{
    // Raising the generation makes evaluations, interaction flags and dismissals tied to the old
    // generation stop matching.
    ++reminder.generation;
    reminder.card_shown_at = now;
    reminder.resolution.reset();
    reminder.interacting = false;
}

// Always on top, shown, and seen to be visible.
bool show_window(ShellState& shell)
{
    platform::WindowSystem& windows = shell.platform.windows;
    // Short-circuits, so the window is not shown if making it topmost fails. An error from
    // is_visible counts as not visible.
    if (!windows.set_always_on_top(kReminderWindow, true) || !windows.show(kReminderWindow))
        return false;
    Result<bool> visible = windows.is_visible(kReminderWindow);
    return visible && *visible;
}

bool placed(ShellState& shell)
{
    // Both the placement and the window's existence are required; callers treat false as "do not
    // put a card up".
    return place_reminder_window(shell) && shell.platform.windows.has_window(kReminderWindow);
}

std::optional<Instant> parse_time(const std::string& text)
{
    // A text that does not parse gives none. Callers then treat the task as ineligible or, for a
    // held card, as expired.
    Result<Instant> parsed = parse_rfc3339(text);
    if (!parsed)
        return std::nullopt;
    return *parsed;
}

// The closing note of a held care-task card whose task now reads `task` (none: no longer listed).
std::optional<ReminderResolution> task_card_resolution(const TaskCard* task, bool reminders_allowed, Instant now)
{
    // The terminal statuses come first, so they win even when reminders are off. Only a snoozed or
    // pending task inside [available, expires) keeps the card live (none). For example, a pending
    // task available 09:00 and expiring 10:00 gives "expired" at exactly 10:00.
    if (task == nullptr)
        return resolution("updated", kCareUpdatedTitle, "请在日常陪伴中查看最新安排。");
    const std::string& status = task->status;
    if (status == "completed")
        return resolution("completed", "这次关怀已完成", "已经记进今天的陪伴记录。");
    if (status == "skipped")
        return resolution("skipped", "已跳过这次提醒", "下次关怀再一起完成。");
    if (status == "expired")
        return resolution("expired", kCareExpiredTitle, kCareExpiredMessage);
    if (!(reminders_allowed && task->enabled))
        return resolution("disabled", "这次关怀已停止", "规则已更新，本次不可继续操作。");
    const std::optional<Instant> available = parse_time(task->available_at);
    const std::optional<Instant> expires = parse_time(task->expires_at);
    if (status == "snoozed" && available && now < *available)
        return resolution("snoozed", "已推迟这次提醒", "到新的提醒时间会再次通知你。");
    if (status == "snoozed" || status == "pending") {
        if (available && expires && *available <= now && now < *expires)
            return std::nullopt;
        return resolution("expired", kCareExpiredTitle, kCareExpiredMessage);
    }
    return resolution("updated", kCareUpdatedTitle, "请在日常陪伴中查看最新记录。");
}

} // namespace

// A poisoned lock comes back as an error rather than as false.
Result<bool> reminder_card_held(ShellState& shell)
{
    APP_ASSIGN_OR_RETURN(auto reminder, shell.reminder.lock());
    return reminder->card_held();
}

bool reminder_window_allowed(ShellState& shell)
{
    // Each of these blocks a card: quitting, a non-interactive session, or a pet drag.
    if (shell.quitting.load() || !interactive(shell) || shell.dragging.load())
        return false;
    {
        auto hover = shell.hover.lock();
        if (!hover)
            return false;
        const HoverRecord& h = **hover;
        // Any hover, focus, panel or pinned state counts as the user being busy with the pet.
        if (h.pet || h.pet_focus || h.panel || h.pinned)
            return false;
    }
    // Windows belong to the main thread. The ticker asks from its own thread; there the pet's
    // visibility comes from the shell's own record of it, which follows the window, and the hover
    // window counts as hidden when nothing asks for it (its flags were read above). The main thread
    // asks again, of the windows themselves, right before it puts a card up.
    if (!shell.platform.main_thread.is_main_thread()) {
        // A lock failure here also counts as not allowed.
        auto placement = shell.placement.lock();
        return placement && (*placement)->visible;
    }
    const platform::WindowSystem& windows = shell.platform.windows;
    if (!windows.has_window(kPetWindow) || !windows.has_window(kHoverWindow))
        return false;
    Result<bool> pet_visible = windows.is_visible(kPetWindow);
    Result<bool> hover_visible = windows.is_visible(kHoverWindow);
    // The pet must be visible and the hover window hidden. An error from either visibility query
    // blocks the card.
    return pet_visible && *pet_visible && hover_visible && !*hover_visible;
}

void evaluate_reminder_cards(ShellState& shell, const ReminderEvaluation& evaluation)
{
    {
        auto reminder = shell.reminder.lock();
        // An evaluation made for an older generation is dropped entirely; each present_* step
        // checks again later.
        if (!reminder || (*reminder)->generation != evaluation.generation)
            return;
    }
    // Work comes first: a work card taken here is held, so the manual and task steps that follow
    // find a card held and stay out.
    if (evaluation.work)
        present_work_reminder(shell, *evaluation.work, evaluation.at);
    present_manual_delivery(shell, evaluation.at);
    if (evaluation.tasks)
        present_task_reminder(shell, *evaluation.tasks, evaluation.generation, evaluation.at);
}

void present_work_reminder(ShellState& shell, const WorkCard& card, platform::MonoTime evaluated_at)
{
    // A stale evaluation or a blocked window leaves even a fresh card unqueued.
    if (stale_evaluation(shell, evaluated_at) || !reminder_window_allowed(shell))
        return;
    std::optional<WorkCard> taken;
    {
        auto guard = shell.reminder.lock();
        if (!guard)
            return;
        ReminderRecord& reminder = **guard;
        const platform::MonoTime now = mono_now(shell);
        // The UTC age becomes a monotonic occurrence time so that queue ageing ignores wall-clock
        // jumps. For example, an age of 120 s at monotonic T gives occurred = T − 120 s, and the
        // entry leaves the queue at T + 480 s.
        if (std::optional<nanoseconds> age = fresh_work_age(card, utc_now(shell))) {
            const platform::MonoTime occurred = now - duration_cast<platform::MonoTime::duration>(*age);
            drop_stale_queue_entries(reminder, now);
            const bool waiting = std::any_of(reminder.work_queue.begin(), reminder.work_queue.end(),
                [&](const QueuedWorkCard& entry) { return entry.card.id == card.id; });
            const bool shown = reminder.work_card && reminder.work_card->id == card.id;
            // A new card is dropped silently if the queue is full, if its id is already queued, or
            // if it is already shown.
            if (now - occurred < kWorkReminderMaxAge && reminder.work_queue.size() < kWorkQueueLength && !waiting
                && !shown)
                reminder.work_queue.push_back({ card, occurred });
        }
        // The queue is pruned even when the incoming card was not fresh, so expired entries never
        // get shown.
        drop_stale_queue_entries(reminder, now);
        // First in, first out; a held card keeps the queue waiting.
        if (!reminder.card_held() && !reminder.work_queue.empty()) {
            taken = std::move(reminder.work_queue.front().card);
            reminder.work_queue.pop_front();
        }
    }
    // Shown after the lock is let go, because show_work_reminder_card locks the record itself and
    // talks to the window system.
    if (taken)
        show_work_reminder_card(shell, *taken);
}

void pump_work_reminder_queue(ShellState& shell)
{
    bool held = false;
    {
        auto reminder = shell.reminder.lock();
        if (!reminder)
            return;
        held = (*reminder)->card_held();
    }
    // A held card is taken down once the shell quits or the session stops being interactive.
    if (held && (shell.quitting.load() || !interactive(shell)))
        close_reminder_window(shell);
    const bool allowed = reminder_window_allowed(shell);
    std::optional<WorkCard> taken;
    {
        auto guard = shell.reminder.lock();
        if (!guard)
            return;
        ReminderRecord& reminder = **guard;
        // Pruning happens even when no card may go up, so the queue keeps ageing.
        drop_stale_queue_entries(reminder, mono_now(shell));
        if (!allowed)
            return;
        if (!reminder.card_held() && !reminder.work_queue.empty()) {
            taken = std::move(reminder.work_queue.front().card);
            reminder.work_queue.pop_front();
        }
    }
    if (taken)
        show_work_reminder_card(shell, *taken);
}

void show_work_reminder_card(ShellState& shell, const WorkCard& card)
{
    // Checked again because the card may have waited in the queue; this check uses the UTC age.
    if (!fresh_work_age(card, utc_now(shell)))
        return;
    // Without the step, no work card is ever shown.
    if (!shell.steps.load_work_reminder_switches)
        return;
    Result<std::pair<bool, bool>> switches = shell.steps.load_work_reminder_switches();
    // The first switch is lunch and the second is off. A failed load skips the card, which has
    // already left the queue.
    if (!switches || !kind_enabled(card.kind, switches->first, switches->second))
        return;
    {
        auto reminder = shell.reminder.lock();
        if (!reminder || (*reminder)->card_held())
            return;
    }
    if (!placed(shell))
        return;
    {
        auto guard = shell.reminder.lock();
        if (!guard)
            return;
        (*guard)->work_card = card;
        put_up(**guard, mono_now(shell));
    }
    if (!show_window(shell)) {
        close_reminder_window(shell);
        return;
    }
    // A missing step counts as not recorded, so the window closes.
    Result<bool> recorded = shell.steps.mark_work_reminder_presented
        ? shell.steps.mark_work_reminder_presented(card.id, shell.platform.clock.now_utc())
        : Result<bool>(false);
    // A reminder recorded before (another run showed it today) is taken down again at once.
    if (recorded && *recorded)
        emit_reminder_events(shell);
    else
        close_reminder_window(shell);
}

void present_task_reminder(
    ShellState& shell, const TaskCardList& list, std::uint64_t generation, platform::MonoTime evaluated_at)
{
    if (stale_evaluation(shell, evaluated_at))
        return;
    {
        auto reminder = shell.reminder.lock();
        // A work or manual card blocks task cards completely, including the refresh of a held task
        // card.
        if (!reminder || (*reminder)->work_card || (*reminder)->manual_card)
            return;
    }
    bool held = false;
    bool pacing_met = false;
    std::uint64_t current = 0;
    {
        auto reminder = shell.reminder.lock();
        if (!reminder)
            return;
        held = (*reminder)->card_held();
        current = (*reminder)->generation;
        pacing_met = paced(**reminder, mono_now(shell));
    }
    // Another card went up, or the cards were withdrawn, after this evaluation was made.
    if (current != generation)
        return;
    // A held task card is refreshed against the list instead of being replaced; errors from the
    // refresh are ignored.
    if (held) {
        (void)refresh_task_card(shell, list);
        return;
    }
    {
        auto reminder = shell.reminder.lock();
        // Queued work reminders go ahead of any new task card.
        if (!reminder || !(*reminder)->work_queue.empty())
            return;
    }
    if (!reminder_window_allowed(shell) || !pacing_met || !list.reminders_allowed)
        return;
    std::optional<TaskCard> task = pick_task_for_card(list, utc_now(shell));
    if (!task || !placed(shell))
        return;
    {
        auto guard = shell.reminder.lock();
        // The generation is checked again after placement, since another card may have gone up
        // while the lock was free.
        if (!guard || (*guard)->generation != generation)
            return;
        (*guard)->task_card = *task;
        put_up(**guard, mono_now(shell));
    }
    if (!show_window(shell)) {
        close_reminder_window(shell);
        return;
    }
    Result<bool> marked = shell.steps.mark_task_reminded
        ? shell.steps.mark_task_reminded(task->id, shell.platform.clock.now_utc())
        : Result<bool>(false);
    // A failed or refused mark withdraws the card, so a task is only shown once the showing is
    // recorded.
    if (!marked || !*marked) {
        close_reminder_window(shell);
        return;
    }
    // Pacing restarts from the confirmed showing, not from put_up.
    if (auto reminder = shell.reminder.lock())
        (*reminder)->card_shown_at = mono_now(shell);
    emit_reminder_events(shell);
}

std::optional<TaskCard> pick_task_for_card(const TaskCardList& list, Instant now)
{
    if (!list.reminders_allowed)
        return std::nullopt;
    const TaskCard* best = nullptr;
    for (const TaskCard& task : list.tasks) {
        if (!task.enabled || !task.reminder_eligible)
            continue;
        const std::optional<Instant> available = parse_time(task.available_at);
        const std::optional<Instant> expires = parse_time(task.expires_at);
        // The window is half-open. A task whose available_at equals now qualifies, while one whose
        // expires_at equals now does not; texts that do not parse exclude the task.
        if (!available || !expires || now < *available || !(now < *expires))
            continue;
        // Byte order of the texts, as the pages would sort them; a strict comparison keeps the first
        // listed of two equal tasks.
        if (best == nullptr || std::tie(task.expires_at, task.id) < std::tie(best->expires_at, best->id))
            best = &task;
    }
    // No task qualifies, including when the list is empty.
    if (best == nullptr)
        return std::nullopt;
    return *best;
}

void present_manual_delivery(ShellState& shell, platform::MonoTime evaluated_at)
{
    if (stale_evaluation(shell, evaluated_at) || !reminder_window_allowed(shell))
        return;
    {
        auto reminder = shell.reminder.lock();
        if (!reminder)
            return;
        // The guard is released so that refresh_manual_card can take the lock itself. A held
        // manual card is only refreshed, never replaced.
        if ((*reminder)->manual_card) {
            reminder->release();
            (void)refresh_manual_card(shell);
            return;
        }
    }
    {
        auto reminder = shell.reminder.lock();
        // A held card, a waiting work reminder or unmet pacing all stop a new delivery before it
        // is claimed.
        if (!reminder || (*reminder)->card_held() || !(*reminder)->work_queue.empty()
            || !paced(**reminder, mono_now(shell)))
            return;
    }
    if (!shell.steps.claim_manual_delivery)
        return;
    Result<std::optional<ManualCard>> claimed = shell.steps.claim_manual_delivery(shell.platform.clock.now_utc());
    // A claim error or an empty claim both end here; no claim is then held.
    if (!claimed || !*claimed)
        return;
    ManualCard& delivery = **claimed;
    // Checked again after the claim. On failure the claim is released so the delivery stays
    // available.
    if (!reminder_window_allowed(shell) || !placed(shell)) {
        release_delivery_claim(shell, delivery.id);
        return;
    }
    {
        auto guard = shell.reminder.lock();
        if (!guard) {
            release_delivery_claim(shell, delivery.id);
            return;
        }
        (*guard)->manual_card = delivery;
        put_up(**guard, mono_now(shell));
    }
    if (show_window(shell))
        emit_reminder_events(shell);
    else
        close_reminder_window(shell);
}

// Returns the held task card after bringing it up to date. Once a card has a resolution it is
// frozen: it is returned unchanged and no longer refreshed.
Result<std::optional<TaskCard>> refresh_task_card(ShellState& shell, const TaskCardList& list)
{
    bool changed = false;
    std::optional<TaskCard> card;
    {
        auto guard = shell.reminder.lock();
        if (!guard)
            return fail(poison_text::kShell);
        ReminderRecord& reminder = **guard;
        if (!reminder.task_card || reminder.resolution)
            return reminder.task_card;
        const auto found = std::find_if(list.tasks.begin(), list.tasks.end(),
            [&](const TaskCard& task) { return task.id == reminder.task_card->id; });
        const TaskCard* task = found == list.tasks.end() ? nullptr : &*found;
        std::optional<ReminderResolution> note = task_card_resolution(task, list.reminders_allowed, utc_now(shell));
        if (task != nullptr) {
            // A content change alone counts only when no note follows. The card still takes the
            // latest task data when a note is set.
            changed = !note && task->json != reminder.task_card->json;
            reminder.task_card = *task;
        }
        if (note) {
            reminder.resolution = std::move(note);
            changed = true;
        }
        card = reminder.task_card;
    }
    if (changed)
        emit_reminder_events(shell);
    return card;
}

// Returns whether a manual card is held. The card is copied under the lock and reloaded with the
// lock free. The result is dropped if the generation moved in between, so a reload can never land
// on a different card.
Result<bool> refresh_manual_card(ShellState& shell)
{
    ManualCard held;
    std::uint64_t generation = 0;
    {
        APP_ASSIGN_OR_RETURN(auto reminder, shell.reminder.lock());
        if (reminder->resolution || !reminder->manual_card)
            return reminder->manual_card.has_value();
        held = *reminder->manual_card;
        generation = reminder->generation;
    }
    if (!shell.steps.reload_manual_delivery)
        return fail(poison_text::kShell);
    APP_ASSIGN_OR_RETURN(
        ManualCardReload reload, shell.steps.reload_manual_delivery(held.id, shell.platform.clock.now_utc()));
    std::optional<ReminderResolution> note;
    if (!reload.delivery)
        note = manual_card_resolution(held, reload.reminders);
    bool changed = false;
    {
        APP_ASSIGN_OR_RETURN(auto guard, shell.reminder.lock());
        ReminderRecord& reminder = *guard;
        if (reminder.generation != generation)
            return reminder.manual_card.has_value();
        if (reload.delivery) {
            changed = reload.delivery->json != held.json;
            reminder.manual_card = std::move(reload.delivery);
        }
        // Setting it to none is harmless: the early return guarantees that no resolution was set
        // when the card was copied, and the generation has not moved.
        reminder.resolution = note;
        changed = changed || note.has_value();
    }
    if (changed)
        emit_reminder_events(shell);
    return true;
}

ReminderResolution manual_card_resolution(const ManualCard& delivery, const std::vector<ManualCardReminder>& reminders)
{
    // Specific notes exist only for a delivery of one reminder whose reminder is still listed;
    // every other case gets the batch note at the end.
    if (delivery.total_count == 1 && !delivery.reminders.empty() && !reminders.empty()) {
        const ManualCardReminder& delivered = delivery.reminders.front();
        const auto listed = std::find_if(reminders.begin(), reminders.end(),
            [&](const ManualCardReminder& reminder) { return reminder.id == delivered.id; });
        if (listed != reminders.end()) {
            if (listed->status == "completed")
                return resolution("completed", "这条提醒已完成", "记录已保留。");
            if (listed->status == "cancelled")
                return resolution("cancelled", "这条提醒已取消", "这次不会再提醒，记录已保留。");
            // The same revision that is neither completed nor cancelled gives "unavailable"; a
            // different revision gives "updated".
            if (listed->revision == delivered.revision)
                return resolution("unavailable", "这条提醒暂不可操作", "请在手动提醒中查看最新状态。");
            return resolution("updated", "这条提醒已更新", "请在手动提醒中查看新的时间与内容。");
        }
    }
    return resolution("updated", "这批提醒已处理或更新", "请在手动提醒中查看最新记录。");
}

Result<TaskCardList> load_today_tasks_for_card(ShellState& shell)
{
    // A missing step gives an empty list rather than an error.
    if (!shell.steps.load_today_tasks)
        return TaskCardList {};
    return shell.steps.load_today_tasks();
}

Result<void> place_reminder_window(ShellState& shell)
{
    // Pet activity is reset before the window is measured.
    if (shell.activity_active.load())
        reset_pet_activity(shell, true, false);
    platform::WindowSystem& windows = shell.platform.windows;
    if (!windows.has_window(kPetWindow) || !windows.has_window(kReminderWindow))
        return fail(poison_text::kShell);
    // The monitor is the one under the pet, else the primary one; with neither, placement fails.
    APP_ASSIGN_OR_RETURN(std::optional<platform::Monitor> monitor, windows.current_monitor(kPetWindow));
    if (!monitor) {
        APP_ASSIGN_OR_RETURN(monitor, windows.primary_monitor());
    }
    if (!monitor)
        return fail(poison_text::kShell);
    const platform::PhysRect& area = monitor->work_area;
    const double s = monitor->scale;
    const platform::PhysSize size { scaled_u32(kReminderWidth, s), scaled_u32(kReminderHeight, s) };
    const std::int32_t gap = scaled_i32(kReminderGap, s);

    APP_ASSIGN_OR_RETURN(platform::PhysPoint pet, windows.outer_position(kPetWindow));
    APP_ASSIGN_OR_RETURN(platform::PhysSize pet_size, windows.outer_size(kPetWindow));
    // The card goes left of the pet with a gap, or to its right if it would start before the work
    // area, with its bottom level with the pet's. The sums use 64 bits before saturating. For
    // example, pet x = 100, width 300 and gap 12 give −212; with area.x = 0 and a pet 200 wide, x
    // becomes 312.
    std::int32_t x = saturate(std::int64_t { pet.x } - (std::int64_t { size.width } + gap));
    if (x < area.x)
        x = saturate(std::int64_t { pet.x } + pet_size.width + gap);
    const std::int32_t y = saturate(std::int64_t { pet.y } + pet_size.height - size.height);

    APP_TRY(windows.set_outer_size(kReminderWindow, size));
    // The final position is clamped so the whole card lies inside the work area.
    APP_TRY(windows.set_outer_position(kReminderWindow,
        { clamp_into(x, area.x, area.width, size.width), clamp_into(y, area.y, area.height, size.height) }));
    return {};
}

// Clears every card, raises the generation and drops any note. It returns whether a card had been
// held, so callers emit events only when something changed.
bool withdraw_reminder_cards(ReminderRecord& reminder)
{
    const bool held = reminder.card_held();
    reminder.task_card.reset();
    reminder.work_card.reset();
    reminder.manual_card.reset();
    ++reminder.generation;
    reminder.resolution.reset();
    reminder.interacting = false;
    return held;
}

void close_reminder_window(ShellState& shell)
{
    // The delivery id is taken before the withdrawal clears the card, so its claim can still be
    // released.
    std::optional<std::string> delivery_id;
    bool withdrawn = false;
    if (auto reminder = shell.reminder.lock()) {
        if ((*reminder)->manual_card)
            delivery_id = (*reminder)->manual_card->id;
        withdrawn = withdraw_reminder_cards(**reminder);
    }
    release_delivery_claim(shell, delivery_id);
    if (shell.platform.windows.has_window(kReminderWindow))
        (void)shell.platform.windows.hide(kReminderWindow);
    if (withdrawn)
        emit_reminder_events(shell);
}

void clear_work_reminder_queue(ShellState& shell)
{
    // Emptying the queue first keeps a later pump from putting a queued card right back up.
    if (auto reminder = shell.reminder.lock())
        (*reminder)->work_queue.clear();
    close_reminder_window(shell);
}

void release_delivery_claim(ShellState& shell, const std::optional<std::string>& delivery_id)
{
    // Does nothing without an id or without the release step.
    if (delivery_id && shell.steps.release_manual_delivery)
        shell.steps.release_manual_delivery(*delivery_id);
}

void apply_work_reminder_settings(ShellState& shell, bool lunch_enabled, bool off_enabled)
{
    bool noted = false;
    {
        auto guard = shell.reminder.lock();
        if (!guard)
            return;
        ReminderRecord& reminder = **guard;
        // Queued cards of a disabled kind are dropped. A shown card of that kind stays up but gets
        // the "disabled" note, unless it already has a note.
        std::erase_if(reminder.work_queue,
            [&](const QueuedWorkCard& entry) { return !kind_enabled(entry.card.kind, lunch_enabled, off_enabled); });
        if (reminder.work_card && !kind_enabled(reminder.work_card->kind, lunch_enabled, off_enabled)
            && !reminder.resolution) {
            reminder.resolution = resolution("disabled", "作息提醒已关闭", "已更新提醒设置。");
            noted = true;
        }
    }
    if (noted)
        emit_reminder_events(shell);
}

void post_reminder_reset(ShellState& shell)
{
    (void)shell.platform.main_thread.post([&shell] {
        if (shell.steps.reset_work_reminder_clock)
            shell.steps.reset_work_reminder_clock(shell.platform.clock.now_utc());
        clear_work_reminder_queue(shell);
    });
}

void emit_reminder_events(ShellState& shell)
{
    // All three events fire with a null payload whatever changed, and listeners reload the
    // delivery.
    shell.emit(event::kTaskReminderChanged, "null");
    shell.emit(event::kWorkReminderChanged, "null");
    shell.emit(event::kReminderDeliveryChanged, "null");
}

Result<std::optional<TaskCard>> get_task_reminder(ShellState& shell)
{
    {
        APP_ASSIGN_OR_RETURN(auto reminder, shell.reminder.lock());
        // With no task card, nothing is loaded.
        if (!reminder->task_card)
            return std::optional<TaskCard> {};
    }
    // When quitting or not interactive, the held card is closed and none is returned.
    if (shell.quitting.load() || !interactive(shell)) {
        close_reminder_window(shell);
        return std::optional<TaskCard> {};
    }
    APP_ASSIGN_OR_RETURN(TaskCardList list, load_today_tasks_for_card(shell));
    return refresh_task_card(shell, list);
}

Result<std::optional<WorkCard>> get_work_reminder(ShellState& shell)
{
    if (shell.quitting.load() || !interactive(shell)) {
        close_reminder_window(shell);
        return std::optional<WorkCard> {};
    }
    APP_ASSIGN_OR_RETURN(auto reminder, shell.reminder.lock());
    return reminder->work_card;
}

Result<void> task_reminder_interacting(ShellState& shell, bool active)
{
    APP_ASSIGN_OR_RETURN(auto reminder, shell.reminder.lock());
    // The flag is ignored while no card is held.
    if (reminder->card_held())
        reminder->interacting = active;
    return {};
}

Result<void> reminder_delivery_interacting(ShellState& shell, std::uint64_t generation, bool active)
{
    APP_ASSIGN_OR_RETURN(auto reminder, shell.reminder.lock());
    // Also requires the generation to match, so a late call from a replaced card changes nothing.
    if (reminder->card_held() && reminder->generation == generation)
        reminder->interacting = active;
    return {};
}

Result<ReminderDelivery> load_reminder_delivery_on_main_thread(ShellState& shell)
{
    // When quitting or not interactive, the cards are closed. The snapshot that follows then holds
    // no cards and the raised generation.
    if (shell.quitting.load() || !interactive(shell)) {
        close_reminder_window(shell);
    } else {
        APP_TRY(refresh_manual_card(shell));
        bool task_held = false;
        {
            APP_ASSIGN_OR_RETURN(auto reminder, shell.reminder.lock());
            task_held = reminder->task_card.has_value();
        }
        if (task_held) {
            APP_ASSIGN_OR_RETURN(TaskCardList list, load_today_tasks_for_card(shell));
            // The manual card is refreshed before the task card, and any error from either refresh
            // aborts the load.
            APP_TRY(refresh_task_card(shell, list));
        }
    }
    APP_ASSIGN_OR_RETURN(auto reminder, shell.reminder.lock());
    return ReminderDelivery { reminder->generation, reminder->task_card, reminder->work_card, reminder->manual_card,
        reminder->resolution };
}

Result<bool> ack_delivery_on_main_thread(ShellState& shell, std::uint64_t generation, std::string_view delivery_id)
{
    if (shell.quitting.load() || !interactive(shell))
        return false;
    platform::WindowSystem& windows = shell.platform.windows;
    if (!windows.has_window(kReminderWindow))
        return false;
    if (Result<bool> visible = windows.is_visible(kReminderWindow); !visible || !*visible)
        return false;
    {
        APP_ASSIGN_OR_RETURN(auto reminder, shell.reminder.lock());
        // Acknowledged only when the visible card is this exact delivery, alone and of the current
        // generation; otherwise the answer is false, not an error.
        if (reminder->generation != generation || reminder->task_card || reminder->work_card || !reminder->manual_card
            || reminder->manual_card->id != delivery_id)
            return false;
    }
    if (!shell.steps.ack_manual_delivery)
        return fail(poison_text::kShell);
    return shell.steps.ack_manual_delivery(delivery_id, shell.platform.clock.now_utc());
}

Result<void> dismiss_reminder_card(ShellState& shell, const ReminderDismissal& dismissal)
{
    std::optional<std::string> delivery_id;
    bool withdrawn = false;
    {
        APP_ASSIGN_OR_RETURN(auto guard, shell.reminder.lock());
        ReminderRecord& reminder = *guard;
        if (reminder.manual_card)
            delivery_id = reminder.manual_card->id;
        bool matches = false;
        switch (dismissal.kind) {
        // Task and Work dismissals match only their own card, held alone and with the same id.
        case ReminderDismissal::Kind::Task:
            matches = reminder.task_card && !reminder.work_card && !reminder.manual_card
                && reminder.task_card->id == dismissal.id;
            break;
        case ReminderDismissal::Kind::Work:
            matches = reminder.work_card && !reminder.task_card && !reminder.manual_card
                && reminder.work_card->id == dismissal.id;
            break;
        case ReminderDismissal::Kind::Delivery:
            // A Delivery dismissal matches by generation alone, so it withdraws whatever card is
            // held.
            matches = reminder.generation == dismissal.generation;
            break;
        }
        if (matches)
            withdrawn = withdraw_reminder_cards(reminder);
    }
    // A dismissal that does not match changes nothing and still succeeds.
    if (withdrawn) {
        release_delivery_claim(shell, delivery_id);
        if (shell.platform.windows.has_window(kReminderWindow))
            (void)shell.platform.windows.hide(kReminderWindow);
        emit_reminder_events(shell);
    }
    return {};
}

} // namespace app::shell
