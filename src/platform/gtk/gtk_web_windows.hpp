#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_context/app_context.hpp"
#include "platform/main_thread.hpp"
#include "platform/web_bridge.hpp"
#include "platform/window_system.hpp"

namespace app::platform::gtk {

class WorkAreas;

// The windows of the program, each a GtkWindow holding one WebKitWebView, and the bridge between
// their pages and the back end. Both live in one object because the bridge must know which window
// and page a call came from, and must refuse anything else.
//
// Pages are served from memory under the secure custom scheme "app://localhost/", with the
// context's content security policy on every response. A script injected at document start into
// pages of that origin gives them `window.__TOLVANE__` = { inShell, label, invoke, listen }. Calls
// arrive over the web view's message channel; replies and events go back through one FIFO per
// view (the main thread's queue, then evaluate-javascript in order), so an event sent before a
// reply reaches the page before it. Navigation away from the embedded origin is refused, and no
// other origin can load, so the program opens no network connection of its own.
class GtkWebWindows final
    : public WindowSystem
    , public WebBridge {
public:
    // After gtk_init, on the main thread. `main_thread` outlives this object.
    explicit GtkWebWindows(MainThread& main_thread);

    // The context whose pages, policy and grant the windows follow; it outlives this object. Set
    // once, before the first window: until then no window can be made and no page is served.
    void set_context(const context::AppContext& context);
    ~GtkWebWindows() override;

    // Lets WebKit's WebDriver drive the program's own windows, for the end-to-end tests only (the
    // program calls it when started with its test flag). Before the first window: the views made
    // afterwards are marked as controlled by automation, and a new session's browsing context is
    // the main window. Main thread.
    void allow_automation();

    // WindowSystem
    [[nodiscard]] Result<void> create_window(const WindowOptions& options) override;
    [[nodiscard]] bool has_window(std::string_view label) const override;
    [[nodiscard]] Result<void> show(std::string_view label) override;
    [[nodiscard]] Result<void> hide(std::string_view label) override;
    [[nodiscard]] Result<void> unminimize(std::string_view label) override;
    [[nodiscard]] Result<void> set_focus(std::string_view label) override;
    [[nodiscard]] Result<void> set_focusable(std::string_view label, bool focusable) override;
    [[nodiscard]] Result<void> set_always_on_top(std::string_view label, bool on_top) override;
    [[nodiscard]] Result<bool> is_visible(std::string_view label) const override;
    [[nodiscard]] Result<bool> is_minimized(std::string_view label) const override;
    [[nodiscard]] Result<PhysPoint> outer_position(std::string_view label) const override;
    [[nodiscard]] Result<PhysSize> outer_size(std::string_view label) const override;
    [[nodiscard]] Result<void> set_outer_position(std::string_view label, PhysPoint position) override;
    [[nodiscard]] Result<void> set_outer_size(std::string_view label, PhysSize size) override;
    [[nodiscard]] Result<double> scale_factor(std::string_view label) const override;
    [[nodiscard]] Result<void> start_system_move(std::string_view label) override;
    [[nodiscard]] Result<std::optional<Monitor>> current_monitor(std::string_view label) const override;
    [[nodiscard]] Result<std::optional<Monitor>> primary_monitor() const override;
    [[nodiscard]] Result<std::vector<Monitor>> monitors() const override;
    void set_event_handler(WindowEventHandler handler) override;
    [[nodiscard]] bool has_default_icon() const override;
    [[nodiscard]] bool transparency_available() const override;

    // WebBridge
    void set_invoke_handler(InvokeHandler handler) override;
    [[nodiscard]] Result<void> emit_all(std::string_view event, std::string_view payload_json) override;
    [[nodiscard]] Result<void> emit_to(
        std::string_view window, std::string_view event, std::string_view payload_json) override;

    // Runs a command as if the page of `invocation.window` had called it: the test control's way in.
    // Returns whether a handler took it, as the invoke handler does.
    [[nodiscard]] bool invoke(Invocation invocation);

    // Whether the page of a window has finished loading, has drawn something into its document, and
    // has had its first picture put on the screen.
    [[nodiscard]] bool page_loaded(std::string_view label) const;
    [[nodiscard]] bool page_rendered(std::string_view label) const;
    [[nodiscard]] bool page_painted(std::string_view label) const;

    // Called once for each window whose page finished loading (tests and the start-up benchmark wait
    // for it). Main thread.
    void set_page_loaded_handler(std::function<void(const std::string& label)> handler);

    // The GtkWindow of a label (as a plain pointer, for the dialogs' parent), or null.
    [[nodiscard]] void* toolkit_window(std::string_view label) const;

    // The X11 window id of a realized window, 0 when there is none (tests read its properties).
    [[nodiscard]] unsigned long x11_id(std::string_view label) const;

    // Loads `html` into a window as if it came from `base_uri`, bypassing the navigation policy:
    // tests use it to show that a page of another origin reaches no command.
    void load_foreign_page_for_test(std::string_view label, std::string_view html, std::string_view base_uri);

    // How many page messages were refused (another origin, a missing token, a bad shape).
    [[nodiscard]] std::size_t refused_messages() const { return m_refused; }

    struct View; // One window and its page; public for the toolkit's C callbacks only.

    // Internal entry points of the toolkit callbacks.
    void on_page_message(View& view, const std::string& text);
    void on_page_loaded(View& view);
    // The page has drawn something (or will draw nothing more): a window waiting to show maps now.
    void on_page_rendered(View& view);
    // The page's first picture is on the screen (or none will come): the window becomes visible.
    void on_page_painted(View& view);
    [[nodiscard]] bool on_close_requested(View& view);
    void on_window_event(View& view, const WindowEvent& event);
    [[nodiscard]] bool allows_navigation(std::string_view uri) const;
    void serve(void* request);

private:
    [[nodiscard]] View* find(std::string_view label) const;
    // Maps the window, or has it mapped once its page has rendered.
    void request_map(View& view);
    void hide_view(View& view);
    [[nodiscard]] Result<View*> need(std::string_view label) const;
    void deliver_now(std::uint64_t view_id, const std::string& message);
    [[nodiscard]] Result<void> emit(
        std::optional<std::string> window, std::string_view event, std::string_view payload_json);
    [[nodiscard]] std::string bridge_script(const View& view) const;

    const context::AppContext* m_context = nullptr;
    MainThread& m_main_thread;
    std::unique_ptr<WorkAreas> m_work_areas; // Read on the main thread only.
    void* m_web_context = nullptr; // WebKitWebContext*
    std::map<std::string, std::unique_ptr<View>, std::less<>> m_views;
    std::uint64_t m_next_view_id = 1;
    InvokeHandler m_invoke;
    WindowEventHandler m_window_events;
    std::function<void(const std::string&)> m_page_loaded;
    std::string m_token; // Proves a message comes from our injected script.
    bool m_paints_on_cpu = false; // Told to the pages, which then hold the pet's poses.
    std::size_t m_refused = 0;
    // Numbers every message to the pages, replies and events alike, in the order they are delivered.
    // Main thread only.
    std::uint64_t m_message_seq = 0;
    bool m_automation = false;
};

} // namespace app::platform::gtk
