/*
 * Keeps the program's start at log-in as a desktop entry file in the XDG autostart folder, serving
 * the two places of the platform AutostartStore. Every public method takes m_mutex and reloads the
 * file through load; changes are written out whole through save. read lends the Exec value as
 * UTF-16LE text for the command place and, when X-GNOME-Autostart-enabled is false, a binary value
 * for the approval place; a hidden or missing file holds neither.
 */
#include "startup/xdg_autostart_store.hpp"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "base/errno_message.hpp"
#include "base/unicode.hpp"
#include "startup/autostart.hpp"

namespace app::startup {

namespace {

using platform::AutostartPlace;
using platform::OsError;
using platform::StoredValue;

OsError os_error(const std::error_code& error)
{
    return OsError { error.value(), error.message() };
}

OsError last_os_error()
{
    // Falls back to EIO when errno is 0, so a failed stream operation that set no errno still
    // reports a nonzero code.
    return os_error(std::error_code(errno != 0 ? errno : EIO, std::generic_category()));
}

std::string_view trim(std::string_view text)
{
    // Strips spaces and tabs at both ends and a carriage return at the end, so lines from a file
    // with CRLF endings compare as written.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<std::filesystem::path> xdg_autostart_dir()
{
    // Only absolute values count: a relative or empty XDG_CONFIG_HOME falls back to
    // $HOME/.config/autostart, and without an absolute HOME there is no folder.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/')
        return std::filesystem::path(config) / "autostart";
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return std::filesystem::path(home) / ".config" / "autostart";
    return std::nullopt;
}

std::string escape_desktop_string(std::string_view value)
{
    // Spaces are left as they are; unescape_desktop_string still reads \s as a space, and a round
    // trip of `a\b` gives `a\\b` and then `a\b` again.
    std::string out;
    for (char c : value) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string unescape_desktop_string(std::string_view value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A lone backslash at the very end is kept as it is.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            // An unknown escape keeps both characters: `\x` stays `\x`.
            out += '\\';
            out += value[i];
        }
    }
    return out;
}

XdgAutostartStore::XdgAutostartStore(std::filesystem::path autostart_dir)
    : m_dir(std::move(autostart_dir))
    , m_file(m_dir / kAutostartFileName)
{
}

tl::expected<std::optional<XdgAutostartStore::Entry>, OsError> XdgAutostartStore::load() const
{
    std::error_code error;
    // A missing file means no entry; only a failure to check whether it exists is an error.
    if (!std::filesystem::exists(m_file, error)) {
        if (error)
            return tl::unexpected(os_error(error));
        return std::nullopt;
    }
    std::ifstream in(m_file, std::ios::binary);
    if (!in)
        return tl::unexpected(last_os_error());
    Entry entry;
    std::string line;
    bool in_main_group = false;
    while (std::getline(in, line)) {
        const std::string_view text = trim(line);
        if (text.empty() || text.front() == '#')
            continue;
        if (text.front() == '[') {
            // Keys count only inside the [Desktop Entry] group; any later group header ends it.
            in_main_group = text == "[Desktop Entry]";
            continue;
        }
        const std::size_t equals = text.find('=');
        if (!in_main_group || equals == std::string_view::npos)
            continue;
        const std::string_view key = trim(text.substr(0, equals));
        const std::string_view value = trim(text.substr(equals + 1));
        // A key given twice takes its last value.
        if (key == "Exec")
            entry.exec = unescape_desktop_string(value);
        else if (key == "Hidden")
            entry.hidden = value == "true";
        else if (key == "X-GNOME-Autostart-enabled")
            entry.gnome_disabled = value == "false";
    }
    // Reaching the end of the file also sets failbit, so only badbit marks a read error.
    if (in.bad())
        return tl::unexpected(last_os_error());
    return entry;
}

tl::expected<void, OsError> XdgAutostartStore::save(const Entry& entry) const
{
    std::error_code error;
    std::filesystem::create_directories(m_dir, error);
    if (error)
        return tl::unexpected(os_error(error));
    std::ostringstream text;
    text << "[Desktop Entry]\n"
         << "Type=Application\n"
         << "Name=禾朔桌宠\n"
         << "Exec=" << escape_desktop_string(entry.exec) << '\n'
         << "Terminal=false\n";
    if (entry.hidden)
        text << "Hidden=true\n";
    if (entry.gnome_disabled)
        text << "X-GNOME-Autostart-enabled=false\n";
    // The text goes to a .tmp file that is closed at the end of the block and then replaces the
    // entry by rename, so a reader finds the old file or the new one whole.
    std::filesystem::path tmp = m_file;
    tmp += ".tmp";
    {
        // Cleared so that last_os_error reports EIO when the stream fails without setting errno.
        errno = 0;
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text.str();
        out.flush();
        if (!out)
            return tl::unexpected(last_os_error());
    }
    std::filesystem::rename(tmp, m_file, error);
    if (error)
        return tl::unexpected(os_error(error));
    return {};
}

tl::expected<std::optional<StoredValue>, OsError> XdgAutostartStore::read(AutostartPlace place) const
{
    std::lock_guard lock(m_mutex);
    auto entry = load();
    if (!entry)
        return tl::unexpected(entry.error());
    // A hidden entry reads as absent in both places.
    if (!*entry || (*entry)->hidden)
        return std::nullopt;
    if (place == AutostartPlace::Command)
        return StoredValue { StoredValue::Kind::Text, utf16le_from_utf8((*entry)->exec) };
    // A disabled GNOME flag is lent as a four-byte binary approval whose little-endian value is 3,
    // which Autostart's read treats as disabled by the system.
    if ((*entry)->gnome_disabled)
        return StoredValue { StoredValue::Kind::Binary, { 3, 0, 0, 0 } };
    return std::nullopt;
}

tl::expected<void, OsError> XdgAutostartStore::write_command(const std::vector<std::uint8_t>& utf16le)
{
    std::lock_guard lock(m_mutex);
    std::optional<std::string> command = utf8_from_utf16le(utf16le);
    if (!command)
        return tl::unexpected(OsError { EINVAL, errno_message(EINVAL) });
    // Writing a command clears Hidden and the GNOME flag, and keeps no other key the file held.
    return save(Entry { *command, false, false });
}

tl::expected<void, OsError> XdgAutostartStore::remove(AutostartPlace place)
{
    std::lock_guard lock(m_mutex);
    auto entry = load();
    if (!entry)
        return tl::unexpected(entry.error());
    if (!*entry || (*entry)->hidden)
        return {};
    Entry changed = **entry;
    // Removing the command keeps the file but marks it hidden and GNOME-disabled.
    if (place == AutostartPlace::Command) {
        changed.hidden = true;
        changed.gnome_disabled = true;
    } else {
        // Removing the approval only clears the GNOME flag; when it is already clear, nothing is
        // written.
        if (!changed.gnome_disabled)
            return {};
        changed.gnome_disabled = false;
    }
    return save(changed);
}

} // namespace app::startup
