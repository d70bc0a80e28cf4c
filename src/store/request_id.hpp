#pragma once

#include <string_view>

#include "base/result.hpp"

namespace app::store {

inline constexpr char kInvalidRequestId[] = "请求标识无效。";

// A request id is 1 to 128 bytes, each an ASCII letter or digit, a space, "-", ".", ":" or "_".
// The rule works on bytes: there is no trimming and no case folding, and any byte of 0x80 or above
// (every non-ASCII character) is refused. Writing operations check it before they touch the database,
// so a bad id reads or writes nothing. Fails with "请求标识无效。".
[[nodiscard]] Result<void> validate_request_id(std::string_view id);

} // namespace app::store
