#pragma once

#include <nlohmann/json.hpp>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "base/result.hpp"
#include "base/time/instant.hpp"

namespace app::store {

// An instant inside a stored record: RFC 3339 text. Reading takes any offset and keeps the instant in
// UTC; a text that is no date and time fails with the time reader's message at the string's position.
// Writing gives UTC ending in "Z", with a fraction of 3, 6 or 9 digits only when there is one.
struct UtcInstantCodec {
    [[nodiscard]] static Result<Instant> read(json::Reader& reader);
    static void write(json::JsonWriter& writer, Instant instant);
    [[nodiscard]] static nlohmann::json to_value(Instant instant);
};

} // namespace app::store
