#include "platform/gtk/gtk_web_windows.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gdk/gdkx.h>
#include <optional>
#include <utility>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "base/random.hpp"
#include "platform/gtk/software_rendering.hpp"
#include "platform/gtk/x11_geometry.hpp"
#include "platform/page_messages.hpp"

namespace app::platform::gtk {

struct GtkWebWindows::View {
    GtkWebWindows* owner = nullptr;
    std::uint64_t id = 0;
    std::string label;
    GtkWidget* window = nullptr;
    WebKitWebView* web = nullptr;
    WebKitUserContentManager* content = nullptr;
    std::map<std::string, int, std::less<>> subscriptions; // Event name → live listeners.
    bool loaded = false;
    bool allow_foreign_once = false;
    bool resizable = true;
    PhysPoint last_position;
    PhysSize last_size;
    // Where the window was placed while hidden (logical pixels), applied again once it shows.
    std::optional<std::pair<int, int>> hidden_position;
    // The page has drawn something; until then a window asked to show waits, and so does its focus.
    bool rendered = false;
    bool map_pending = false;
    bool focus_pending = false;
    // The page's first picture is on the screen; until then a mapped window is fully transparent
    // where a compositor runs (veiled).
    bool painted = false;
    bool veiled = false;
    // The primary button's press that handed the window to a system move: the window manager takes
    // its release, so the page has yet to hear that the button went up.
    bool press_held_by_move = false;
    // A page that loads when its window is first shown: its address until then, and the events sent
    // to it before it listened (event name → the latest message), while it is still to paint.
    std::string page_when_shown;
    bool holding_events = false;
    std::map<std::string, std::string, std::less<>> held_events;
    FrameExtents frame;
};

namespace {

std::string unknown_window_text(std::string_view label)
{
    return "window not found: " + std::string(label);
}

double scale_of(GtkWidget* window)
{
    return static_cast<double>(gtk_widget_get_scale_factor(window));
}

std::int32_t to_phys(int logical, double scale)
{
    return static_cast<std::int32_t>(std::lround(logical * scale));
}

std::uint32_t to_phys_size(int logical, double scale)
{
    return logical <= 0 ? 0u : static_cast<std::uint32_t>(std::lround(logical * scale));
}

int to_logical(double physical, double scale)
{
    return static_cast<int>(std::lround(physical / scale));
}

Monitor monitor_of(GdkMonitor* monitor, WorkAreas& work_areas)
{
    const double scale = gdk_monitor_get_scale_factor(monitor);
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    const GdkRectangle work = work_areas.of(monitor);
    Monitor result;
    if (const char* model = gdk_monitor_get_model(monitor); model != nullptr)
        result.name = model;
    result.position = { to_phys(geometry.x, scale), to_phys(geometry.y, scale) };
    result.size = { to_phys_size(geometry.width, scale), to_phys_size(geometry.height, scale) };
    result.work_area = { to_phys(work.x, scale), to_phys(work.y, scale), to_phys_size(work.width, scale),
        to_phys_size(work.height, scale) };
    result.scale = scale;
    return result;
}

GdkRGBA rgba_of(std::uint32_t rgba)
{
    return GdkRGBA { ((rgba >> 24) & 0xFFu) / 255.0, ((rgba >> 16) & 0xFFu) / 255.0, ((rgba >> 8) & 0xFFu) / 255.0,
        (rgba & 0xFFu) / 255.0 };
}

std::string origin_of(const char* uri)
{
    if (uri == nullptr)
        return {};
    GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
    if (parsed == nullptr)
        return {};
    std::string origin;
    if (const char* host = g_uri_get_host(parsed); host != nullptr && g_uri_get_port(parsed) == -1)
        origin = std::string(g_uri_get_scheme(parsed)) + "://" + host;
    g_uri_unref(parsed);
    return origin;
}

void serve_request(WebKitURISchemeRequest* request, gpointer self)
{
    static_cast<GtkWebWindows*>(self)->serve(request);
}

// The message's own reply only acknowledges it; the answer travels in the view's FIFO with the
// events, which is what keeps an earlier event ahead of it.
gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data)
{
    auto* view = static_cast<GtkWebWindows::View*>(data);
    std::string text;
    if (value != nullptr && jsc_value_is_string(value)) {
        char* raw = jsc_value_to_string(value);
        text = raw;
        g_free(raw);
    }
    JSCValue* ack = jsc_value_new_null(jsc_value_get_context(value));
    webkit_script_message_reply_return_value(reply, ack);
    g_object_unref(ack);
    view->owner->on_page_message(*view, text);
    return TRUE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data)
{
    auto* view = static_cast<GtkWebWindows::View*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        WebKitNavigationAction* action
            = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (view->allow_foreign_once) {
            view->allow_foreign_once = false;
            return FALSE;
        }
        if (uri == nullptr || !view->owner->allows_navigation(uri)) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
    }
    return FALSE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data)
{
    auto* view = static_cast<GtkWebWindows::View*>(data);
    if (event == WEBKIT_LOAD_COMMITTED)
        view->subscriptions.clear(); // A new document: the old page's listeners went with it.
    else if (event == WEBKIT_LOAD_FINISHED)
        view->owner->on_page_loaded(*view);
}

