#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fake/failures.hpp"
#include "platform/fake/journal.hpp"
#include "platform/web_bridge.hpp"

namespace app::platform::fake {

// One command call a test made through the fake bridge; answered possibly later, from any thread.
class FakeCall {
public:
    [[nodiscard]] std::optional<Reply> reply() const;
    // Waits in real time, at most `timeout`, for the answer.
    [[nodiscard]] std::optional<Reply> wait(std::chrono::milliseconds timeout) const;

private:
    friend class FakeWebBridge;
    void set(Reply reply);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_answered;
    std::optional<Reply> m_reply;
};

// A bridge whose pages are the test. Events are journaled as "emit <window|*> <event> <payload>",
// replies as "reply <window> ok <json>" or "reply <window> err <text>", all in one order with the
// window operations. Emits can be failed under the op "emit" (target "*" for emit_all).
class FakeWebBridge final : public WebBridge {
public:
    FakeWebBridge(Journal& journal, Failures& failures);

    void set_invoke_handler(InvokeHandler handler) override;
    [[nodiscard]] Result<void> emit_all(std::string_view event, std::string_view payload_json) override;
    [[nodiscard]] Result<void> emit_to(
        std::string_view window, std::string_view event, std::string_view payload_json) override;

    // Calls a command as the page in `window` would, on the calling (main) thread. A command the
    // handler does not take is rejected with command_not_found_text, as the real bridge does.
    std::shared_ptr<FakeCall> invoke(std::string window, const std::string& command, std::string args_json = "{}");

private:
    [[nodiscard]] Result<void> emit(std::string target, std::string_view event, std::string_view payload_json);

    Journal& m_journal;
    Failures& m_failures;
    InvokeHandler m_handler;
};

} // namespace app::platform::fake
