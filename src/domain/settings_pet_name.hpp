#pragma once

#include <string_view>

namespace app::domain {

// Whether `name` is an acceptable pet name: not empty once Unicode white space is trimmed from both
// ends, at most 24 Unicode scalar values counted untrimmed, and free of control characters
// (U+0000–U+001F, U+007F–U+009F). Text that is not well-formed UTF-8 is refused too: its characters
// cannot be counted, and the pages could not show it.
bool is_valid_pet_name(std::string_view name);

} // namespace app::domain
