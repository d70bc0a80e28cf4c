/*
 * Connects instants to JSON text. Both codecs read through parse_rfc3339 and differ only in the
 * suffix the formatter writes.
 */
#include "base/time/instant_json.hpp"

#include <nlohmann/json.hpp>

#include "base/time/rfc3339.hpp"

namespace app {

Result<Instant> InstantCodec::read(json::Reader& reader)
{
    APP_ASSIGN_OR_RETURN(std::string text, reader.read_string(kExpected));
    auto instant = parse_rfc3339(text);
    // The parser's own failure text, such as "trailing input", is handed to reader.error.
    if (!instant)
        return fail(reader.error(instant.error()));
    return *instant;
}

void InstantCodec::write(json::JsonWriter& writer, const Instant& instant)
{
    writer.value(format_rfc3339_z(instant));
}

nlohmann::json InstantCodec::to_value(const Instant& instant)
{
    return format_rfc3339_z(instant);
}

void OffsetInstantCodec::write(json::JsonWriter& writer, const Instant& instant)
{
    writer.value(format_rfc3339_offset(instant));
}

nlohmann::json OffsetInstantCodec::to_value(const Instant& instant)
{
    return format_rfc3339_offset(instant);
}

} // namespace app
