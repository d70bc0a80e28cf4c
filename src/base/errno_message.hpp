#pragma once

#include <string>

namespace app {

// The C library's message for an errno value, such as "No such file or directory" for ENOENT: the
// text strerror gives, but safe to ask for from any thread (strerror may hand every caller the same
// buffer, which the next call overwrites).
[[nodiscard]] std::string errno_message(int code);

} // namespace app