// A page that cannot load or whose process ended draws nothing more: its window shows what there is.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, char*, GError*, gpointer data)
{
    auto* view = static_cast<GtkWebWindows::View*>(data);
    view->owner->on_page_painted(*view);
    return FALSE;
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data)
{
    auto* view = static_cast<GtkWebWindows::View*>(data);
    view->owner->on_page_painted(*view);
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* view = static_cast<GtkWebWindows::View*>(data);
    return view->owner->on_close_requested(*view) ? TRUE : FALSE;
}

// A press that starts a system move never sees its release: the window manager grabs the pointer
// and takes it. WebKit would go on taking the button for held, and swallow the next press on the
// page as a second press of a held button, so the click after a drag opened nothing and the drag
// after a drag did not start. The first pointer event at the view once the button is up (the
// pointer coming back, moving, or the next press, whose state is from before it) hands the view the
// release it missed, before that event itself.
gboolean on_pointer_after_move(GtkWidget* widget, GdkEvent* event, gpointer data)
{
    auto* view = static_cast<GtkWebWindows::View*>(data);
    if (gdk_event_get_event_type(event) == GDK_BUTTON_RELEASE) {
        // The release came after all (no window manager took the move).
        view->press_held_by_move = false;
        return FALSE;
    }
    GdkModifierType state {};
    if (!view->press_held_by_move || gdk_event_get_state(event, &state) == FALSE || (state & GDK_BUTTON1_MASK) != 0)
        return FALSE;
    view->press_held_by_move = false;
    GdkWindow* window = gtk_widget_get_window(widget);
    if (window == nullptr)
        return FALSE;
    GdkEvent* release = gdk_event_new(GDK_BUTTON_RELEASE);
    release->button.window = GDK_WINDOW(g_object_ref(window));
    release->button.send_event = TRUE;
    release->button.time = gdk_event_get_time(event);
    int x = 0;
    int y = 0;
    gdk_window_get_device_position(window, gdk_event_get_device(event), &x, &y, nullptr);
    double root_x = 0;
    double root_y = 0;
    (void)gdk_event_get_root_coords(event, &root_x, &root_y);
    release->button.x = x;
    release->button.y = y;
    release->button.x_root = root_x;
    release->button.y_root = root_y;
    release->button.state = static_cast<guint>(state | GDK_BUTTON1_MASK);
    release->button.button = 1;
    gdk_event_set_device(release, gdk_event_get_device(event));
    gdk_event_set_source_device(release, gdk_event_get_source_device(event));
    gtk_widget_event(widget, release);
    gdk_event_free(release);
    return FALSE;
}

gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data)
{
    auto* view = static_cast<GtkWebWindows::View*>(data);
    const double scale = scale_of(view->window);
    const PhysPoint position { to_phys(event->x, scale), to_phys(event->y, scale) };
    const PhysSize size { to_phys_size(event->width, scale), to_phys_size(event->height, scale) };
    if (position != view->last_position) {
        view->last_position = position;
        view->owner->on_window_event(*view, window_event::Moved { position });
    }
    if (size != view->last_size) {
        view->last_size = size;
        view->owner->on_window_event(*view, window_event::Resized { size });
    }
    return FALSE;
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* view = static_cast<GtkWebWindows::View*>(data);
    view->owner->on_window_event(*view, window_event::Focused { true });
    return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* view = static_cast<GtkWebWindows::View*>(data);
    view->owner->on_window_event(*view, window_event::Focused { false });
    return FALSE;
}

// The size limits a window announces to the window manager. A window that cannot be resized is
// pinned to its own size by a minimum equal to its maximum. GTK's own non-resizable mode is not used
// for it: that pins a window to at least GTK's natural toplevel size of 200 × 200, and a window
// manager then makes the 180 px pet 200 px wide, wider than the size its placement is computed with.
struct SizeHints {
    GdkGeometry geometry {};
    GdkWindowHints mask {};
};

SizeHints pinned_size(int width, int height)
{
    SizeHints hints;
    hints.geometry.min_width = hints.geometry.max_width = width;
    hints.geometry.min_height = hints.geometry.max_height = height;
    hints.mask = static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE);
    return hints;
}

std::optional<SizeHints> size_hints_of(const WindowOptions& options)
{
    if (!options.resizable && options.width > 0 && options.height > 0)
        return pinned_size(static_cast<int>(options.width), static_cast<int>(options.height));
    if (!options.min_width && !options.min_height)
        return std::nullopt;
    SizeHints hints;
    hints.geometry.min_width = static_cast<int>(options.min_width.value_or(0));
    hints.geometry.min_height = static_cast<int>(options.min_height.value_or(0));
    hints.mask = GDK_HINT_MIN_SIZE;
    return hints;
}

std::string random_token()
{
    std::uint8_t bytes[24];
    if (!secure_random_bytes(bytes))
        return {};
    std::string token;
    for (const std::uint8_t b : bytes) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", b);
        token += hex;
    }
    return token;
}

