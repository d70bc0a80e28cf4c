#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "platform/os_error.hpp"

namespace app::platform {

// Where start-at-log-in is recorded: the command that starts the program, and the system's own
// approval of it (which the user may have withdrawn in the system settings).
enum class AutostartPlace { Command, Approval };

struct StoredValue {
    enum class Kind { Text, ExpandableText, Binary, Other };
    Kind kind = Kind::Other;
    // Text values are UTF-16LE bytes, possibly with terminating NULs, exactly as stored; a backend
    // whose store keeps another encoding converts at its edge, so the checks above it are the same
    // everywhere. An approval that withdraws the entry reads as the four bytes 03 00 00 00.
    std::vector<std::uint8_t> bytes;
};

// The per-user store of the start-at-log-in entry. Called with the autostart lock held, from the
// main thread or a worker.
class AutostartStore {
public:
    virtual ~AutostartStore() = default;

    // None when the value does not exist.
    [[nodiscard]] virtual tl::expected<std::optional<StoredValue>, OsError> read(AutostartPlace place) const = 0;
    // Stores the UTF-16LE command (with its terminating NUL) as a Text value.
    [[nodiscard]] virtual tl::expected<void, OsError> write_command(const std::vector<std::uint8_t>& utf16le) = 0;
    // Succeeds when the value was already absent.
    [[nodiscard]] virtual tl::expected<void, OsError> remove(AutostartPlace place) = 0;
};

} // namespace app::platform
