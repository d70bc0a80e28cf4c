#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app_context/asset_provider.hpp"
#include "base/result.hpp"
#include "platform/window_system.hpp"

namespace app::context {

// Who the program is.
struct Identity {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::string package_name;
    std::string description;
};

// Framework permissions a page may hold. The program's own commands need none: a page in any of
// the four windows may call every one of them. Of these the pages use only event listen/unlisten.
enum class Permission { EventListen, EventUnlisten };

// The fixed description of the program, built once before the event loop starts and only read
// afterwards: identity, the main window, the content security policy, the grant by window label
// and the embedded pages.
struct AppContext {
    Identity identity;
    platform::WindowOptions main_window;
    // The origin every page is served from; only pages of this origin reach the commands.
    std::string origin;
    // The policy without its script sources; see content_security_policy().
    std::string base_policy;
    std::vector<std::string> granted_labels; // "main", "pet", "hover", "reminder"
    std::shared_ptr<const AssetProvider> assets;

    // The policy sent with every page: the base directives, then script-src with 'self' and the
    // hash of every embedded script.
    [[nodiscard]] std::string content_security_policy() const;

    // Whether a page in the window `label`, loaded from `page_origin`, holds `permission`: only the
    // four windows' pages of the embedded origin do.
    [[nodiscard]] bool grants(std::string_view label, std::string_view page_origin, Permission permission) const;
};

// Builds the context over an asset set. Development builds also admit the local development
// server in the policy; the shipped program names no origin but its own.
[[nodiscard]] Result<AppContext> build_app_context(std::shared_ptr<const AssetProvider> assets, bool development);

// The page address of a window, by label: "index.html" for the main window, otherwise
// "index.html?window=<label>".
[[nodiscard]] std::string page_of(std::string_view label);

} // namespace app::context
