#pragma once

#include <string>

#include "base/result.hpp"
#include "lib/app/composed_store_steps.hpp"
#include "sql/database.hpp"

namespace app::testing {

// The main database opened with the steps the program's composition root fills, for the suites of the
// modules above the store, whose operations run the care-task refresh, the health days and the
// collection through the store. The migration reads the system clock.
inline Result<sql::Connection> open_composed_store(const std::string& path)
{
    return lib::open_composed_store(path, lib::system_now);
}

} // namespace app::testing
