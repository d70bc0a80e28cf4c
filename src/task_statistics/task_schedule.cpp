/*
 * Holds the fixed catalogue of the three care-task templates and the rules and storage of the
 * schedule built from them. A template id maps to an index that picks its display info and marks
 * it seen during validation. Each path that yields or stores a schedule checks it with
 * validate_task_schedule: a patch is applied, a schedule is loaded from the task_config and
 * task_templates rows, and one is saved there. schedule_in_force returns the stored schedule, or
 * one derived from the settings when task_config has no row.
 */
#include "task_statistics/task_schedule.hpp"

#include <array>
#include <limits>

#include "base/time/local_date_time.hpp"
#include "base/time/local_text.hpp"

namespace app::task_statistics {

namespace {

// Entries follow the order of kTemplateIds, so template_index gives the position of a template's
// info here.
constexpr std::array<TaskTemplateInfo, 3> kTemplateInfos { {
    { "喝一杯水", "喝一口水，慢慢来。", 10, 2000 },
    { "安排一顿喜欢的午餐", "今天想吃什么？先给午休留一点期待。", 15, 3000 },
    { "起身活动一下", "和我一起，伸一个大大的懒腰。", 10, 2000 },
} };
constexpr std::array<std::string_view, 3> kTemplateIds { kWaterTemplate, kLunchTemplate, kStretchTemplate };

constexpr std::uint32_t kDefaultWaterInterval = 60;
constexpr std::uint32_t kDefaultOtherInterval = 90;
constexpr std::int64_t kLunchLeadSeconds = std::int64_t { 30 } * 60;
constexpr std::int64_t kSecondsPerDay = std::int64_t { 24 } * 60 * 60;

constexpr char kSelectConfig[] = "SELECT enabled FROM task_config WHERE id=1";
// The CASE puts water first, lunch second and every other id last, so loaded templates come in a
// stable order.
constexpr char kSelectTemplates[] = "SELECT id,enabled,time,interval_minutes FROM task_templates ORDER BY CASE id "
                                    "WHEN 'water' THEN 0 WHEN 'lunch' THEN 1 ELSE 2 END";
constexpr char kUpsertConfig[]
    = "INSERT INTO task_config(id,enabled) VALUES(1,?1) ON CONFLICT(id) DO UPDATE SET enabled=excluded.enabled";
// A new row starts at revision 1; each later save of the same id raises its revision by one, even
// if nothing changed.
constexpr char kUpsertTemplate[]
    = "INSERT INTO task_templates(id,enabled,time,revision,interval_minutes) VALUES(?1,?2,?3,1,?4) ON CONFLICT(id) "
      "DO UPDATE SET enabled=excluded.enabled,time=excluded.time,interval_minutes=excluded.interval_minutes,"
      "revision=revision+1";

// Linear search over the three known ids; an unknown id gives none, which callers turn into
// kUnknownTemplate or kTemplateIdInvalid.
std::optional<std::size_t> template_index(std::string_view id)
{
    for (std::size_t i = 0; i < kTemplateIds.size(); ++i)
        if (kTemplateIds[i] == id)
            return i;
    return std::nullopt;
}

// The database layer's out-of-range text for an integer column that does not fit its field.
std::string column_out_of_range(std::int64_t value)
{
    return "integer " + std::to_string(value) + " out of range for column interval_minutes";
}

} // namespace

Result<TaskTemplateInfo> task_template_info(std::string_view template_id)
{
    if (auto index = template_index(template_id))
        return kTemplateInfos[*index];
    return fail(kUnknownTemplate);
}

std::uint32_t effective_interval_minutes(const TaskTemplate& task_template)
{
    if (task_template.interval_minutes)
        return *task_template.interval_minutes;
    // Lunch also falls through to 90 here, but validate_task_schedule never checks lunch's
    // interval.
    return task_template.id == kWaterTemplate ? kDefaultWaterInterval : kDefaultOtherInterval;
}

TaskSchedule default_task_schedule(const domain::Settings& settings)
{
    // Used when the break start does not parse; otherwise lunch is set 30 minutes before the break
    // starts.
    std::string lunch_time = "11:30";
    if (auto break_start = domain::parse_clock_time(settings.break_start)) {
        std::int64_t seconds = seconds_of_day(*break_start) - kLunchLeadSeconds;
        // Wraps a negative result into the previous day: a break at 00:10 gives 600 - 1800 =
        // -1200, then (-1200 % 86400 + 86400) % 86400 = 85200, so lunch is 23:40. A 12:00 break
        // gives 41400, that is 11:30.
        seconds = (seconds % kSecondsPerDay + kSecondsPerDay) % kSecondsPerDay;
        lunch_time = format_time_hm(
            LocalTime { static_cast<unsigned>(seconds / 3600), static_cast<unsigned>(seconds % 3600 / 60), 0 });
    }
    TaskSchedule schedule;
    schedule.enabled = true;
    schedule.templates = {
        TaskTemplate { kWaterTemplate, true, "10:30", 30U },
        TaskTemplate { kLunchTemplate, true, std::move(lunch_time), std::nullopt },
        TaskTemplate { kStretchTemplate, true, "15:30", 30U },
    };
    return schedule;
}

Result<void> validate_task_schedule(const TaskSchedule& schedule)
{
    // Exactly three templates are needed; with three ids each used at most once, every known id
    // appears exactly once.
    if (schedule.templates.size() != kTemplateIds.size())
        return fail(kScheduleNeedsThree);
    std::array<bool, 3> seen {};
    for (const TaskTemplate& t : schedule.templates) {
        auto index = template_index(t.id);
        if (!index || seen[*index])
            return fail(kTemplateIdInvalid);
        seen[*index] = true;
        APP_TRY(domain::parse_clock_time(t.time));
        if (t.id == kLunchTemplate)
            continue;
        std::uint32_t interval = effective_interval_minutes(t);
        if (interval < kMinIntervalMinutes || interval > kMaxIntervalMinutes)
            return fail(kIntervalOutOfRange);
    }
    return {};
}

Result<TaskSchedule> apply_task_schedule_patch(TaskSchedulePatch patch, TaskSchedule schedule)
{
    // Exactly one part must be set; a patch with both or neither fails before any change.
    if (patch.enabled.has_value() == patch.template_.has_value())
        return fail(kPatchNeedsOnePart);
    if (patch.enabled)
        schedule.enabled = *patch.enabled;
    if (patch.template_) {
        // The patch template's id picks which template it replaces, so a patch cannot rename a
        // template or add a fourth.
        auto found = std::find_if(schedule.templates.begin(), schedule.templates.end(),
            [&](const TaskTemplate& t) { return t.id == patch.template_->id; });
        if (found == schedule.templates.end())
            return fail(kPatchTemplateUnknown);
        *found = std::move(*patch.template_);
    }
    // The whole patched schedule is validated again, so a bad time or interval in the new template
    // is rejected here.
    APP_TRY(validate_task_schedule(schedule));
    return schedule;
}

Result<void> check_task_times_in_work_hours(const TaskSchedule& schedule, const domain::Settings& settings)
{
    APP_TRY(validate_task_schedule(schedule));
    // A disabled schedule passes after validation without reading the work hours from the
    // settings.
    if (!schedule.enabled)
        return {};
    APP_ASSIGN_OR_RETURN(LocalTime work_start, domain::parse_clock_time(settings.work_start));
    APP_ASSIGN_OR_RETURN(LocalTime break_start, domain::parse_clock_time(settings.break_start));
    APP_ASSIGN_OR_RETURN(LocalTime break_end, domain::parse_clock_time(settings.break_end));
    APP_ASSIGN_OR_RETURN(LocalTime work_end, domain::parse_clock_time(settings.work_end));
    // Only the lunch template, and only when enabled, is held to work hours; water and stretch
    // times are not checked here.
    for (const TaskTemplate& t : schedule.templates) {
        if (!t.enabled || t.id != kLunchTemplate)
            continue;
        APP_ASSIGN_OR_RETURN(LocalTime time, domain::parse_clock_time(t.time));
        // Both ranges are half-open: with work 09:00–18:00 and a break 12:00–13:00, lunch at 12:00
        // fails, and 13:00 passes.
        bool in_morning = work_start <= time && time < break_start;
        bool in_afternoon = break_end <= time && time < work_end;
        if (!in_morning && !in_afternoon) {
            APP_ASSIGN_OR_RETURN(TaskTemplateInfo info, task_template_info(t.id));
            return fail(std::string(info.title) + kOutsideWorkHoursSuffix);
        }
    }
    return {};
}

bool task_templates_equal(const TaskTemplate& a, const TaskTemplate& b)
{
    return a.id == b.id && a.enabled == b.enabled && a.time == b.time && a.interval_minutes == b.interval_minutes;
}

bool task_templates_equal(const std::vector<TaskTemplate>& a, const std::vector<TaskTemplate>& b)
{
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (!task_templates_equal(a[i], b[i]))
            return false;
    return true;
}

bool find_equal_template(const TaskTemplate& task_template, const std::vector<TaskTemplate>& templates)
{
    return std::any_of(templates.begin(), templates.end(),
        [&](const TaskTemplate& t) { return task_templates_equal(t, task_template); });
}

// No row means no schedule has been saved; any nonzero stored value counts as enabled.
Result<std::optional<bool>> query_task_config_enabled(sql::Connection& connection)
{
    APP_ASSIGN_OR_RETURN(sql::Statement statement, connection.prepare(kSelectConfig));
    APP_ASSIGN_OR_RETURN(bool has_row, statement.step());
    if (!has_row)
        return std::optional<bool> {};
    return std::optional<bool> { statement.column_int64(0) != 0 };
}

Result<std::optional<TaskSchedule>> load_task_schedule(sql::Connection& connection)
{
    APP_ASSIGN_OR_RETURN(std::optional<bool> enabled, query_task_config_enabled(connection));
    // Without a config row the template rows are not read at all, and schedule_in_force falls back
    // to the default schedule.
    if (!enabled)
        return std::optional<TaskSchedule> {};
    TaskSchedule schedule;
    schedule.enabled = *enabled;
    APP_ASSIGN_OR_RETURN(sql::Statement statement, connection.prepare(kSelectTemplates));
    for (;;) {
        APP_ASSIGN_OR_RETURN(bool has_row, statement.step());
        if (!has_row)
            break;
        TaskTemplate t;
        t.id = statement.column_text(0);
        t.enabled = statement.column_int64(1) != 0;
        t.time = statement.column_text(2);
        // A NULL interval reads back as none, so its per-template default applies, matching how
        // save_task_schedule_rows writes none.
        if (!statement.column_is_null(3)) {
            std::int64_t minutes = statement.column_int64(3);
            // Rejects stored values that cannot fit the uint32 field instead of letting the cast
            // wrap them.
            if (minutes < 0 || minutes > std::numeric_limits<std::uint32_t>::max())
                return fail(column_out_of_range(minutes));
            t.interval_minutes = static_cast<std::uint32_t>(minutes);
        }
        schedule.templates.push_back(std::move(t));
    }
    // Stored rows that are not exactly the three known templates make the load fail rather than
    // return a partial schedule.
    APP_TRY(validate_task_schedule(schedule));
    return std::optional<TaskSchedule> { std::move(schedule) };
}

Result<TaskSchedule> schedule_in_force(sql::Connection& connection, const domain::Settings& settings)
{
    APP_ASSIGN_OR_RETURN(std::optional<TaskSchedule> stored, load_task_schedule(connection));
    if (stored)
        return std::move(*stored);
    return default_task_schedule(settings);
}

Result<void> save_task_schedule_rows(sql::Transaction& transaction, const TaskSchedule& schedule)
{
    APP_TRY(validate_task_schedule(schedule));
    sql::Connection& connection = transaction.connection();
    APP_ASSIGN_OR_RETURN(sql::Statement config, connection.prepare(kUpsertConfig));
    // The config row is written first; the caller's transaction keeps it together with the
    // template rows.
    APP_TRY(config.bind(1, schedule.enabled ? 1 : 0).run());
    APP_ASSIGN_OR_RETURN(sql::Statement upsert, connection.prepare(kUpsertTemplate));
    for (const TaskTemplate& t : schedule.templates) {
        // The one prepared statement is reused for each template, so it is reset before its
        // parameters are bound again.
        upsert.reset();
        upsert.bind(1, std::string_view(t.id)).bind(2, t.enabled ? 1 : 0).bind(3, std::string_view(t.time));
        if (t.interval_minutes)
            upsert.bind(4, static_cast<std::int64_t>(*t.interval_minutes));
        else
            upsert.bind_null(4);
        APP_TRY(upsert.run());
    }
    return {};
}

} // namespace app::task_statistics
