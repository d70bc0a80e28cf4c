/*
 * Builds the one application handle and forwards page events to every window.
 */
#include "lib/app/app.hpp"

#include <utility>

namespace app::lib {

App::App(platform::Platform platform, AppOptions options)
    : m_platform(platform)
    , m_options(std::move(options))
    , m_runtime(m_options.runtime)
{
}

void App::emit(std::string_view event, std::string_view payload_json)
{
    (void)m_platform.bridge.emit_all(event, payload_json);
}

} // namespace app::lib