// The page side of the bridge, injected at document start into pages of our origin only. The token
// and the pending calls live in this closure, out of reach of other frames; replies and events come
// back through __tolvane_deliver, which ignores anything without the token.
constexpr std::string_view kBridgeScript = R"JS((() => {
  if (window.__TOLVANE__) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.tolvane;
  if (!channel) return;
  const token = @TOKEN@, label = @LABEL@;
  const pending = new Map(), listeners = new Map();
  let nextId = 1;
  const call = (message) => new Promise((resolve, reject) => {
    const id = nextId++;
    pending.set(id, { resolve, reject });
    try {
      channel.postMessage(JSON.stringify(Object.assign({ token, id }, message)));
    } catch (error) {
      pending.delete(id);
      reject(String(error && error.message ? error.message : error));
    }
  });
  Object.defineProperty(window, '__tolvane_deliver', { value: (key, m) => {
    if (key !== token) return;
    if (m.kind === 'reply') {
      const p = pending.get(m.id);
      if (!p) return;
      pending.delete(m.id);
      if ('ok' in m) p.resolve(m.ok); else p.reject(m.err);
    } else if (m.kind === 'event') {
      const set = listeners.get(m.event);
      if (!set) return;
      for (const fn of Array.from(set)) {
        try { fn({ event: m.event, id: m.seq, payload: m.payload }); } catch (error) { console.error(error); }
      }
    }
  } });
  const api = {
    inShell: true,
    label,
    paintsOnCpu: @PAINTS_ON_CPU@,
    invoke(cmd, args) {
      return call({ kind: 'invoke', cmd: String(cmd), args: args === undefined || args === null ? {} : args });
    },
    listen(event, handler) {
      const name = String(event);
      const fn = (record) => handler(record);
      let set = listeners.get(name);
      if (!set) listeners.set(name, set = new Set());
      set.add(fn);
      return call({ kind: 'listen', event: name }).then(() => {
        let done = false;
        return () => {
          if (done) return;
          done = true;
          set.delete(fn);
          call({ kind: 'unlisten', event: name }).catch(() => {});
        };
      }, (error) => { set.delete(fn); throw error; });
    },
  };
  Object.defineProperty(window, '__TOLVANE__', { value: Object.freeze(api), enumerable: true });
  // The page document is an empty root that the page script fills. Its window is mapped once the
  // root holds something, and shown once the page's first picture is on the screen, so that it
  // never shows up blank while a busy machine runs the script and draws the first frame.
  const post = (kind) => {
    try { channel.postMessage(JSON.stringify({ token, id: 0, kind })); } catch (error) {}
  };
  const whenPainted = () => {
    // Two animation frames after the page became visible, its first frame has been drawn.
    const frames = () => requestAnimationFrame(() => requestAnimationFrame(() => post('painted')));
    if (document.visibilityState === 'visible') return frames();
    const shown = () => {
      if (document.visibilityState !== 'visible') return;
      document.removeEventListener('visibilitychange', shown);
      frames();
    };
    document.addEventListener('visibilitychange', shown);
  };
  const rendered = () => {
    // Style and layout are worked out now, while the window waits, so that it maps close to painted.
    if (document.body) document.body.getBoundingClientRect();
    post('rendered');
    whenPainted();
  };
  const watchRoot = () => {
    const root = document.getElementById('root');
    if (!root || root.firstElementChild) return rendered();
    const observer = new MutationObserver(() => {
      if (!root.firstElementChild) return;
      observer.disconnect();
      rendered();
    });
    observer.observe(root, { childList: true });
  };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', watchRoot, { once: true });
  else watchRoot();
})();)JS";

// How a reply or an event reaches the page: as the argument of this one function, whose text never
// changes. The page's JavaScript engine keeps the compiled code of every distinct script it runs, up
// to many megabytes a web process; a script of its own for each message (every reply, every step of
// a wandering pet) made the pages' processes grow with use until that cache was full.
constexpr std::string_view kDeliverFunction
    = "const deliver = window.__tolvane_deliver; if (deliver) deliver(key, JSON.parse(message));";

// The pages' web processes, made to stay small over weeks of running. The pages are the program's
// own and never navigate, so the caches a browser keeps for pages and resources already seen only
// hold memory. And WebKit looks at each process's own memory every 30 s: past a quarter of the limit
// it empties its caches and gives the allocator's free pages back to the system, past half it also
// collects the script heap and drops compiled code. A page process needs about 100 MB; left to the
// defaults (a third of the machine's memory, at most 1 GB) nothing is given back before that, and
// the pages' processes grow with every showing and every visit of a section.
constexpr unsigned kPageMemoryLimitMb = 384;
constexpr double kReleaseCachesAt = 0.25;

WebKitWebContext* make_web_context()
{
    WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(pressure, kPageMemoryLimitMb);
    webkit_memory_pressure_settings_set_conservative_threshold(pressure, kReleaseCachesAt);
    auto* web_context
        = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", pressure, nullptr));
    webkit_memory_pressure_settings_free(pressure);
    webkit_web_context_set_cache_model(web_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    return web_context;
}

} // namespace

