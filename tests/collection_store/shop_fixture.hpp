#pragma once

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "achievement_store/care_evidence.hpp"
#include "collection_store/acquisition.hpp"
#include "collection_store/ownership_state.hpp"
#include "collection_store/wearing.hpp"
#include "store/operation_frame_fixture.hpp"
#include "store/state_store.hpp"
#include "support/composed_store.hpp"

namespace app::collection_store::testing {

using store::testing::at;

// 10:00 on Monday 9 March 2026 in Shanghai, a week after the adoption on Monday 2 March.
inline constexpr char kAdoptedAt[] = "2026-03-02T00:00:00Z";
inline constexpr char kNow[] = "2026-03-09T02:00:00Z";

// A main database with an adopted pet, the coins given straight into the state (as the care tasks
// would earn them), and the shop operations called as the command layer calls them.
class ShopFixture : public store::testing::StoreFixture {
protected:
    ShopFixture()
        : StoreFixture(app::testing::open_composed_store)
    {
    }

    void adopt(std::int64_t balance)
    {
        m_occurrences.clear();
        store::State state = store::testing::adopted_state(at(kAdoptedAt));
        // The wallet rule (earned − spent = balance) holds as for coins earned by care tasks.
        state.balance = balance;
        state.earned = balance;
        state.task_earned = balance;
        store(state);
    }

    store::State state()
    {
        auto loaded = store::load_state(db());
        EXPECT_TRUE(loaded) << loaded.error();
        return loaded ? *loaded : store::State {};
    }

    void change_state(const std::function<void(store::State&)>& change)
    {
        store::State changed = state();
        change(changed);
        store(changed);
    }

    void own(const std::vector<std::string>& item_ids)
    {
        change_state([&](store::State& s) {
            for (const std::string& id : item_ids)
                s.owned.insert_or_assign(id, store::Owned { 0, at(kAdoptedAt), std::nullopt, "initial", std::nullopt });
        });
    }

    Result<domain::Snapshot> buy(const std::string& item_id, const std::string& request_id, bool equip_after = false,
        std::optional<std::string> expected_price = std::nullopt,
        std::optional<std::string> expected_character = std::nullopt)
    {
        return acquire_item(db(), item_id, request_id, equip_after, AcquireMode::Purchase, expected_price,
            expected_character, at(kNow), occurrences_reader());
    }

    Result<domain::Snapshot> claim(const std::string& item_id, const std::string& request_id, bool equip_after = false,
        std::optional<std::string> expected_character = std::nullopt)
    {
        return acquire_item(db(), item_id, request_id, equip_after, AcquireMode::Claim, std::nullopt,
            expected_character, at(kNow), occurrences_reader());
    }

    Result<domain::Snapshot> equip(const std::string& slot, std::optional<std::string> item_id,
        const std::string& request_id, std::optional<std::string> expected_character = std::nullopt)
    {
        return equip_slot_item(db(), slot, item_id, request_id, expected_character, at(kNow));
    }

    Result<domain::Snapshot> equip_set(const std::string& item_id, const std::string& request_id,
        std::optional<std::string> expected_character = std::nullopt)
    {
        return wear_catalog_item(db(), item_id, request_id, expected_character, kEquipSetOperation, at(kNow));
    }

    Result<domain::Snapshot> switch_to(const std::string& character_id, const std::string& request_id)
    {
        return wear_catalog_item(
            db(), "character." + character_id, request_id, std::nullopt, kSwitchCharacterOperation, at(kNow));
    }

    // Records `days` qualified working days from Monday 2 March on, each backed by three completed
    // care tasks, as the health-day refresh and the care tasks would have left them.
    void qualify_working_days(int days)
    {
        static const char* const kDates[] = { "2026-03-02", "2026-03-03", "2026-03-04", "2026-03-05", "2026-03-06" };
        change_state([&](store::State& s) {
            for (int i = 0; i < days; ++i) {
                store::HealthDay day;
                day.date = kDates[i];
                day.timezone = "Asia/Shanghai";
                day.working = true;
                day.observed_at = at(std::string(kDates[i]) + "T10:00:00Z");
                for (std::string_view template_id : achievement_store::kCareTemplateIds) {
                    const std::string id = std::string(kDates[i]) + "-" + std::string(template_id);
                    day.evidence.emplace(std::string(template_id), id);
                    achievement_store::CareOccurrence occurrence;
                    occurrence.id = id;
                    occurrence.template_id = std::string(template_id);
                    occurrence.local_date = kDates[i];
                    occurrence.status = "completed";
                    occurrence.completed_at = day.observed_at;
                    m_occurrences.push_back(occurrence);
                }
                s.health_days.insert_or_assign(day.date, day);
            }
        });
    }

    CareOccurrenceReader occurrences_reader()
    {
        return
            [this](sql::Transaction&) { return Result<std::vector<achievement_store::CareOccurrence>>(m_occurrences); };
    }

    // The completed care tasks `qualify_working_days` laid out, as the claims read them.
    const std::vector<achievement_store::CareOccurrence>& occurrences() const { return m_occurrences; }

    // Everything the operations may write: the state document, the ledger and the request log.
    std::string everything() { return stored_state() + "\n" + ledger() + "\n" + request_log(); }

private:
    std::vector<achievement_store::CareOccurrence> m_occurrences;
};

} // namespace app::collection_store::testing
