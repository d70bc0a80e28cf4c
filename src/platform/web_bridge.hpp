#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "base/result.hpp"

namespace app::platform {

// The answer to one command call: JSON text on success, one error text otherwise.
struct ReplyOk {
    std::string json;
};
struct ReplyError {
    std::string text;
};
using Reply = std::variant<ReplyOk, ReplyError>;

// The text a call gets when its responder is destroyed without answering, so a page's call can
// never stay pending forever.
inline constexpr char kUnansweredCallText[] = "命令未得到回复，请重试。";

// The answering end of one command call. Copies share one call, which is answered exactly once:
// the first resolve or reject wins, later ones are ignored. Callable from any thread; the bridge
// delivers the answer behind every event sent before it.
class Responder {
public:
    using Sink = std::function<void(Reply)>;

    explicit Responder(Sink sink);

    void resolve(std::string json) const;
    void reject(std::string text) const;
    void answer(Result<std::string> reply) const;

    [[nodiscard]] bool answered() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// One command call from a page. The arguments are the raw JSON object text; the command layer
// reads them with its own reader.
struct Invocation {
    std::string command;
    std::string args_json;
    std::string window; // The label of the calling window.
    Responder responder;
};

// Returns whether the command was handled; the bridge rejects an unhandled one itself with
// command_not_found_text. Called on the main thread.
using InvokeHandler = std::function<bool(Invocation invocation)>;

[[nodiscard]] std::string command_not_found_text(std::string_view command);

// The bridge between the back end and the pages of every window.
class WebBridge {
public:
    virtual ~WebBridge() = default;

    virtual void set_invoke_handler(InvokeHandler handler) = 0;

    // Sends an event with a JSON payload to the pages of every window, or of one. Callable from any
    // thread. An event sent before a reply reaches the page before it.
    [[nodiscard]] virtual Result<void> emit_all(std::string_view event, std::string_view payload_json) = 0;
    [[nodiscard]] virtual Result<void> emit_to(
        std::string_view window, std::string_view event, std::string_view payload_json)
        = 0;
};

} // namespace app::platform
