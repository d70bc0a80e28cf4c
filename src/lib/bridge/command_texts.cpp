/*
 * Builds the three refusal texts by appending each piece in turn; the command, key and reason go
 * in unescaped, so a key holding a backtick appears as is.
 */
#include "lib/bridge/command_texts.hpp"

namespace app::lib {

std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view reason)
{
    std::string text = "invalid args `";
    text += key;
    text += "` for command `";
    text += command;
    text += "`: ";
    text += reason;
    return text;
}

std::string missing_key_reason(std::string_view command, std::string_view key)
{
    // This reason sits inside invalid_args_text, giving for command x and key id: invalid args
    // `id` for command `x`: command x missing required key id.
    std::string text = "command ";
    text += command;
    text += " missing required key ";
    text += key;
    return text;
}

std::string state_not_managed_text(std::string_view command, std::string_view parameter)
{
    std::string text = "state not managed for field `";
    text += parameter;
    text += "` on command `";
    text += command;
    text += "`. You must call `.manage()` before using this command";
    return text;
}

} // namespace app::lib
