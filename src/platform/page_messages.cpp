/*
 * Reads the JSON messages that pages send, and writes the reply and event messages sent back to
 * them. In the record declaration, every key but args is optional and unknown keys are skipped, so
 * whether a message has the fields its kind needs is left to the caller. Replies and events each
 * carry a kind and the sequence number passed in. A reply also carries the call's id with either a
 * result or an error text; an event carries its name and payload.
 */
#include "platform/page_messages.hpp"

#include <utility>

#include "base/json/record.hpp"
#include "base/json/value_reader.hpp"
#include "base/json/writer.hpp"

namespace app::platform {

namespace j = app::json;

// Found by the record reader below only; no other file reads page messages as a record.
const j::RecordDecl<PageMessage>& json_record(j::Tag<PageMessage>);

const j::RecordDecl<PageMessage>& json_record(j::Tag<PageMessage>)
{
    // Built once, on the first call; a function-local static is initialised safely even when
    // threads race.
    static const j::RecordDecl<PageMessage> decl { "PageMessage",
        {
            j::optional("kind", &PageMessage::kind),
            j::optional("id", &PageMessage::id),
            j::optional("cmd", &PageMessage::cmd),
            j::defaulted("args", &PageMessage::args, nlohmann::json::object()),
            j::optional("event", &PageMessage::event),
            j::optional("token", &PageMessage::token),
            j::optional("page", &PageMessage::page),
            j::optional("label", &PageMessage::label),
        },
        j::UnknownKeys::Skip };
    return decl;
}

Result<PageMessage> read_page_message(std::string_view text)
{
    APP_ASSIGN_OR_RETURN(nlohmann::json value, j::parse_value(text));
    // A record also reads from an array of its values; a page's message is an object only.
    if (!value.is_object())
        return fail("expected an object");
    return j::read_record<PageMessage>(value);
}

std::string args_text(const PageMessage& message)
{
    return j::write_value(message.args);
}

namespace {

void raw_or_null(j::JsonWriter& out, std::string_view json_text)
{
    // Empty text stands for no value and is written as null, so that the message stays valid JSON.
    // Otherwise the text goes in where a value belongs.
    if (json_text.empty())
        out.null();
    else
        out.raw_value(json_text);
}

} // namespace

std::string write_reply_message(std::uint64_t seq, std::uint64_t id, const Reply& reply)
{
    j::JsonWriter out;
    out.begin_object();
    out.key("kind");
    out.value("reply");
    out.key("seq");
    out.value(seq);
    out.key("id");
    out.value(id);
    // For example, seq 3, id 7 and an empty ReplyOk give
    // {"kind":"reply","seq":3,"id":7,"ok":null}. An error gives "err" with its text as a JSON
    // string instead.
    if (const auto* ok = std::get_if<ReplyOk>(&reply)) {
        out.key("ok");
        raw_or_null(out, ok->json);
    } else {
        out.key("err");
        out.value(std::get<ReplyError>(reply).text);
    }
    out.end_object();
    return std::move(out).take();
}

std::string write_event_message(std::uint64_t seq, std::string_view event, std::string_view payload_json)
{
    j::JsonWriter out;
    out.begin_object();
    out.key("kind");
    out.value("event");
    out.key("seq");
    out.value(seq);
    out.key("event");
    out.value(event);
    out.key("payload");
    raw_or_null(out, payload_json);
    out.end_object();
    return std::move(out).take();
}

std::string json_string_literal(std::string_view text)
{
    std::string out;
    j::append_string_literal(out, text);
    return out;
}

} // namespace app::platform
