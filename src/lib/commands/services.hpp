#pragma once

#include "base/result.hpp"
#include "lib/app/app.hpp"
#include "lib/bridge/command_call.hpp"
#include "privacy/privacy_service.hpp"
#include "store/app_store.hpp"

namespace app::lib {

// The service objects the bodies of several features name among their parameters.
[[nodiscard]] inline Result<store::AppStore*> main_store(App& app, const CommandCall& call)
{
    return call.service<store::AppStore>(app, "store");
}

[[nodiscard]] inline Result<privacy::PrivacyService*> privacy_service(App& app, const CommandCall& call)
{
    return call.service<privacy::PrivacyService>(app, "privacy");
}

} // namespace app::lib
