#pragma once

#include <string_view>

#include "base/result.hpp"

namespace app::privacy {

// The rule for a new view password, checked before any lock or any hashing so a badly formed new
// password never costs a failure count. The first failure wins: the confirmation must equal the
// password byte for byte ("两次输入的密码不一致。"), then the password must be 4 to 10 ASCII letters or
// digits. Letter case matters.
[[nodiscard]] Result<void> check_password_rule(std::string_view password, std::string_view confirmation);

} // namespace app::privacy
