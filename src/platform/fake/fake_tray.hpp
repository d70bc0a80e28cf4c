#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/fake/failures.hpp"
#include "platform/fake/journal.hpp"
#include "platform/tray.hpp"

namespace app::platform::fake {

// A tray whose clicks come from the test. Journals "tray_create <id>" and "tray_text <item> <text>";
// both can be failed under those ops.
class FakeTray final : public Tray {
public:
    FakeTray(Journal& journal, Failures& failures);

    [[nodiscard]] Result<void> create(
        const TrayOptions& options, TrayIconHandler on_icon, TrayMenuHandler on_menu) override;
    [[nodiscard]] Result<void> set_item_text(std::string_view item_id, std::string_view text) override;

    [[nodiscard]] const std::optional<TrayOptions>& options() const { return m_options; }
    // The current text of a menu item, none for an unknown item or before create().
    [[nodiscard]] std::optional<std::string> item_text(std::string_view item_id) const;
    void icon_event(const TrayIconEvent& event);
    void menu_click(const std::string& item_id);

private:
    Journal& m_journal;
    Failures& m_failures;
    std::optional<TrayOptions> m_options;
    TrayIconHandler m_on_icon;
    TrayMenuHandler m_on_menu;
};

} // namespace app::platform::fake
