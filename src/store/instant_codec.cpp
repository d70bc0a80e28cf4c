/*
 * Reads RFC 3339 text and turns a parse failure into the reader's own positioned error. write and
 * to_value share format_rfc3339_z, so both give the same text.
 */
#include "store/instant_codec.hpp"

#include "base/json/errors.hpp"
#include "base/time/rfc3339.hpp"

namespace app::store {

Result<Instant> UtcInstantCodec::read(json::Reader& reader)
{
    APP_ASSIGN_OR_RETURN(std::string text, reader.read_string(json::kExpectString));
    auto instant = parse_rfc3339(text);
    if (!instant)
        return fail(reader.error(instant.error()));
    return *instant;
}

void UtcInstantCodec::write(json::JsonWriter& writer, Instant instant)
{
    writer.value(format_rfc3339_z(instant));
}

nlohmann::json UtcInstantCodec::to_value(Instant instant)
{
    return format_rfc3339_z(instant);
}

} // namespace app::store
