#pragma once

#include <nlohmann/json_fwd.hpp>

#include "base/json/reader.hpp"
#include "base/json/value_shape.hpp"
#include "base/json/writer.hpp"
#include "base/result.hpp"
#include "base/time/instant.hpp"

namespace app {

// The field codec of an instant inside a JSON record: RFC 3339 text. Reading takes any offset and keeps
// the instant in UTC; a value that is no string fails with the invalid-type error expecting "an RFC 3339
// formatted date and time string", and a text that is no date and time with the time reader's message,
// at the string's position. Writing gives UTC ending in "Z", with a fraction of 3, 6 or 9 digits only
// when there is one.
struct InstantCodec {
    static constexpr const char* kExpected = "an RFC 3339 formatted date and time string";

    [[nodiscard]] static Result<Instant> read(json::Reader& reader);
    static void write(json::JsonWriter& writer, const Instant& instant);
    [[nodiscard]] static nlohmann::json to_value(const Instant& instant);
    [[nodiscard]] static json::ValueShape shape() { return json::scalar_shape(json::ValueKind::String); }
};

// The same instant written in the offset form ending in "+00:00", as the task views and previews show
// their instants; it reads like InstantCodec.
struct OffsetInstantCodec {
    static constexpr const char* kExpected = InstantCodec::kExpected;

    [[nodiscard]] static Result<Instant> read(json::Reader& reader) { return InstantCodec::read(reader); }
    static void write(json::JsonWriter& writer, const Instant& instant);
    [[nodiscard]] static nlohmann::json to_value(const Instant& instant);
    [[nodiscard]] static json::ValueShape shape() { return InstantCodec::shape(); }
};

} // namespace app
