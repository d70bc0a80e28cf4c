/*
 * Implements the start-at-log-in store as a mutex-guarded map from place to value. Each read,
 * write and removal first asks the shared failure plan under its op and the place's name. On a
 * planned failure it returns an OsError with code 5 and the planned text, and the map is left
 * untouched. Otherwise writes and removals are journaled and then go through set, and reads go
 * through get; tests may also call set and get directly.
 */
#include "platform/fake/fake_autostart.hpp"

#include <utility>

#include "base/unicode.hpp"

namespace app::platform::fake {

namespace {

const char* place_name(AutostartPlace place)
{
    return place == AutostartPlace::Command ? "command" : "approval";
}

// The error code that every planned failure carries.
constexpr int kAccessDenied = 5;

} // namespace

FakeAutostart::FakeAutostart(Journal& journal, Failures& failures)
    : m_journal(journal)
    , m_failures(failures)
{
}

tl::expected<std::optional<StoredValue>, OsError> FakeAutostart::read(AutostartPlace place) const
{
    if (auto text = m_failures.take("autostart_read", place_name(place)))
        return tl::unexpected(OsError { kAccessDenied, std::move(*text) });
    return get(place);
}

tl::expected<void, OsError> FakeAutostart::write_command(const std::vector<std::uint8_t>& utf16le)
{
    if (auto text = m_failures.take("autostart_write", "command"))
        return tl::unexpected(OsError { kAccessDenied, std::move(*text) });
    // A command that is not valid UTF-16LE is journaled as "<invalid>", but it is still stored
    // byte for byte.
    m_journal.record("autostart_write", {}, utf8_from_utf16le(utf16le).value_or("<invalid>"));
    set(AutostartPlace::Command, StoredValue { StoredValue::Kind::Text, utf16le });
    return {};
}

tl::expected<void, OsError> FakeAutostart::remove(AutostartPlace place)
{
    if (auto text = m_failures.take("autostart_remove", place_name(place)))
        return tl::unexpected(OsError { kAccessDenied, std::move(*text) });
    m_journal.record("autostart_remove", place_name(place));
    set(place, std::nullopt);
    return {};
}

void FakeAutostart::set(AutostartPlace place, std::optional<StoredValue> value)
{
    std::lock_guard lock(m_mutex);
    if (value)
        m_values[place] = std::move(*value);
    else
        m_values.erase(place);
}

std::optional<StoredValue> FakeAutostart::get(AutostartPlace place) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_values.find(place);
    if (it == m_values.end())
        return std::nullopt;
    // Returns a copy, so the caller holds nothing inside the map once the lock is released.
    return it->second;
}

} // namespace app::platform::fake
