#pragma once

#include <string>

namespace app::platform {

// An error of the operating system, kept apart so that callers can build their own text around
// it ("<message> (os error <code>)").
struct OsError {
    int code = 0;
    std::string message;
};

} // namespace app::platform
