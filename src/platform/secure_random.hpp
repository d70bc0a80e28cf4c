#pragma once

#include <cstdint>
#include <span>

namespace app::platform {

// The operating system's cryptographic random source. Callable from any thread.
class SecureRandom {
public:
    virtual ~SecureRandom() = default;

    // Fills `out` completely or returns false; never hands out weaker bytes.
    [[nodiscard]] virtual bool fill(std::span<std::uint8_t> out) = 0;
};

} // namespace app::platform
