/*
 * Fills the span with getrandom, looping because one call may return fewer bytes than asked; EINTR
 * retries, and any other error returns false.
 */
#include "base/random.hpp"

#include <cerrno>
#include <sys/random.h>

namespace app {

bool secure_random_bytes(std::span<std::uint8_t> out) noexcept
{
    std::size_t filled = 0;
    while (filled < out.size()) {
        ssize_t got = getrandom(out.data() + filled, out.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        filled += static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace app
