#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/json/reader.hpp"
#include "base/json/record.hpp"
#include "base/json/writer.hpp"
#include "base/result.hpp"
#include "domain/snapshot_json.hpp"
#include "store/request_log.hpp"

namespace app::store {

// JSON forms of the request log's row and of the stored receipt.

std::string write_request_json(const Request& request);
void write_request_json(const Request& request, json::JsonWriter& writer);
[[nodiscard]] nlohmann::json request_to_json_value(const Request& request);
[[nodiscard]] Result<Request> read_request(json::Reader& reader);
[[nodiscard]] Result<Request> read_request(std::string_view text);
const json::RecordDecl<Request>& json_record(json::Tag<Request>);

// Reads a receipt at the reader's position: an object whose keys may be "snapshot" and "error" (either
// missing or null reads as none) or an array of the two values. It does not demand exactly one part.
[[nodiscard]] Result<Receipt> read_receipt(json::Reader& reader);
// A whole stored result text as one receipt; only white space may follow it ("trailing characters").
[[nodiscard]] Result<Receipt> parse_receipt_text(std::string_view text);
const json::RecordDecl<Receipt>& json_record(json::Tag<Receipt>);

} // namespace app::store
