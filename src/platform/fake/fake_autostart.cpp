#include "platform/fake/fake_autostart.hpp"

#include <utility>

namespace app::platform::fake {

namespace {

const char* place_name(AutostartPlace place)
{
    return place == AutostartPlace::Command ? "command" : "approval";
}

constexpr int kAccessDenied = 5;

void put_unit(std::vector<std::uint8_t>& out, std::uint32_t unit)
{
    out.push_back(static_cast<std::uint8_t>(unit & 0xFFu));
    out.push_back(static_cast<std::uint8_t>((unit >> 8) & 0xFFu));
}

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
    m_journal.record("autostart_write", {}, from_utf16le(utf16le).value_or("<invalid>"));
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
    return it->second;
}

std::vector<std::uint8_t> FakeAutostart::to_utf16le(std::string_view utf8)
{
    std::vector<std::uint8_t> out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        std::uint32_t cp = len == 1 ? lead : len == 2 ? (lead & 0x1Fu) : len == 3 ? (lead & 0x0Fu) : (lead & 0x07u);
        for (std::size_t k = 1; k < len && i + k < utf8.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
        i += len;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put_unit(out, 0xD800u + (cp >> 10));
            put_unit(out, 0xDC00u + (cp & 0x3FFu));
        } else {
            put_unit(out, cp);
        }
    }
    put_unit(out, 0);
    return out;
}

std::optional<std::string> FakeAutostart::from_utf16le(const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    std::vector<std::uint32_t> units;
    for (std::size_t i = 0; i < bytes.size(); i += 2)
        units.push_back(std::uint32_t { bytes[i] } | (std::uint32_t { bytes[i + 1] } << 8));
    while (!units.empty() && units.back() == 0)
        units.pop_back();
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        std::uint32_t cp = units[i];
        if (cp >= 0xD800 && cp < 0xDC00) {
            if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] >= 0xE000)
                return std::nullopt;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
        } else if (cp >= 0xDC00 && cp < 0xE000) {
            return std::nullopt;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

} // namespace app::platform::fake
