#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/json/reader.hpp"
#include "base/json/record.hpp"
#include "base/json/writer.hpp"
#include "base/result.hpp"
#include "base/time/instant.hpp"

namespace app::store {

// One row of the wallet ledger (table wallet_entries), and one element of a backup's ledger list.
struct Entry {
    std::int64_t id = 0;
    std::string source_key; // unique per row: what produced it ("purchase:{request id}", "task:{occurrence id}", ...)
    std::string kind; // "earn", "purchase" or "task_reward"
    std::int64_t amount = 0; // minor units; a purchase is negative
    std::string description;
    Instant created_at;
    std::optional<std::string> item_id;
    std::optional<std::string> request_id;
    std::optional<std::string> day_key;

    friend bool operator==(const Entry&, const Entry&) = default;
};

// JSON form: the keys "id", "sourceKey", "kind", "amount", "description", "createdAt", "itemId",
// "requestId", "dayKey" in that order, the amount as a JSON integer, createdAt as RFC 3339 text in UTC.
// Reading takes the object form (the last three may be missing or null) or the array form of all nine
// values. Nothing of the content is checked: kinds, signs and day keys are for the backup checks.
std::string write_entry_json(const Entry& entry);
void write_entry_json(const Entry& entry, json::JsonWriter& writer);
[[nodiscard]] nlohmann::json entry_to_json_value(const Entry& entry);
[[nodiscard]] Result<Entry> read_entry(json::Reader& reader);
[[nodiscard]] Result<Entry> read_entry(std::string_view text);
const json::RecordDecl<Entry>& json_record(json::Tag<Entry>);

} // namespace app::store
