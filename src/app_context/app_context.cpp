#include "app_context/app_context.hpp"

#include <algorithm>
#include <utility>

#include "platform/app_name.hpp"

namespace app::context {

namespace {

// The scheme and host under which the window system serves the embedded pages. A custom scheme
// registered as secure, so the pages get a secure context (random UUIDs, subtle crypto).
constexpr std::string_view kOrigin = "app://localhost";

constexpr std::string_view kDevServerHttp = "http://localhost:1420";
constexpr std::string_view kDevServerWs = "ws://localhost:1420";

// Directives in their fixed order. connect-src admits 'self' so that the 3-D view and the
// character preflight can fetch the character model from our own origin; commands and events do
// not travel over fetch at all (they use the web view's message channel), so no channel origin is
// listed. Development builds add the development server.
std::string base_policy(bool development)
{
    std::string connect = "connect-src 'self'";
    if (development)
        connect += " " + std::string(kDevServerHttp) + " " + std::string(kDevServerWs);
    return "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; " + connect;
}

} // namespace

std::string AppContext::content_security_policy() const
{
    std::string policy = base_policy;
    policy += "; script-src 'self'";
    for (const std::string& hash : assets->script_hash_sources())
        policy += " " + hash;
    return policy;
}

bool AppContext::grants(std::string_view label, std::string_view page_origin, Permission permission) const
{
    (void)permission; // Both granted permissions go to the same windows.
    return page_origin == origin
        && std::find(granted_labels.begin(), granted_labels.end(), label) != granted_labels.end();
}

Result<AppContext> build_app_context(std::shared_ptr<const AssetProvider> assets, bool development)
{
    if (!assets || !assets->find("/index.html"))
        return fail("the embedded pages have no index.html");

    AppContext context;
    context.identity = { "tolvane-desktop-assistant", APP_VERSION, "com.zoveredivuzud.desktop",
        "tolvane-desktop-assistant", "禾朔桌宠：上班族的随身养成伙伴" };

    platform::WindowOptions& main = context.main_window;
    main.label = "main";
    main.page = page_of("main");
    main.title = platform::kAppName;
    main.width = 1120;
    main.height = 820;
    main.min_width = 720;
    main.min_height = 620;
    main.background_rgba = 0xF7F3EFFFu;
    main.visible = false;
    main.centered = true;
    main.file_drop = false;
    // Until the user first opens the window, its page and the page process cost nothing.
    main.page_when_shown = true;

    context.origin = std::string(kOrigin);
    context.base_policy = base_policy(development);
    context.granted_labels = { "main", "pet", "hover", "reminder" };
    context.assets = std::move(assets);
    return context;
}

std::string page_of(std::string_view label)
{
    if (label == "main")
        return "index.html";
    return "index.html?window=" + std::string(label);
}

} // namespace app::context
