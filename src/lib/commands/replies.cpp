/*
 * Sends the change events for a successful snapshot write, then returns its reply text through the
 * privacy gate.
 */
#include "lib/commands/replies.hpp"

#include "lib/bridge/events.hpp"

namespace app::lib {

Result<std::string> reply_written_snapshot(App& app, Result<domain::Snapshot> written)
{
    if (!written)
        return fail(std::move(written.error()));
    emit_state_changed(app, *written);
    return wrap_privacy_reply(app, *written).map(envelope_reply_text);
}

} // namespace app::lib
