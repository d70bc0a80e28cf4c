#pragma once

#include <cstddef>
#include <string_view>

#include "base/result.hpp"

namespace app::achievement_store {

// The declared index of `key` in a health day ("date" 0 … "evidence" 6), or the unknown-field error
// listing the record's keys. The record's readers and writers live with the state document in the
// store (`read_health_day`, `write_health_day_json`, `health_day_to_json_value`).
[[nodiscard]] Result<std::size_t> visit_health_day_field(std::string_view key);

} // namespace app::achievement_store
