#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "lib/app.hpp"
#include "platform/fake/fake_platform.hpp"

namespace app::lib::testing {

// A fresh folder under the system's temporary folder, removed again with everything in it.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "lib-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            ADD_FAILURE() << "mkdtemp failed";
        m_path = pattern;
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

    [[nodiscard]] const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Cheap hashing: the command layer only hands the work on, so the full cost would only slow tests.
inline AppOptions fast_app_options()
{
    AppOptions options;
    options.password_hashing = privacy::Argon2Params { 1, 8, 1 };
    options.runtime = runtime::Runtime::Options { 1, 2 };
    options.shell_workers = false;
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
