#pragma once

#include "achievement_store/health_day_inputs.hpp"
#include "sql/database.hpp"

namespace app::task_replanning {

// What the health-day refresh reads of the care-task tables, served from the task readers on the
// caller's connection (inside its transaction).
class TaskTableHealthInputs final : public achievement_store::HealthDayInputs {
public:
    explicit TaskTableHealthInputs(sql::Connection& connection)
        : m_connection(connection)
    {
    }

    [[nodiscard]] Result<std::vector<achievement_store::CareOccurrence>> list_occurrences() override;
    [[nodiscard]] Result<std::vector<achievement_store::CareOccurrence>> list_occurrences_from(
        std::string_view first_date) override;
    [[nodiscard]] Result<std::optional<achievement_store::DayPlanFacts>> load_day_plan(
        std::string_view local_date) override;

private:
    sql::Connection& m_connection;
};

} // namespace app::task_replanning
