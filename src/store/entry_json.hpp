#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/json/reader.hpp"
#include "base/json/record.hpp"
#include "base/json/writer.hpp"
#include "base/result.hpp"
#include "store/entry.hpp"

namespace app::store {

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
