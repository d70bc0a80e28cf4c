#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/json/reader.hpp"
#include "base/json/record.hpp"
#include "base/json/writer.hpp"
#include "base/result.hpp"
#include "domain/achievement_progress_json.hpp"
#include "domain/settings_json.hpp"
#include "domain/snapshot.hpp"
#include "domain/wallet_records_json.hpp"

namespace app::domain {

// Appends the snapshot as one compact object with all 30 keys in declared order, none written as null.
// This is the form kept inside stored request results.
void write_snapshot_json(const Snapshot& snapshot, json::JsonWriter& writer);
[[nodiscard]] std::string write_snapshot_json(const Snapshot& snapshot);

// The snapshot as a JSON value for replies; its objects list their keys in ascending byte order.
[[nodiscard]] nlohmann::json snapshot_to_json_value(const Snapshot& snapshot);

// Reads one snapshot at the reader's position, strictly: unknown and repeated keys are refused, the 22
// required keys must occur, "pendingSettings", "countdownSeconds", "calendarWarning" and "clockWarning"
// read absent or null as none, and "activeCharacterId" ("tolv"), "ownedCharacterIds" (empty),
// "equipmentByCharacter" (empty) and "achievements" (empty record) take their defaults only when absent.
// The array form needs all 30 values. Contents (formats, state words, money digits) are not checked.
[[nodiscard]] Result<Snapshot> read_snapshot(json::Reader& reader);
// A whole document holding one snapshot and nothing else but white space.
[[nodiscard]] Result<Snapshot> read_snapshot(std::string_view text);

const json::RecordDecl<Snapshot>& json_record(json::Tag<Snapshot>);

// The field codec for records that carry a snapshot (stored request results, the collection status):
// the snapshot's own strict reader and its two written forms.
struct SnapshotCodec {
    [[nodiscard]] static Result<Snapshot> read(json::Reader& reader) { return read_snapshot(reader); }
    static void write(json::JsonWriter& writer, const Snapshot& snapshot) { write_snapshot_json(snapshot, writer); }
    [[nodiscard]] static nlohmann::json to_value(const Snapshot& snapshot) { return snapshot_to_json_value(snapshot); }
    [[nodiscard]] static json::ValueShape shape() { return json::record_shape<Snapshot>(); }
};

} // namespace app::domain
