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
};

} // namespace app::lib
