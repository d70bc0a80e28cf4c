/*
 * Maps a health-day key to its declared index in the store's record shape, failing with the
 * unknown-field error when the shape's find returns the key count.
 */
#include "achievement_store/health_day_fields.hpp"

#include "base/json/errors.hpp"
#include "base/json/record.hpp"
#include "store/state_json.hpp"

namespace app::achievement_store {

Result<std::size_t> visit_health_day_field(std::string_view key)
{
    const json::RecordShape& shape = store::json_record(json::Tag<store::HealthDay> {}).shape();
    const std::size_t index = shape.find(key);
    if (index == shape.keys().size())
        return fail(json::unknown_field_error(key, shape.keys()));
    return index;
}

} // namespace app::achievement_store
