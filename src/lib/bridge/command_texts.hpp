#pragma once

#include <string>
#include <string_view>

namespace app::lib {

// The reply of a command whose body escaped with an exception instead of returning its error. The
// pages show it like any other failure; the lock the body held stays poisoned.
inline constexpr char kCommandAbortedText[] = "操作未完成，请重试。";

// "invalid args `<key>` for command `<name>`: <reason>".
[[nodiscard]] std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view reason);
// "command <name> missing required key <key>".
[[nodiscard]] std::string missing_key_reason(std::string_view command, std::string_view key);
// "state not managed for field `<parameter>` on command `<name>`. You must call `.manage()` before
// using this command".
[[nodiscard]] std::string state_not_managed_text(std::string_view command, std::string_view parameter);

} // namespace app::lib
