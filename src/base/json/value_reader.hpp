#pragma once

// Reading one JSON value from text into nlohmann::json, our value type. Never use nlohmann's own parse:
// its errors are not ours, and its number classes and limits differ.

#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "base/result.hpp"

namespace app::json {

// One JSON value from UTF-8 text followed only by white space. Numbers keep their class (unsigned,
// signed or float, see Number); objects hold each key once, the last value given, in ascending byte
// order of the keys. Fails with the syntax error and its position, e.g.
// "expected value at line 1 column 1" for a leading byte-order mark.
[[nodiscard]] Result<nlohmann::json> parse_value(std::string_view text);

} // namespace app::json
