#pragma once

#include <cstdint>
#include <optional>

namespace app::platform {

// The pointer and keyboard state the pet follows. Callable from any thread.
class InputState {
public:
    virtual ~InputState() = default;

    [[nodiscard]] virtual bool left_button_down() const = 0;

    // Milliseconds since the user's last input, as a wrapping 32-bit tick difference; none when the
    // system cannot tell. Callers treat values of 2^31 and above as unknown.
    [[nodiscard]] virtual std::optional<std::uint32_t> idle_ms() const = 0;
};

} // namespace app::platform
