#pragma once

namespace app::platform {

// The program's name as the user sees it: the main and pet windows' titles and the log-in start entry.
inline constexpr char kAppName[] = "禾朔桌宠";

} // namespace app::platform
