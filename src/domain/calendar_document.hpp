#pragma once

#include <string_view>

namespace app::domain {

// The national public-holiday arrangement as shipped inside the executable: a small JSON document
// with the verified years, the national rest days, the make-up working days and, for the people who
// keep it up to date, the notice it was taken from. The program reads only the first three keys.
std::string_view embedded_national_calendar_document();

} // namespace app::domain
