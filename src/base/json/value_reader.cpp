/*
 * Reads one value with a TextReader, then calls finish so any non-white-space text after it fails.
 */
#include "base/json/value_reader.hpp"

#include <nlohmann/json.hpp>

#include "base/json/text_reader.hpp"

namespace app::json {

Result<nlohmann::json> parse_value(std::string_view text)
{
    TextReader reader(text);
    APP_ASSIGN_OR_RETURN(nlohmann::json value, reader.read_value());
    APP_TRY(reader.finish());
    return value;
}

} // namespace app::json
