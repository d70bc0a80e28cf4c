/*
 * Holds the state that tests set for the single-instance guard, the system paths and the random
 * source. acquire keeps the arguments and handler and returns the chosen role, and second_launch
 * replays a launch to that handler. The paths answer under a mutex from what was set, and fill
 * writes counting bytes.
 */
#include "platform/fake/fake_system.hpp"

#include <utility>

namespace app::platform::fake {

// The app id is ignored. Each call replaces the stored arguments and handler, and the role
// returned is whatever set_role last chose.
Result<InstanceRole> FakeInstance::acquire(
    std::string_view, std::vector<std::string> args, SecondLaunchHandler on_second_launch)
{
    m_args = std::move(args);
    m_handler = std::move(on_second_launch);
    return m_role;
}

void FakeInstance::second_launch(std::vector<std::string> args, std::string cwd)
{
    if (m_handler)
        m_handler(std::move(args), std::move(cwd));
}

Result<std::filesystem::path> FakePaths::app_data_root() const
{
    std::lock_guard lock(m_mutex);
    // An unset root fails with kUnknownPathText.
    if (!m_root)
        return fail(std::string(kUnknownPathText));
    return *m_root;
}

tl::expected<std::filesystem::path, OsError> FakePaths::executable_path() const
{
    std::lock_guard lock(m_mutex);
    return m_executable;
}

void FakePaths::set_app_data_root(std::optional<std::filesystem::path> root)
{
    std::lock_guard lock(m_mutex);
    m_root = std::move(root);
}

void FakePaths::set_executable_path(tl::expected<std::filesystem::path, OsError> path)
{
    std::lock_guard lock(m_mutex);
    m_executable = std::move(path);
}

bool FakeRandom::fill(std::span<std::uint8_t> out)
{
    std::lock_guard lock(m_mutex);
    // A failing source leaves `out` unchanged and does not advance the counter.
    if (m_failing)
        return false;
    for (std::uint8_t& byte : out)
        byte = m_next++;
    return true;
}

void FakeRandom::set_failing(bool failing)
{
    std::lock_guard lock(m_mutex);
    m_failing = failing;
}

void FakeRandom::reseed(std::uint8_t next)
{
    std::lock_guard lock(m_mutex);
    m_next = next;
}

} // namespace app::platform::fake
