#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace app::platform::fake {

// One thing the program did to the platform: a window operation, an event, a reply, a tray change.
struct JournalEntry {
    std::string op; // "show", "emit", "reply", ...
    std::string target; // A window label, "*" for every window, or empty.
    std::string detail; // Arguments, payloads or reply texts, as text.
    friend bool operator==(const JournalEntry&, const JournalEntry&) = default;

    // "op target detail", leaving out empty parts; what tests compare against.
    [[nodiscard]] std::string line() const;
};

// The ordered record of everything done through the fake platform, shared by all its parts so
// that tests can check the order across windows, events and replies. Thread-safe: events and
// replies may come from pool threads.
class Journal {
public:
    void record(std::string op, std::string target, std::string detail = {});

    [[nodiscard]] std::vector<JournalEntry> entries() const;
    // Hands over the entries recorded since the last call and forgets them. For a host that passes
    // each entry on once: reading the whole record after every command would cost more with every
    // command of a long run, and keeping it would hold the whole run's replies in memory.
    [[nodiscard]] std::vector<JournalEntry> take_entries();
    [[nodiscard]] std::vector<std::string> lines() const;
    // The lines whose op is one of `ops`, in order.
    [[nodiscard]] std::vector<std::string> lines_of(std::initializer_list<std::string_view> ops) const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<JournalEntry> m_entries;
};

} // namespace app::platform::fake
