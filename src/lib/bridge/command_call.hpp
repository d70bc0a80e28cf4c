#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"
#include "lib/app/app.hpp"
#include "lib/bridge/command_args.hpp"
#include "lib/bridge/command_texts.hpp"

namespace app::lib {

// One command call as a body sees it: the command's name, the label of the calling window and the
// argument object, read through `args` in the command's parameter order.
struct CommandCall {
    std::string_view name; // Points into the command table.
    std::string window;
    CommandArgs args;

    // A service object the command names among its parameters; fails, as an unreadable argument
    // does, when none is registered (which cannot happen once setup has run).
    template<typename T> [[nodiscard]] Result<T*> service(App& app, std::string_view parameter) const
    {
        if (T* object = app.services().get<T>())
            return object;
        return fail(state_not_managed_text(name, parameter));
    }

    // The refusal of a command whose body is not there yet; called after its arguments were read, so
    // argument errors already come out exactly as they will once the body exists.
    [[nodiscard]] Result<std::string> not_yet_available() const { return fail(not_yet_available_text(name)); }
};

} // namespace app::lib
