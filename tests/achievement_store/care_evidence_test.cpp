/*
 * Table-driven checks of two evidence predicates: counts_for_achievements, which judges whether
 * one care occurrence counts after the achievement start, and is_qualified_day, which judges a
 * recorded day. Each case starts from a fresh base occurrence or day and applies one change, so a
 * failure names the rule that broke.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "achievement_store/care_evidence.hpp"
#include "health_fixture.hpp"

namespace app::achievement_store {
namespace {

using testing::at;
using testing::done;

// One row: a label for failure output, an edit applied to a fresh base occurrence, and whether the
// edited occurrence must still count.
struct EvidenceCase {
    std::string name;
    std::function<void(CareOccurrence&)> change;
    bool counts;
};

// The base occurrence is due 02:30Z, open until 03:30Z and completed 02:40Z; the start is 01:00Z.
TEST(CareEvidence, OnlyOnTimeCompletionsUnderCurrentRulesCount)
{
    // Matches adopted_state's start, 09:00 Monday in Shanghai, an hour and a half before the base
    // occurrence is due.
    const Instant start = at("2026-03-02T01:00:00Z");
    const std::vector<EvidenceCase> cases = {
        { "base", [](CareOccurrence&) {}, true },
        { "older rule version", [](CareOccurrence& o) { o.rule_version = 1; }, false },
        { "newer rule version", [](CareOccurrence& o) { o.rule_version = 3; }, false },
        { "skipped", [](CareOccurrence& o) { o.status = "skipped"; }, false },
        { "pending with a completion time", [](CareOccurrence& o) { o.status = "pending"; }, false },
        { "not reward eligible", [](CareOccurrence& o) { o.reward_eligible = false; }, false },
        { "no completion time", [](CareOccurrence& o) { o.completed_at.reset(); }, false },
        { "completed before the start", [&](CareOccurrence& o) { o.completed_at = start.minus_seconds(1); }, false },
        { "completed exactly at the start",
            [&](CareOccurrence& o) {
                // Moving the due time onto the start means the completion no longer falls before
                // due, so only the start bound is tested; that bound is inclusive.
                o.due_at = start;
                o.completed_at = start;
            },
            true },
        { "completed before due", [](CareOccurrence& o) { o.completed_at = o.due_at.minus_seconds(1); }, false },
        { "availability earlier than due",
            [](CareOccurrence& o) {
                // An availability ten minutes before due becomes the earliest on-time completion,
                // so finishing at 02:20Z counts.
                o.available_at = o.due_at.minus_seconds(600);
                o.completed_at = *o.available_at;
            },
            true },
        { "completed before availability",
            [](CareOccurrence& o) {
                // Availability at 02:45Z is later than the 02:40Z completion, so the later of due
                // and availability is the bound.
                o.available_at = o.due_at.plus_seconds(900);
                o.completed_at = o.due_at.plus_seconds(600);
            },
            false },
        { "completed at the deadline", [](CareOccurrence& o) { o.completed_at = o.deadline; }, false },
        { "completed a nanosecond before the deadline",
            [](CareOccurrence& o) { o.completed_at = o.deadline.plus_nanos(-1); }, true },
    };
    for (const EvidenceCase& c : cases) {
        CareOccurrence occurrence = done("o", "water", "2026-03-02");
        c.change(occurrence);
        EXPECT_EQ(counts_for_achievements(occurrence, start), c.counts) << c.name;
    }
}

TEST(CareEvidence, AWorkingDayQualifiesWithAllThreeCareTemplates)
{
    struct Case {
        bool working;
        std::map<std::string, std::string> evidence;
        bool qualified;
    };
    // A working day needs water, lunch and stretch; an extra template changes nothing, while a
    // missing template or a rest day fails.
    const std::vector<Case> cases = {
        { true, { { "water", "a" }, { "lunch", "b" }, { "stretch", "c" } }, true },
        { true, { { "water", "a" }, { "lunch", "b" }, { "stretch", "c" }, { "walk", "d" } }, true },
        { true, { { "water", "a" }, { "lunch", "b" }, { "walk", "d" } }, false },
        { true, {}, false },
        { false, { { "water", "a" }, { "lunch", "b" }, { "stretch", "c" } }, false },
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        store::HealthDay day;
        day.working = cases[i].working;
        day.evidence = cases[i].evidence;
        EXPECT_EQ(is_qualified_day(day), cases[i].qualified) << "case " << i;
    }
}

} // namespace
} // namespace app::achievement_store