GtkWebWindows::GtkWebWindows(MainThread& main_thread)
    : m_main_thread(main_thread)
    , m_work_areas(std::make_unique<WorkAreas>())
    , m_token(random_token())
    , m_paints_on_cpu(paints_pages_on_cpu(std::getenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING")))
{
    WebKitWebContext* web_context = make_web_context();
    m_web_context = web_context;
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "app");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");
    webkit_web_context_register_uri_scheme(web_context, "app", serve_request, this, nullptr);
}

void GtkWebWindows::allow_automation()
{
    m_automation = true;
    auto* web_context = static_cast<WebKitWebContext*>(m_web_context);
    webkit_web_context_set_automation_allowed(web_context, TRUE);
    g_signal_connect(web_context, "automation-started",
        G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
            WebKitApplicationInfo* info = webkit_application_info_new();
            webkit_application_info_set_name(info, "tolvane-desktop-assistant");
            webkit_automation_session_set_application_info(session, info);
            webkit_application_info_unref(info);
            // The session drives the windows the program made; it opens none of its own.
            g_signal_connect(session, "create-web-view",
                G_CALLBACK(+[](WebKitAutomationSession*, gpointer owner) -> WebKitWebView* {
                    View* main = static_cast<GtkWebWindows*>(owner)->find("main");
                    return main != nullptr ? main->web : nullptr;
                }),
                self);
        }),
        this);
}

void GtkWebWindows::set_context(const context::AppContext& context)
{
    m_context = &context;
}

GtkWebWindows::~GtkWebWindows()
{
    for (auto& [label, view] : m_views) {
        if (view->window != nullptr)
            gtk_widget_destroy(view->window);
        g_object_unref(view->content);
    }
    m_views.clear();
    g_object_unref(static_cast<WebKitWebContext*>(m_web_context));
}

GtkWebWindows::View* GtkWebWindows::find(std::string_view label) const
{
    auto found = m_views.find(label);
    return found == m_views.end() ? nullptr : found->second.get();
}

Result<GtkWebWindows::View*> GtkWebWindows::need(std::string_view label) const
{
    View* view = find(label);
    if (view == nullptr || view->window == nullptr)
        return fail(unknown_window_text(label));
    return view;
}

std::string GtkWebWindows::bridge_script(const View& view) const
{
    std::string script(kBridgeScript);
    const auto put = [&script](std::string_view key, const std::string& value) {
        script.replace(script.find(key), key.size(), json_string_literal(value));
    };
    put("@TOKEN@", m_token);
    put("@LABEL@", view.label);
    const std::string_view cpu_key = "@PAINTS_ON_CPU@";
    script.replace(script.find(cpu_key), cpu_key.size(), m_paints_on_cpu ? "true" : "false");
    return script;
}

