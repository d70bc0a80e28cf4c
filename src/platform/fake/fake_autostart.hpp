#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/autostart_store.hpp"
#include "platform/fake/failures.hpp"
#include "platform/fake/journal.hpp"

namespace app::platform::fake {

// An in-memory start-at-log-in store. Writes are journaled ("autostart_write <utf8 command>",
// "autostart_remove command|approval"); reads, writes and removals can be failed under the ops
// "autostart_read", "autostart_write" and "autostart_remove" with the target "command" or
// "approval" (a planned text becomes the OsError message, code 5).
class FakeAutostart final : public AutostartStore {
public:
    FakeAutostart(Journal& journal, Failures& failures);

    [[nodiscard]] tl::expected<std::optional<StoredValue>, OsError> read(AutostartPlace place) const override;
    [[nodiscard]] tl::expected<void, OsError> write_command(const std::vector<std::uint8_t>& utf16le) override;
    [[nodiscard]] tl::expected<void, OsError> remove(AutostartPlace place) override;

    // Scripting: put any value in place, as another program or the user might have.
    void set(AutostartPlace place, std::optional<StoredValue> value);
    [[nodiscard]] std::optional<StoredValue> get(AutostartPlace place) const;

private:
    Journal& m_journal;
    Failures& m_failures;
    mutable std::mutex m_mutex;
    std::map<AutostartPlace, StoredValue> m_values;
};

} // namespace app::platform::fake
