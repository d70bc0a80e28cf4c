/*
 * Holds the two rules over care evidence: whether an occurrence proves its task, and whether a
 * health day qualifies.
 */
#include "achievement_store/care_evidence.hpp"

#include <algorithm>

namespace app::achievement_store {

bool counts_for_achievements(const CareOccurrence& occurrence, Instant start)
{
    if (occurrence.rule_version != kEvidenceRuleVersion || occurrence.status != kCompletedStatus
        || !occurrence.reward_eligible || !occurrence.completed_at)
        return false;
    const Instant completed = *occurrence.completed_at;
    const Instant opened = occurrence.available_at ? *occurrence.available_at : occurrence.due_at;
    // The completion must fall in [opened, deadline): a completion exactly at the deadline does
    // not count, one exactly when it opens does.
    return completed >= start && completed >= opened && completed < occurrence.deadline;
}

bool is_qualified_day(const store::HealthDay& day)
{
    return day.working && std::all_of(kCareTemplateIds.begin(), kCareTemplateIds.end(), [&](std::string_view id) {
        return day.evidence.find(std::string(id)) != day.evidence.end();
    });
}

} // namespace app::achievement_store
