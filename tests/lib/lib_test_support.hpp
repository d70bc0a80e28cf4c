#pragma once

#include <string>

#include <gtest/gtest.h>

#include "lib/app/app.hpp"
#include "platform/fake/fake_platform.hpp"
#include "support/temp_dir.hpp"

namespace app::lib::testing {

using app::testing::TempDir;

// Cheap hashing: the command layer only hands the work on, so the full cost would only slow tests.
inline AppOptions fast_app_options()
{
    AppOptions options;
    options.password_hashing = privacy::Argon2Params { 1, 8, 1 };
    options.runtime = runtime::Runtime::Options { 1, 2 };
    options.shell_timers = false;
    return options;
}

inline std::string reply_text(const std::optional<platform::Reply>& reply)
{
    if (!reply)
        return "<no reply>";
    if (const auto* ok = std::get_if<platform::ReplyOk>(&*reply))
        return "ok " + ok->json;
    return "err " + std::get<platform::ReplyError>(*reply).text;
}

} // namespace app::lib::testing