Result<void> GtkWebWindows::create_window(const WindowOptions& options)
{
    if (m_context == nullptr)
        return fail("the application context is not ready");
    if (find(options.label) != nullptr)
        return fail("a window labelled " + options.label + " already exists");

    auto view = std::make_unique<View>();
    view->owner = this;
    view->id = m_next_view_id++;
    view->label = options.label;
    view->resizable = options.resizable;

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    view->window = window;
    GtkWindow* win = GTK_WINDOW(window);
    gtk_window_set_title(win, options.title.c_str());
    gtk_window_set_default_size(win, static_cast<int>(options.width), static_cast<int>(options.height));
    std::optional<SizeHints> hints = size_hints_of(options);
    if (hints)
        gtk_window_set_geometry_hints(win, nullptr, &hints->geometry, hints->mask);
    if (options.centered)
        gtk_window_set_position(win, GTK_WIN_POS_CENTER);
    gtk_window_set_decorated(win, options.decorations ? TRUE : FALSE);
    gtk_window_set_keep_above(win, options.always_on_top ? TRUE : FALSE);
    gtk_window_set_skip_taskbar_hint(win, options.skip_taskbar ? TRUE : FALSE);
    gtk_window_set_skip_pager_hint(win, options.skip_taskbar ? TRUE : FALSE);
    gtk_window_set_accept_focus(win, options.focusable ? TRUE : FALSE);
    gtk_window_set_focus_on_map(win, options.focused && options.focusable ? TRUE : FALSE);
    gtk_window_set_deletable(win, options.closable ? TRUE : FALSE);
    if (!options.maximizable || !options.minimizable)
        gtk_window_set_type_hint(win, GDK_WINDOW_TYPE_HINT_UTILITY);
    // The window's own background shows until the web view paints its first frame, so it gets the
    // page's colour too (or none, for a transparent window).
    {
        char css[96];
        if (options.transparent) {
            std::snprintf(css, sizeof css, "window { background-color: transparent; }");
        } else {
            const std::uint32_t rgba = options.background_rgba.value_or(0xFFFFFFFFu);
            std::snprintf(css, sizeof css, "window { background-color: #%06x; }", static_cast<unsigned>(rgba >> 8));
        }
        GtkCssProvider* provider = gtk_css_provider_new();
        gtk_css_provider_load_from_data(provider, css, -1, nullptr);
        gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(provider),
            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_object_unref(provider);
    }
    if (options.transparent) {
        GdkScreen* screen = gtk_widget_get_screen(window);
        if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen); visual != nullptr)
            gtk_widget_set_visual(window, visual);
        gtk_widget_set_app_paintable(window, TRUE);
    }

    view->content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(view->content, "tolvane", nullptr);
    g_signal_connect(
        view->content, "script-message-with-reply-received::tolvane", G_CALLBACK(on_script_message), view.get());
    const std::string allowed = m_context->origin + "/*";
    const char* const allow_list[] = { allowed.c_str(), nullptr };
    WebKitUserScript* script = webkit_user_script_new(bridge_script(*view).c_str(),
        WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(view->content, script);
    webkit_user_script_unref(script);

    // A related view runs its page in the web process of the view it is related to, with that view's
    // web context and automation setting; each keeps its own content manager, so the bridge still
    // knows its window.
    const View* related = options.shares_process_with ? find(*options.shares_process_with) : nullptr;
    if (related != nullptr)
        view->web = WEBKIT_WEB_VIEW(g_object_new(
            WEBKIT_TYPE_WEB_VIEW, "related-view", related->web, "user-content-manager", view->content, nullptr));
    else
        view->web = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
            static_cast<WebKitWebContext*>(m_web_context), "user-content-manager", view->content,
            "is-controlled-by-automation", m_automation ? TRUE : FALSE, nullptr));
    GdkRGBA background
        = options.transparent ? GdkRGBA { 0, 0, 0, 0 } : rgba_of(options.background_rgba.value_or(0xFFFFFFFFu));
    webkit_web_view_set_background_color(view->web, &background);
    paint_scrolling_with_the_page_without_gpu(webkit_web_view_get_settings(view->web));
    g_signal_connect(view->web, "decide-policy", G_CALLBACK(on_decide_policy), view.get());
    g_signal_connect(view->web, "load-changed", G_CALLBACK(on_load_changed), view.get());
    g_signal_connect(view->web, "load-failed", G_CALLBACK(on_load_failed), view.get());
    g_signal_connect(view->web, "web-process-terminated", G_CALLBACK(on_web_process_terminated), view.get());
    if (!options.file_drop)
        gtk_drag_dest_unset(GTK_WIDGET(view->web));

    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view->web));
    gtk_widget_show(GTK_WIDGET(view->web));
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), view.get());
    // The kept frame is forgotten before on_configure runs: its listeners read the window's new place.
    view->frame.watch(window);
    g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), view.get());
    g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_in), view.get());
    g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus_out), view.get());
    for (const char* signal :
        { "enter-notify-event", "motion-notify-event", "button-press-event", "button-release-event" })
        g_signal_connect(view->web, signal, G_CALLBACK(on_pointer_after_move), view.get());
    // Realized at once with its size, minimum and place, so the hidden window already carries them
    // in its X properties; GTK sets the same again when the window is first shown.
    gtk_widget_realize(window);
    if (GdkWindow* gdk = gtk_widget_get_window(window); gdk != nullptr) {
        const int width = static_cast<int>(options.width);
        const int height = static_cast<int>(options.height);
        if (hints)
            gdk_window_set_geometry_hints(gdk, &hints->geometry, hints->mask);
        if (width > 0 && height > 0)
            gdk_window_resize(gdk, width, height);
        if (options.centered) {
            GdkMonitor* monitor = gdk_display_get_primary_monitor(gtk_widget_get_display(window));
            if (monitor == nullptr)
                monitor = gdk_display_get_monitor(gtk_widget_get_display(window), 0);
            if (monitor != nullptr) {
                GdkRectangle area;
                gdk_monitor_get_workarea(monitor, &area);
                gdk_window_move(gdk, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
            }
        }
    }

    const std::string uri = m_context->origin + "/" + options.page;
    if (options.page_when_shown && !options.visible) {
        view->page_when_shown = uri;
        view->holding_events = true;
    } else {
        webkit_web_view_load_uri(view->web, uri.c_str());
    }
    if (options.visible)
        request_map(*view);
    m_views.emplace(options.label, std::move(view));
    return {};
}

bool GtkWebWindows::has_window(std::string_view label) const
{
    return find(label) != nullptr;
}

Result<void> GtkWebWindows::show(std::string_view label)
{
    APP_ASSIGN_OR_RETURN(View * view, need(label));
    request_map(*view);
    return {};
}

void GtkWebWindows::request_map(View& view)
{
    if (!view.page_when_shown.empty()) {
        webkit_web_view_load_uri(view.web, view.page_when_shown.c_str());
        view.page_when_shown.clear();
    }
    // A window counts as shown from here on (is_visible), but X maps it only once its page has
    // drawn something: a first start on a busy machine would otherwise show a blank window for as
    // long as the page's script takes to run.
    if (!view.rendered) {
        view.map_pending = true;
        return;
    }
    // Mapped, the page draws its first frame, which a busy machine takes seconds for; a compositor
    // keeps the window invisible until then.
    if (!view.painted && !view.veiled) {
        view.veiled = true;
        gtk_widget_set_opacity(view.window, 0.0);
    }
    gtk_widget_show(view.window);
    // GTK drops a position given to a realized window while it was hidden once its pending resize
    // has run, and maps it at its old place; a window placed while hidden and shown much later
    // (the pet, saved hidden and brought back from the tray) would appear at the top-left corner.
    if (view.hidden_position) {
        gtk_window_move(GTK_WINDOW(view.window), view.hidden_position->first, view.hidden_position->second);
        view.hidden_position.reset();
    }
    if (view.focus_pending) {
        view.focus_pending = false;
        gtk_window_present(GTK_WINDOW(view.window));
    }
}

