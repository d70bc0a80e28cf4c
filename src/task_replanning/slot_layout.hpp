#pragma once

// Turning a day plan into its care slots: fixed-time slots (lunch, and every template of a legacy
// plan) at their local time, left out on a day whose daylight-saving change skips or repeats that
// time, interval slots every n work minutes counted across the day's work intervals, and in-day
// revisions applied one after the other.

#include <string>
#include <vector>

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "store/snapshot_builder.hpp"
#include "task_statistics/task_records.hpp"

namespace app::task_replanning {

using task_statistics::TaskDayPlan;
using task_statistics::TaskOccurrence;
using task_statistics::TaskPlanRevision;
using task_statistics::TaskTemplate;

inline constexpr char kRetainedSlotsInvalid[] = "健康关怀日计划保留记录无效。";
inline constexpr const auto& kBadPlanTimezone = store::kAchievementZoneInvalid;
inline constexpr char kLunchSlotKey[] = "lunch";

struct LaidOutSlot {
    std::string template_id;
    std::string slot_key;
    Instant due_at;

    friend bool operator==(const LaidOutSlot&, const LaidOutSlot&) = default;
};

// One planned slot of a day; `planned_at` is from when it counts as planned (the plan's creation, or
// the effective time of the revision that added it).
struct PlanSlot {
    std::string template_id;
    std::string slot_key;
    Instant due_at;
    Instant planned_at;

    friend bool operator==(const PlanSlot&, const PlanSlot&) = default;
};

// "work:" followed by the work minute.
std::string work_slot_key(std::uint64_t work_minute);

[[nodiscard]] Result<std::vector<LaidOutSlot>> lay_out_plan_slots(const TaskDayPlan& plan);
[[nodiscard]] Result<std::vector<PlanSlot>> apply_plan_revision(
    const TaskDayPlan& plan, std::vector<PlanSlot> slots, const TaskPlanRevision& revision);
[[nodiscard]] Result<std::vector<PlanSlot>> plan_day_slots(const TaskDayPlan& plan);
bool template_layout_differs(const TaskTemplate& old_template, const TaskTemplate& new_template);
bool slot_matches_occurrence(const std::vector<PlanSlot>& slots, const TaskOccurrence& occurrence);

} // namespace app::task_replanning
