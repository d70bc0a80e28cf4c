#pragma once

#include <string>
#include <utility>

#include "base/result.hpp"
#include "domain/snapshot.hpp"
#include "lib/bridge/privacy_gate.hpp"

namespace app::lib {

class App;

// After a write that returns a snapshot, with no lock held: the change notice (the pet window follows
// the snapshot, then state_changed and daily_tasks_changed), then the gate, whose privacy_changed
// follows them. A replayed request comes back here like a first success, so the pages hear of it
// again. A failed write sends nothing.
[[nodiscard]] Result<std::string> reply_written_snapshot(App& app, Result<domain::Snapshot> written);

// A reply that may carry amounts, through the privacy gate; a failure passes through and sends nothing.
template<typename Reply> [[nodiscard]] Result<std::string> reply_through_gate(App& app, Result<Reply> reply)
{
    if (!reply)
        return fail(std::move(reply.error()));
    return wrap_privacy_reply(app, *reply).map(envelope_reply_text);
}

} // namespace app::lib