void GtkWebWindows::hide_view(View& view)
{
    view.map_pending = false;
    view.focus_pending = false;
    gtk_widget_hide(view.window);
}

Result<void> GtkWebWindows::hide(std::string_view label)
{
    APP_ASSIGN_OR_RETURN(View * view, need(label));
    hide_view(*view);
    return {};
}

Result<void> GtkWebWindows::unminimize(std::string_view label)
{
    APP_ASSIGN_OR_RETURN(View * view, need(label));
    gtk_window_deiconify(GTK_WINDOW(view->window));
    return {};
}

Result<void> GtkWebWindows::set_focus(std::string_view label)
{
    APP_ASSIGN_OR_RETURN(View * view, need(label));
    // Presenting maps the window: one still waiting for its page takes the focus when it maps.
    if (view->map_pending) {
        view->focus_pending = true;
        return {};
    }
    gtk_window_present(GTK_WINDOW(view->window));
    return {};
}

Result<void> GtkWebWindows::set_focusable(std::string_view label, bool focusable)
{
    APP_ASSIGN_OR_RETURN(View * view, need(label));
    gtk_window_set_accept_focus(GTK_WINDOW(view->window), focusable ? TRUE : FALSE);
    return {};
}

Result<void> GtkWebWindows::set_always_on_top(std::string_view label, bool on_top)
{
    APP_ASSIGN_OR_RETURN(View * view, need(label));
    gtk_window_set_keep_above(GTK_WINDOW(view->window), on_top ? TRUE : FALSE);
    return {};
}

Result<bool> GtkWebWindows::is_visible(std::string_view label) const
{
    APP_ASSIGN_OR_RETURN(View * view, need(label));
    return view->map_pending || gtk_widget_get_visible(view->window) == TRUE;
}

Result<bool> GtkWebWindows::is_minimized(std::string_view label) const
{
    APP_ASSIGN_OR_RETURN(View * view, need(label));
    GdkWindow* gdk = gtk_widget_get_window(view->window);
    return gdk != nullptr && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

Result<PhysPoint> GtkWebWindows::outer_position(std::string_view label) const
{
    APP_ASSIGN_OR_RETURN(View * view, need(label));
    GdkWindow* gdk = gtk_widget_get_window(view->window);
    if (gdk == nullptr)
        return fail("window has no native window yet: " + std::string(label));
    const GdkRectangle frame = view->frame.of(gdk);
    const double scale = scale_of(view->window);
    return PhysPoint { to_phys(frame.x, scale), to_phys(frame.y, scale) };
}

Result<PhysSize> GtkWebWindows::outer_size(std::string_view label) const
{
    APP_ASSIGN_OR_RETURN(View * view, need(label));
    GdkWindow* gdk = gtk_widget_get_window(view->window);
    if (gdk == nullptr)
        return fail("window has no native window yet: " + std::string(label));
    const GdkRectangle frame = view->frame.of(gdk);
    const double scale = scale_of(view->window);
    return PhysSize { to_phys_size(frame.width, scale), to_phys_size(frame.height, scale) };
}

Result<void> GtkWebWindows::set_outer_position(std::string_view label, PhysPoint position)
{
    APP_ASSIGN_OR_RETURN(View * view, need(label));
    const double scale = scale_of(view->window);
    const int x = to_logical(position.x, scale);
    const int y = to_logical(position.y, scale);
    view->frame.moved_by_program();
    gtk_window_move(GTK_WINDOW(view->window), x, y);
    if (gtk_widget_get_visible(view->window) == TRUE) {
        view->hidden_position.reset();
    } else {
        view->hidden_position.emplace(x, y);
        // The X window moves at once as well, so its position reads back while it is hidden.
        if (GdkWindow* gdk = gtk_widget_get_window(view->window); gdk != nullptr)
            gdk_window_move(gdk, x, y);
    }
    return {};
}

Result<void> GtkWebWindows::set_outer_size(std::string_view label, PhysSize size)
{
    APP_ASSIGN_OR_RETURN(View * view, need(label));
    const double scale = scale_of(view->window);
    const int width = std::max(1, to_logical(size.width, scale));
    const int height = std::max(1, to_logical(size.height, scale));
    // A window the user cannot resize is pinned to its size, so the pin moves with it.
    if (!view->resizable) {
        SizeHints pinned = pinned_size(width, height);
        gtk_window_set_geometry_hints(GTK_WINDOW(view->window), nullptr, &pinned.geometry, pinned.mask);
    }
    view->frame.moved_by_program();
    gtk_window_resize(GTK_WINDOW(view->window), width, height);
    return {};
}

Result<double> GtkWebWindows::scale_factor(std::string_view label) const
{
    APP_ASSIGN_OR_RETURN(View * view, need(label));
    return scale_of(view->window);
}

Result<void> GtkWebWindows::start_system_move(std::string_view label)
{
    APP_ASSIGN_OR_RETURN(View * view, need(label));
    GdkDisplay* display = gtk_widget_get_display(view->window);
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer == nullptr)
        return fail("no pointer device to drag the window with");
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    view->frame.follow_user_move();
    view->press_held_by_move = true;
    gtk_window_begin_move_drag(GTK_WINDOW(view->window), 1, x, y, GDK_CURRENT_TIME);
    return {};
}

