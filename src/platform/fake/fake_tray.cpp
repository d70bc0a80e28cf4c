/*
 * Plays the system tray for tests. create() stores the options and both handlers, set_item_text()
 * edits the stored menu items, and icon_event() and menu_click() let a test invoke those handlers
 * as a user would. Successful creates and text changes are written to the shared journal, and the
 * shared failure plan can make either one fail.
 */
#include "platform/fake/fake_tray.hpp"

#include <utility>

namespace app::platform::fake {

FakeTray::FakeTray(Journal& journal, Failures& failures)
    : m_journal(journal)
    , m_failures(failures)
{
}

Result<void> FakeTray::create(const TrayOptions& options, TrayIconHandler on_icon, TrayMenuHandler on_menu)
{
    // The failure plan is consulted before anything is stored, so a planned failure leaves any
    // earlier options and handlers as they were and journals nothing.
    if (auto text = m_failures.take("tray_create", options.id))
        return fail(std::move(*text));
    m_options = options;
    m_on_icon = std::move(on_icon);
    m_on_menu = std::move(on_menu);
    m_journal.record("tray_create", options.id);
    return {};
}

Result<void> FakeTray::set_item_text(std::string_view item_id, std::string_view text)
{
    if (auto failure = m_failures.take("tray_text", item_id))
        return fail(std::move(*failure));
    // The planned failure is checked even before create(), so it wins over the not-yet-created
    // error.
    if (!m_options)
        return fail("托盘尚未创建。");
    // Only the first item with a matching id is changed and journaled; an unmatched id changes
    // nothing.
    for (TrayMenuItem& item : m_options->items) {
        if (item.id == item_id) {
            item.text = text;
            m_journal.record("tray_text", std::string(item_id), std::string(text));
            return {};
        }
    }
    return fail("托盘菜单项不存在：" + std::string(item_id));
}

std::optional<std::string> FakeTray::item_text(std::string_view item_id) const
{
    if (m_options) {
        for (const TrayMenuItem& item : m_options->items) {
            if (item.id == item_id)
                return item.text;
        }
    }
    return std::nullopt;
}

void FakeTray::icon_event(const TrayIconEvent& event)
{
    // Before create() both handlers are empty, so events a test fires then are dropped.
    if (m_on_icon)
        m_on_icon(event);
}

void FakeTray::menu_click(const std::string& item_id)
{
    if (m_on_menu)
        m_on_menu(item_id);
}

} // namespace app::platform::fake
