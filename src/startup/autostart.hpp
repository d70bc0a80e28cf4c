#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/poison_mutex.hpp"
#include "base/result.hpp"
#include "platform/autostart_store.hpp"
#include "platform/system_paths.hpp"

namespace app::startup {

// The flag with which the session starts the program at log-in; a second launch carrying it shows
// nothing.
inline constexpr std::string_view kAutostartFlag = "--autostart";

inline constexpr char kBadProgramPathText[] = "当前程序路径无法用于开机自启。";
inline constexpr char kBadEntryFormatText[] = "开机自启记录格式无效，请先在桌面的自动启动设置中检查。";
inline constexpr char kBadEntryEncodingText[] = "开机自启记录编码无效。";
inline constexpr char kBadApprovalFormatText[] = "桌面自动启动状态格式无效。";
inline constexpr char kNotAppliedText[] = "桌面未能应用开机自启设置，请重试。";
inline constexpr char kProgramPathUnknownPrefix[] = "无法读取当前程序位置：";
inline constexpr char kReadLabel[] = "读取开机自启设置";
inline constexpr char kSaveLabel[] = "保存开机自启设置";
inline constexpr char kRemoveLabel[] = "关闭开机自启设置";

// The reply of get_startup_status and set_startup_enabled. `enabled` and `disabledBySystem` are
// never both true; without an entry all but `supported` are false.
struct AutostartStatus {
    bool supported = true;
    bool enabled = false;
    bool needs_repair = false;
    bool disabled_by_system = false;
    friend bool operator==(const AutostartStatus&, const AutostartStatus&) = default;
};

// {"supported":…,"enabled":…,"needsRepair":…,"disabledBySystem":…}
[[nodiscard]] std::string write_autostart_status(const AutostartStatus& status);

// The start command for `program`: the path quoted as one argument of a desktop entry's Exec key
// (backslash before ", `, $ and \, and %% for %), then " --autostart". Paths that cannot stand in
// one line (empty, or holding NUL, line feed or carriage return) or are not valid UTF-8 are refused.
[[nodiscard]] Result<std::string> build_autostart_command(const std::filesystem::path& program);

// Start at log-in. One lock makes each status read and each change whole with respect to the others;
// a holder that failed poisons it for the rest of the run.
class Autostart {
public:
    Autostart(platform::AutostartStore& store, const platform::SystemPaths& paths);

    [[nodiscard]] Result<AutostartStatus> status();
    // Switches on or off and replies the status read back; fails when the change did not take.
    [[nodiscard]] Result<AutostartStatus> set_enabled(bool enabled);

private:
    [[nodiscard]] Result<AutostartStatus> read_status();
    [[nodiscard]] Result<std::string> expected_command();

    platform::AutostartStore& m_store;
    const platform::SystemPaths& m_paths;
    PoisonMutex<> m_lock { poison_text::kAutostart };
};

} // namespace app::startup