Result<std::optional<Monitor>> GtkWebWindows::current_monitor(std::string_view label) const
{
    APP_ASSIGN_OR_RETURN(View * view, need(label));
    GdkWindow* gdk = gtk_widget_get_window(view->window);
    if (gdk == nullptr)
        return std::optional<Monitor>();
    GdkMonitor* monitor = monitor_at(gtk_widget_get_display(view->window), view->frame.of(gdk));
    if (monitor == nullptr)
        return std::optional<Monitor>();
    return std::optional<Monitor>(monitor_of(monitor, *m_work_areas));
}

Result<std::optional<Monitor>> GtkWebWindows::primary_monitor() const
{
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display != nullptr ? gdk_display_get_primary_monitor(display) : nullptr;
    if (monitor == nullptr && display != nullptr && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    if (monitor == nullptr)
        return std::optional<Monitor>();
    return std::optional<Monitor>(monitor_of(monitor, *m_work_areas));
}

Result<std::vector<Monitor>> GtkWebWindows::monitors() const
{
    std::vector<Monitor> result;
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr)
        return fail("no display");
    const int count = gdk_display_get_n_monitors(display);
    result.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        result.push_back(monitor_of(gdk_display_get_monitor(display, i), *m_work_areas));
    return result;
}

void GtkWebWindows::set_event_handler(WindowEventHandler handler)
{
    m_window_events = std::move(handler);
}

bool GtkWebWindows::has_default_icon() const
{
    GList* icons = gtk_window_get_default_icon_list();
    const bool any = icons != nullptr;
    g_list_free(icons);
    return any;
}

bool GtkWebWindows::transparency_available() const
{
    GdkScreen* screen = gdk_screen_get_default();
    return screen != nullptr && gdk_screen_is_composited(screen) && gdk_screen_get_rgba_visual(screen) != nullptr;
}

void GtkWebWindows::set_invoke_handler(InvokeHandler handler)
{
    m_invoke = std::move(handler);
}

bool GtkWebWindows::page_loaded(std::string_view label) const
{
    const View* view = find(label);
    return view != nullptr && view->loaded;
}

bool GtkWebWindows::page_rendered(std::string_view label) const
{
    const View* view = find(label);
    return view != nullptr && view->rendered;
}

bool GtkWebWindows::page_painted(std::string_view label) const
{
    const View* view = find(label);
    return view != nullptr && view->painted;
}

bool GtkWebWindows::invoke(Invocation invocation)
{
    return m_invoke && m_invoke(std::move(invocation));
}

void GtkWebWindows::set_page_loaded_handler(std::function<void(const std::string&)> handler)
{
    m_page_loaded = std::move(handler);
}

void* GtkWebWindows::toolkit_window(std::string_view label) const
{
    View* view = find(label);
    return view == nullptr ? nullptr : view->window;
}

unsigned long GtkWebWindows::x11_id(std::string_view label) const
{
    View* view = find(label);
    if (view == nullptr)
        return 0;
    GdkWindow* gdk = gtk_widget_get_window(view->window);
    return gdk == nullptr ? 0 : gdk_x11_window_get_xid(gdk);
}

void GtkWebWindows::load_foreign_page_for_test(std::string_view label, std::string_view html, std::string_view base_uri)
{
    View* view = find(label);
    if (view == nullptr)
        return;
    view->allow_foreign_once = true;
    webkit_web_view_load_html(view->web, std::string(html).c_str(), std::string(base_uri).c_str());
}

Result<void> GtkWebWindows::emit_all(std::string_view event, std::string_view payload_json)
{
    return emit(std::nullopt, event, payload_json);
}

Result<void> GtkWebWindows::emit_to(std::string_view window, std::string_view event, std::string_view payload_json)
{
    return emit(std::string(window), event, payload_json);
}

Result<void> GtkWebWindows::emit(
    std::optional<std::string> window, std::string_view event, std::string_view payload_json)
{
    // Through the main thread's queue, like every reply, so the page sees both in the order sent.
    return m_main_thread.post(
        [this, window = std::move(window), event = std::string(event), payload = std::string(payload_json)] {
            const std::string message = write_event_message(++m_message_seq, event, payload);
            for (const auto& [label, view] : m_views) {
                if (window && label != *window)
                    continue;
                auto listening = view->subscriptions.find(event);
                if (listening != view->subscriptions.end() && listening->second > 0)
                    deliver_now(view->id, message);
                else if (view->holding_events)
                    view->held_events[event] = message;
            }
        });
}

void GtkWebWindows::deliver_now(std::uint64_t view_id, const std::string& message)
{
    for (const auto& [label, view] : m_views) {
        if (view->id != view_id)
            continue;
        // A GVariant string holds UTF-8 only. The back end writes nothing else, but a stray byte must
        // cost one character, not the message.
        gchar* text = g_utf8_validate(message.data(), static_cast<gssize>(message.size()), nullptr)
            ? g_strndup(message.data(), message.size())
            : g_utf8_make_valid(message.data(), static_cast<gssize>(message.size()));
        GVariantBuilder arguments;
        g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&arguments, "{sv}", "key", g_variant_new_string(m_token.c_str()));
        g_variant_builder_add(&arguments, "{sv}", "message", g_variant_new_take_string(text));
        GVariant* values = g_variant_ref_sink(g_variant_builder_end(&arguments));
        webkit_web_view_call_async_javascript_function(view->web, kDeliverFunction.data(),
            static_cast<gssize>(kDeliverFunction.size()), values, nullptr, nullptr, nullptr, nullptr, nullptr);
        g_variant_unref(values);
        return;
    }
}

