#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/json/reader.hpp"
#include "base/json/record.hpp"
#include "base/json/writer.hpp"
#include "base/result.hpp"
#include "domain/wallet_records_json.hpp"
#include "store/state.hpp"

namespace app::store {

// JSON forms of the state records.
//
// Text writers (`write_*_json`) give compact text with every key in declared order, an absent optional
// as null; that is the form of the stored document and of the current backup export. Value writers
// (`*_to_json_value`) give a JSON value whose objects list their keys in ascending byte order when
// written; restore points and older backup documents are built from them.
//
// Readers take the record at the reader's position as an object of its keys in any order, or as an
// array of its values in declared order, with the reader's usual errors (unknown, repeated and missing
// keys, wrong kinds, "invalid length {n}, expected struct {Name} with {N} elements"). What may be left
// out, and what it then reads as:
//   State: pending, adoptedAt, settledThrough, lastClock read none when absent; taskEarned 0,
//     taskGrowth empty; economyVersion 0, workCoinCutoff, achievementsStartAt, achievementTimezone and
//     statisticsStartedAt none, healthDays, equipmentByCharacter and collectionGrants empty,
//     activeCharacterId "tolv". Arrays hold 16 to 25 values.
//   Rule: calendarPolicy "legacy", calendarSnapshot empty. Arrays of 4 to 6 values.
//   Pending: effectiveTimezone none. Arrays of 2 or 3 values.
//   Owned: requestId none (must stand in an array), sourceKind "", sourceId none. Arrays of 3 to 5.
//   HealthDay: planCreatedAt none (must stand in an array). Arrays of 7 values.
//   CollectionGrant: nothing. Arrays of 7 values.
// Null is refused wherever the value has no null, also for keys with a default.
// Readers check only the form: totals, ids, policies and zones are taken as read.

std::string write_state_json(const State& state);
void write_state_json(const State& state, json::JsonWriter& writer);
[[nodiscard]] nlohmann::json state_to_json_value(const State& state);
[[nodiscard]] Result<State> read_state(json::Reader& reader);
// One whole document: the record, then only white space.
[[nodiscard]] Result<State> read_state(std::string_view text);

std::string write_rule_json(const Rule& rule);
[[nodiscard]] nlohmann::json rule_to_json_value(const Rule& rule);
[[nodiscard]] Result<Rule> read_rule(json::Reader& reader);
[[nodiscard]] Result<Rule> read_rule(std::string_view text);

std::string write_pending_json(const Pending& pending);
[[nodiscard]] nlohmann::json pending_to_json_value(const Pending& pending);
[[nodiscard]] Result<Pending> read_pending(json::Reader& reader);
[[nodiscard]] Result<Pending> read_pending(std::string_view text);

std::string write_owned_json(const Owned& owned);
[[nodiscard]] nlohmann::json owned_to_json_value(const Owned& owned);
[[nodiscard]] Result<Owned> read_owned(json::Reader& reader);
[[nodiscard]] Result<Owned> read_owned(std::string_view text);

std::string write_health_day_json(const HealthDay& day);
[[nodiscard]] nlohmann::json health_day_to_json_value(const HealthDay& day);
[[nodiscard]] Result<HealthDay> read_health_day(json::Reader& reader);

std::string write_collection_grant_json(const CollectionGrant& grant);
[[nodiscard]] nlohmann::json collection_grant_to_json_value(const CollectionGrant& grant);
[[nodiscard]] Result<CollectionGrant> read_collection_grant(json::Reader& reader);

// The record declarations, so that containing records (the backup document) can hold these as fields.
const json::RecordDecl<HealthDay>& json_record(json::Tag<HealthDay>);
const json::RecordDecl<CollectionGrant>& json_record(json::Tag<CollectionGrant>);
const json::RecordDecl<Owned>& json_record(json::Tag<Owned>);
const json::RecordDecl<Pending>& json_record(json::Tag<Pending>);
const json::RecordDecl<Rule>& json_record(json::Tag<Rule>);
const json::RecordDecl<State>& json_record(json::Tag<State>);

} // namespace app::store
