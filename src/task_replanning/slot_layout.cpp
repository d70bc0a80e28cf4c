/*
 * Lays out the care slots of one day plan and replays the plan's in-day revisions.
 * lay_out_plan_slots gives each template its slots with a due instant. plan_day_slots stamps those
 * slots with the plan's creation as their planned time, then passes them through
 * apply_plan_revision once per stored revision, in order; each revision replaces the slots of the
 * template it names. template_layout_differs and slot_matches_occurrence are the comparisons
 * replanning uses: whether a template's layout changed, and whether a stored occurrence still has
 * its slot.
 */
#include "task_replanning/slot_layout.hpp"

#include <optional>
#include <set>

#include "base/time/local_text.hpp"
#include "base/time/time_zone.hpp"
#include "domain/settings.hpp"
#include "task_statistics/task_schedule.hpp"

namespace app::task_replanning {

namespace {

constexpr std::int64_t kSecondsPerMinute = 60;
constexpr char kBadPlanDate[] = "input contains invalid characters";

// Length of an interval in whole minutes; a trailing partial minute is dropped by the integer
// division.
std::int64_t whole_minutes(const task_statistics::PlanInterval& interval)
{
    return seconds_between(interval.start, interval.end) / kSecondsPerMinute;
}

// The instant of work minute `t`: a minute equal to an interval's length falls on the next interval's
// start, never on the end of the one before.
Instant instant_of_work_minute(const std::vector<task_statistics::PlanInterval>& intervals, std::int64_t t)
{
    // Spends each interval's length out of `rest` in turn. Example: intervals 09:00–12:00 (180)
    // and 13:00–18:00 (300) with t = 180: the first test 180 < 180 fails, rest becomes 0, and the
    // second interval returns 13:00.
    std::int64_t rest = t;
    for (const auto& interval : intervals) {
        std::int64_t length = whole_minutes(interval);
        if (rest < length)
            return interval.start.plus_seconds(rest * kSecondsPerMinute);
        rest -= length;
    }
    // Unreachable: callers ask only for t below the total.
    return intervals.back().end;
}

// The instant of a fixed-time slot, or none on the one day a year whose clock skips or repeats that
// local time. Such a slot is left out of that day alone: failing the layout would fail every
// transaction of the day that brings the care tasks up to date, start-up included.
Result<std::optional<Instant>> fixed_time_instant(
    const TimeZone& zone, const LocalDate& date, std::string_view time_text)
{
    // A malformed time text fails the whole layout with the parser's error, unlike a local time
    // that is skipped or repeated.
    APP_ASSIGN_OR_RETURN(LocalTime time, domain::parse_clock_time(time_text));
    LocalToUtc resolved = local_to_utc(zone, LocalDateTime { date, time });
    if (resolved.kind != LocalTimeKind::Unique)
        return std::optional<Instant>();
    return std::optional<Instant>(resolved.earlier);
}

} // namespace

std::string work_slot_key(std::uint64_t work_minute)
{
    return "work:" + std::to_string(work_minute);
}

Result<std::vector<LaidOutSlot>> lay_out_plan_slots(const TaskDayPlan& plan)
{
    // An unknown zone or an unreadable date fails before any slot is made.
    std::optional<TimeZone> zone = find_time_zone(plan.timezone);
    if (!zone)
        return fail(kBadPlanTimezone);
    std::optional<LocalDate> date = parse_local_date(plan.local_date);
    if (!date)
        return fail(kBadPlanDate);
    // Total work minutes of the day, summed over all intervals; interval slots are counted against
    // it.
    std::int64_t total = 0;
    for (const auto& interval : plan.intervals)
        total += whole_minutes(interval);

    std::vector<LaidOutSlot> slots;
    for (const TaskTemplate& t : plan.templates) {
        // In a legacy plan every template sits at its fixed time under the legacy slot key;
        // otherwise only lunch is fixed and every other template gets interval slots.
        if (plan.legacy || t.id == task_statistics::kLunchTemplate) {
            APP_ASSIGN_OR_RETURN(std::optional<Instant> due, fixed_time_instant(*zone, *date, t.time));
            if (due)
                slots.push_back(
                    LaidOutSlot { t.id, plan.legacy ? task_statistics::kLegacySlotKey : kLunchSlotKey, *due });
            continue;
        }
        const std::int64_t n = task_statistics::effective_interval_minutes(t);
        if (n == 0)
            continue; // a stored zero interval would never end; a valid schedule never holds one
        // Slots fall at n, 2n, … strictly below the total, so none lands at minute 0 or at the
        // last work minute. Example: a total of 480 with n 60 gives seven slots, work:60 through
        // work:420.
        for (std::int64_t minute = n; minute < total; minute += n)
            slots.push_back(LaidOutSlot { t.id, work_slot_key(static_cast<std::uint64_t>(minute)),
                instant_of_work_minute(plan.intervals, minute) });
    }
    return slots;
}

Result<std::vector<PlanSlot>> apply_plan_revision(
    const TaskDayPlan& plan, std::vector<PlanSlot> slots, const TaskPlanRevision& revision)
{
    const std::string& revised_id = revision.template_.id;
    // Each retained key must be unique and must name a present slot of the revised template;
    // either failure returns kRetainedSlotsInvalid.
    std::set<std::string_view> retained;
    for (const std::string& key : revision.retained_slots)
        if (!retained.insert(key).second)
            return fail(kRetainedSlotsInvalid);
    for (std::string_view key : retained) {
        bool named = std::any_of(slots.begin(), slots.end(),
            [&](const PlanSlot& s) { return s.template_id == revised_id && s.slot_key == key; });
        if (!named)
            return fail(kRetainedSlotsInvalid);
    }

    // Slots of other templates pass through unchanged; of the revised template, only the retained
    // keys survive.
    std::vector<PlanSlot> result;
    for (const PlanSlot& slot : slots)
        if (slot.template_id != revised_id || retained.contains(slot.slot_key))
            result.push_back(slot);

    // A one-template, non-legacy copy of the plan lays out the revised template alone, over the
    // same intervals, date and zone.
    TaskDayPlan single { plan.local_date, plan.timezone, plan.rule_id, plan.created_at, plan.intervals,
        { revision.template_ }, false, {} };
    APP_ASSIGN_OR_RETURN(std::vector<LaidOutSlot> laid_out, lay_out_plan_slots(single));
    for (LaidOutSlot& added : laid_out) {
        // A new slot counts only if it is due strictly after the revision took effect and, when a
        // protection time is set, not before that time.
        if (!(added.due_at > revision.effective_at))
            continue;
        if (revision.protected_until && added.due_at < *revision.protected_until)
            continue;
        // A new slot is dropped when a kept slot of the same template has the same key or the same
        // due time, so a retained slot is never doubled.
        bool clashes = std::any_of(result.begin(), result.end(), [&](const PlanSlot& s) {
            return s.template_id == added.template_id && (s.slot_key == added.slot_key || s.due_at == added.due_at);
        });
        if (clashes)
            continue;
        // A slot identical in template, key and due time to one from before the revision keeps its
        // earlier planned time; anything new counts as planned from the revision's effective time.
        Instant planned_at = revision.effective_at;
        for (const PlanSlot& before : slots) {
            if (before.template_id == added.template_id && before.slot_key == added.slot_key
                && before.due_at == added.due_at) {
                planned_at = before.planned_at;
                break;
            }
        }
        result.push_back(
            PlanSlot { std::move(added.template_id), std::move(added.slot_key), added.due_at, planned_at });
    }
    return result;
}

Result<std::vector<PlanSlot>> plan_day_slots(const TaskDayPlan& plan)
{
    // Base slots count as planned from the plan's creation. Revisions then apply in stored order,
    // each working on the result of the one before.
    APP_ASSIGN_OR_RETURN(std::vector<LaidOutSlot> laid_out, lay_out_plan_slots(plan));
    std::vector<PlanSlot> slots;
    slots.reserve(laid_out.size());
    for (LaidOutSlot& slot : laid_out)
        slots.push_back(
            PlanSlot { std::move(slot.template_id), std::move(slot.slot_key), slot.due_at, plan.created_at });
    for (const TaskPlanRevision& revision : plan.revisions) {
        APP_ASSIGN_OR_RETURN(slots, apply_plan_revision(plan, std::move(slots), revision));
    }
    return slots;
}

bool template_layout_differs(const TaskTemplate& old_template, const TaskTemplate& new_template)
{
    // Lunch changes only with its clock time; water and stretch change only with their effective
    // interval. Two templates of any other id both give none, so they never count as changed.
    if (new_template.id == task_statistics::kLunchTemplate)
        return old_template.time != new_template.time;
    auto interval_of = [](const TaskTemplate& t) -> std::optional<std::uint32_t> {
        if (t.id == task_statistics::kWaterTemplate || t.id == task_statistics::kStretchTemplate)
            return task_statistics::effective_interval_minutes(t);
        return std::nullopt;
    };
    return interval_of(old_template) != interval_of(new_template);
}

bool slot_matches_occurrence(const std::vector<PlanSlot>& slots, const TaskOccurrence& occurrence)
{
    // An occurrence keeps its slot only when template, slot key and due instant all match one
    // slot.
    return std::any_of(slots.begin(), slots.end(), [&](const PlanSlot& s) {
        return s.template_id == occurrence.template_id && s.slot_key == occurrence.slot_key
            && s.due_at == occurrence.due_at;
    });
}

} // namespace app::task_replanning