bool GtkWebWindows::allows_navigation(std::string_view uri) const
{
    return m_context != nullptr && origin_of(std::string(uri).c_str()) == m_context->origin;
}

void GtkWebWindows::on_page_message(View& view, const std::string& text)
{
    // Only our injected script, in a page of our origin, may call: it alone knows the token, and
    // the check of the view's address catches a foreign page that learnt the channel's name.
    if (m_context == nullptr) {
        ++m_refused;
        return;
    }
    const std::string page_origin = origin_of(webkit_web_view_get_uri(view.web));
    Result<PageMessage> message = read_page_message(text);
    if (page_origin != m_context->origin || !message || message->token != m_token || !message->id) {
        ++m_refused;
        return;
    }
    const std::uint64_t call_id = *message->id;
    const std::string kind = message->kind.value_or(std::string());
    if (kind == "rendered") {
        on_page_rendered(view);
        return;
    }
    if (kind == "painted") {
        on_page_painted(view);
        return;
    }
    const std::uint64_t view_id = view.id;

    Responder responder([this, view_id, call_id](Reply reply) {
        // Numbered when it is sent, on the main thread, like the events. A refused post means the loop
        // has ended: no page is left to answer.
        (void)m_main_thread.post([this, view_id, call_id, reply = std::move(reply)] {
            deliver_now(view_id, write_reply_message(++m_message_seq, call_id, reply));
        });
    });

    if (kind == "listen" || kind == "unlisten") {
        const std::string event = message->event.value_or(std::string());
        const auto permission
            = kind == "listen" ? context::Permission::EventListen : context::Permission::EventUnlisten;
        if (!m_context->grants(view.label, page_origin, permission)) {
            responder.reject("event." + kind + " not allowed on window " + view.label);
            return;
        }
        int& count = view.subscriptions[event];
        count = kind == "listen" ? count + 1 : std::max(0, count - 1);
        responder.resolve("null");
        // After the reply, which the page awaits before it takes events.
        if (auto held = view.held_events.find(event); held != view.held_events.end() && count > 0) {
            (void)m_main_thread.post(
                [this, id = view.id, message = std::move(held->second)] { deliver_now(id, message); });
            view.held_events.erase(held);
        }
        return;
    }
    if (kind != "invoke" || !message->cmd) {
        ++m_refused;
        return;
    }
    const std::string command = *message->cmd;
    Invocation invocation { command, args_text(*message), view.label, responder };
    if (!m_invoke || !m_invoke(std::move(invocation)))
        responder.reject(command_not_found_text(command));
}

void GtkWebWindows::on_page_loaded(View& view)
{
    if (view.loaded)
        return;
    view.loaded = true;
    if (m_page_loaded)
        m_page_loaded(view.label);
}

bool GtkWebWindows::on_close_requested(View& view)
{
    if (m_window_events) {
        const WindowEventDecision decision = m_window_events(view.label, window_event::CloseRequested {});
        if (decision.prevent_close)
            return true;
    }
    // Closing hides: the windows live as long as the program, and their pages keep their state.
    hide_view(view);
    return true;
}

void GtkWebWindows::on_page_rendered(View& view)
{
    if (view.rendered)
        return;
    view.rendered = true;
    if (view.map_pending) {
        view.map_pending = false;
        request_map(view);
    }
}

void GtkWebWindows::on_page_painted(View& view)
{
    view.painted = true;
    view.holding_events = false;
    on_page_rendered(view);
    if (view.veiled) {
        view.veiled = false;
        gtk_widget_set_opacity(view.window, 1.0);
    }
}

void GtkWebWindows::on_window_event(View& view, const WindowEvent& event)
{
    if (m_window_events)
        (void)m_window_events(view.label, event);
}

void GtkWebWindows::serve(void* raw)
{
    auto* request = static_cast<WebKitURISchemeRequest*>(raw);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    std::optional<context::ServedAsset> asset;
    if (m_context != nullptr && origin_of(uri) == m_context->origin) {
        GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
        if (parsed != nullptr) {
            asset = m_context->assets->find(g_uri_get_path(parsed));
            g_uri_unref(parsed);
        }
    }
    if (!asset) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    const gsize length = asset->bytes.size();
    auto* owned = new std::string(std::move(asset->bytes));
    GBytes* bytes = g_bytes_new_with_free_func(
        owned->data(), owned->size(), [](gpointer data) { delete static_cast<std::string*>(data); }, owned);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(length));
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    webkit_uri_scheme_response_set_content_type(response, asset->content_type.c_str());
    // Setting headers hides the content type from fetch() unless it is among them too.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", asset->content_type.c_str());
    soup_message_headers_append(headers, "Content-Security-Policy", m_context->content_security_policy().c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

} // namespace app::platform::gtk
