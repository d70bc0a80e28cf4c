#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/fake/failures.hpp"
#include "platform/fake/journal.hpp"
#include "platform/secure_random.hpp"
#include "platform/single_instance.hpp"
#include "platform/system_paths.hpp"

namespace app::platform::fake {

// Single-instance guard whose role the test chooses; second_launch() plays another copy starting.
class FakeInstance final : public SingleInstance {
public:
    [[nodiscard]] Result<InstanceRole> acquire(
        std::string_view app_id, std::vector<std::string> args, SecondLaunchHandler on_second_launch) override;

    void set_role(InstanceRole role) { m_role = role; }
    // The arguments the last acquire() call handed over (what a secondary copy would send).
    [[nodiscard]] const std::vector<std::string>& acquired_args() const { return m_args; }
    void second_launch(std::vector<std::string> args, std::string cwd = "/");

private:
    InstanceRole m_role = InstanceRole::Primary;
    std::vector<std::string> m_args;
    SecondLaunchHandler m_handler;
};

// Paths the test chooses; none fails as the real lookup does.
class FakePaths final : public SystemPaths {
public:
    [[nodiscard]] Result<std::filesystem::path> app_data_root() const override;
    [[nodiscard]] tl::expected<std::filesystem::path, OsError> executable_path() const override;

    void set_app_data_root(std::optional<std::filesystem::path> root);
    void set_executable_path(tl::expected<std::filesystem::path, OsError> path);

private:
    mutable std::mutex m_mutex;
    std::optional<std::filesystem::path> m_root { "/tmp/fake-app-data" };
    tl::expected<std::filesystem::path, OsError> m_executable { "/opt/tolvane/tolvane-desktop-assistant" };
};

// A predictable random source: bytes count up from a seed, so salts and codes repeat from run to
// run. set_failing(true) makes it refuse, as a broken system source would.
class FakeRandom final : public SecureRandom {
public:
    [[nodiscard]] bool fill(std::span<std::uint8_t> out) override;

    void set_failing(bool failing);
    void reseed(std::uint8_t next);

private:
    std::mutex m_mutex;
    std::uint8_t m_next = 0;
    bool m_failing = false;
};

} // namespace app::platform::fake
