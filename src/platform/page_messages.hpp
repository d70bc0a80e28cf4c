#pragma once

// The messages between the pages and the back end, in the one form both bridges speak: the desktop
// program's script-message channel and the developer host's HTTP bridge (tolv-host --serve). Read and
// written with the project's own JSON reader and writer.
//
// From a page, one JSON object: {"kind":"invoke"|"listen"|"unlisten","id":…,"cmd":…,"args":…,
// "event":…} among the keys of its transport (the desktop's "token", the host's "page" and "label";
// the host names the kind by its endpoint instead). Keys no bridge reads are skipped.
// To a page, in the order sent:
//     {"kind":"reply","seq":…,"id":…,"ok":<reply>}   or   {"kind":"reply","seq":…,"id":…,"err":"…"}
//     {"kind":"event","seq":…,"event":"…","payload":<payload>}
// where `seq` counts the messages of the sender.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "platform/web_bridge.hpp"

namespace app::platform {

struct PageMessage {
    std::optional<std::string> kind;
    std::optional<std::uint64_t> id;
    std::optional<std::string> cmd;
    // The command's argument value as sent: an object when absent, null when sent as null.
    nlohmann::json args = nlohmann::json::object();
    std::optional<std::string> event;
    std::optional<std::string> token;
    std::optional<std::string> page;
    std::optional<std::string> label;
};

// One message of a page. Fails with "expected an object", or the reader's text when a known key does
// not hold its kind (a string, an unsigned integer for "id").
[[nodiscard]] Result<PageMessage> read_page_message(std::string_view text);

// The arguments as the command layer reads them: compact JSON text.
[[nodiscard]] std::string args_text(const PageMessage& message);

[[nodiscard]] std::string write_reply_message(std::uint64_t seq, std::uint64_t id, const Reply& reply);
// `payload_json` is JSON text already; empty stands for null.
[[nodiscard]] std::string write_event_message(std::uint64_t seq, std::string_view event, std::string_view payload_json);

// `text` as a JSON string literal, for values put into a script.
[[nodiscard]] std::string json_string_literal(std::string_view text);

} // namespace app::platform
