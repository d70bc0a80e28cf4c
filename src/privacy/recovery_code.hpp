#pragma once

#include <string_view>

#include "base/result.hpp"
#include "base/secret_string.hpp"
#include "privacy/argon2_hash.hpp"

namespace app::privacy {

inline constexpr std::size_t kRecoveryCodeBytes = 20;
inline constexpr std::size_t kRecoveryCodeLength = 47;

// A new recovery code: 20 random bytes as 40 upper-case hexadecimal digits in 8 groups of 5 joined
// by "-". Fails with "无法建立密码保护。" when the random source cannot deliver.
[[nodiscard]] Result<SecretString> generate_recovery_code(const RandomSource& random);

// The form a recovery code is hashed and checked in: every white-space character (Unicode White_Space,
// the ideographic space included) and every "-" removed, every other character upper-cased. A code
// typed in lower case, with spaces or without dashes therefore still matches. Bytes that are not
// valid UTF-8 are kept as they are, so such input simply does not match.
[[nodiscard]] SecretString normalize_recovery_code(std::string_view text);

} // namespace app::privacy
