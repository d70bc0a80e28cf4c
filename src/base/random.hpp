#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/result.hpp"

namespace app {

// Fills `out` from the operating system's random source. Fails (rather than returning weaker bytes)
// when the source cannot deliver; callers decide the user-facing text.
[[nodiscard]] bool secure_random_bytes(std::span<std::uint8_t> out) noexcept;

} // namespace app
