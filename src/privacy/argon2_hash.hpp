#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace app::privacy {

// Cost of one Argon2id hash. Every stored hash records its own parameters, so changing these only
// affects hashes written afterwards.
struct Argon2Params {
    std::uint32_t iterations = 3;
    std::uint32_t memory_kib = 65536;
    std::uint32_t parallelism = 1;
};

inline constexpr Argon2Params kViewPasswordHashing {};
inline constexpr std::size_t kSaltBytes = 16;
inline constexpr std::size_t kHashBytes = 32;

// Fills the span with cryptographically random bytes; false when the source cannot deliver.
using RandomSource = std::function<bool(std::span<std::uint8_t>)>;

// Hashes `secret` exactly as given (no trimming, no case change) with Argon2id version 19 and a
// fresh salt, and returns the PHC string. Fails with "无法建立密码保护。" when the random source or
// the hashing fails; a weak or empty salt is never used instead.
[[nodiscard]] Result<std::string> hash_secret(
    std::string_view secret, const Argon2Params& params, const RandomSource& random);

// Checks `secret` against a stored PHC string with the variant, version and parameters written in
// that string. Anything that cannot be checked (an unknown variant, a malformed string, too little
// memory) counts as a mismatch.
[[nodiscard]] bool verify_secret(std::string_view phc, std::string_view secret);

// True when `text` has the shape of a PHC string: "$id[$v=N][$name=value,…][$salt[$hash]]".
// Used at open so a damaged hash stops start-up instead of silently never matching.
[[nodiscard]] bool is_phc_string(std::string_view text);

} // namespace app::privacy
