#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/time/instant.hpp"
#include "domain/settings.hpp"
#include "domain/wallet_records.hpp"
#include "store/rule_list.hpp"

namespace app::store {

// The records of the user's whole persisted state. They are plain values: a copy is deep, two of them
// compare member by member (lists in order, maps by key), and nothing here checks their content; the
// checks run when the state is loaded (`load_state`). Members stand in the order of their JSON keys.
//
// Money is a signed count of minor units (1/100 yuan) and is stored as a JSON integer. Instants are
// UTC and written as RFC 3339 text ending in "Z". Maps are ordered by the bytes of their keys, which is
// the order they are written in.

// One local date of the achievement record, kept in `State::health_days` under its date.
struct HealthDay {
    std::string date; // "%Y-%m-%d"
    std::string timezone;
    std::string rule_id;
    bool working = false;
    Instant observed_at;
    std::optional<Instant> plan_created_at;
    // Template id to the id of the occurrence completed for it that day.
    std::map<std::string, std::string> evidence;

    friend bool operator==(const HealthDay&, const HealthDay&) = default;
};

// One purchase or claim of a catalogue item, kept in `State::collection_grants` under the request id
// of the operation that made it.
struct CollectionGrant {
    std::string item_id;
    std::vector<std::string> component_ids;
    std::int64_t price_minor = 0;
    Instant acquired_at;
    std::string request_id;
    std::string source;
    std::uint32_t catalog_version = 0;

    friend bool operator==(const CollectionGrant&, const CollectionGrant&) = default;
};

// One owned collection item, kept in `State::owned` under its catalogue item id.
struct Owned {
    std::int64_t price = 0; // minor units; 0 for the items an adopted pet starts with
    Instant acquired_at;
    std::optional<std::string> request_id; // none for the initial items
    std::string source_kind; // "initial", "collection", or empty in documents older than the field
    std::optional<std::string> source_id; // for "collection", the key of its grant

    friend bool operator==(const Owned&, const Owned&) = default;
};

// A settings change waiting for the first instant of next month.
struct Pending {
    domain::Settings settings;
    Instant effective_at;
    // The zone `effective_at` was worked out in; none in documents written before it was kept.
    std::optional<std::string> effective_timezone;

    friend bool operator==(const Pending&, const Pending&) = default;
};

inline constexpr char kDefaultCharacterId[] = "tolv";
inline constexpr char kDefaultSkinId[] = "skin.lilac";
inline constexpr std::uint32_t kCurrentEconomyVersion = 2;

// The document in row 1 of app_state: everything the user has apart from the ledger, the request log
// and the task tables. Every writing operation loads it whole at the start of its transaction and
// saves it whole before the commit.
struct State {
    std::string device_id;
    domain::Settings settings;
    std::optional<Pending> pending;
    std::uint64_t revision = 0;
    std::optional<Instant> adopted_at; // none: no pet adopted yet
    std::optional<Instant> settled_through;
    std::optional<Instant> last_clock; // the latest working time any operation used
    RuleList rules;
    std::int64_t balance = 0;
    std::int64_t earned = 0;
    std::int64_t spent = 0;
    std::map<std::string, std::uint64_t> growth_seconds; // local date to work seconds
    std::int64_t task_earned = 0; // the part of `earned` that came from care tasks
    std::map<std::string, std::uint64_t> task_growth; // local date to care-task growth points
    domain::Equipment equipment;
    std::map<std::string, Owned> owned;
    std::uint32_t economy_version = 0;
    std::optional<Instant> work_coin_cutoff;
    std::optional<Instant> achievements_start_at;
    std::optional<std::string> achievement_timezone;
    std::map<std::string, HealthDay> health_days;
    std::string active_character_id = kDefaultCharacterId;
    std::map<std::string, domain::Equipment> equipment_by_character;
    std::map<std::string, CollectionGrant> collection_grants;
    std::optional<Instant> statistics_started_at;

    friend bool operator==(const State&, const State&) = default;
};

// The state of a fresh database: a new random device id, the default settings, skin "skin.lilac" with
// the other slots empty, economy version 2, character "tolv", and every other member empty, null or 0.
// Nothing is owned yet: the initial items come with adoption.
State default_state();

// A deep copy, for previews and checks that must never be saved.
inline State clone_state(const State& state)
{
    return state;
}

} // namespace app::store
