#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "platform/autostart_store.hpp"

namespace app::startup {

// The desktop entry's file name in the autostart folder.
inline constexpr std::string_view kAutostartFileName = "tolvane-desktop-assistant.desktop";

// The autostart folder: $XDG_CONFIG_HOME/autostart, or ~/.config/autostart when that is unset or
// not absolute; none when neither can be found.
[[nodiscard]] std::optional<std::filesystem::path> xdg_autostart_dir();

// Start at log-in as an XDG autostart entry, in the shape the start-up logic reads:
// - the command is the entry's Exec value; an entry that is absent or marked Hidden=true (which the
//   desktop entry rules read as deleted) has none;
// - the system's approval is withdrawn when the entry says X-GNOME-Autostart-enabled=false (what
//   GNOME's start-up settings write), read as the disabled mark 03 00 00 00;
// - writing the command writes a fresh entry; removing it marks the entry disabled with both
//   Hidden=true and X-GNOME-Autostart-enabled=false, since some session starters honour only the
//   first; removing the approval drops the GNOME mark of an entry that is not hidden.
// Files are written whole to a sibling and renamed into place.
class XdgAutostartStore final : public platform::AutostartStore {
public:
    explicit XdgAutostartStore(std::filesystem::path autostart_dir);

    [[nodiscard]] tl::expected<std::optional<platform::StoredValue>, platform::OsError> read(
        platform::AutostartPlace place) const override;
    [[nodiscard]] tl::expected<void, platform::OsError> write_command(
        const std::vector<std::uint8_t>& utf16le) override;
    [[nodiscard]] tl::expected<void, platform::OsError> remove(platform::AutostartPlace place) override;

    [[nodiscard]] const std::filesystem::path& file() const { return m_file; }

    // What the store understands of an entry.
    struct Entry {
        std::string exec;
        bool hidden = false;
        bool gnome_disabled = false;
    };

private:
    [[nodiscard]] tl::expected<std::optional<Entry>, platform::OsError> load() const;
    [[nodiscard]] tl::expected<void, platform::OsError> save(const Entry& entry) const;

    std::filesystem::path m_dir;
    std::filesystem::path m_file;
    mutable std::mutex m_mutex;
};

// The Exec value as written in the file (a backslash doubled, tab, line feed and carriage return as
// escapes), and back.
[[nodiscard]] std::string escape_desktop_string(std::string_view value);
[[nodiscard]] std::string unescape_desktop_string(std::string_view value);

} // namespace app::startup
