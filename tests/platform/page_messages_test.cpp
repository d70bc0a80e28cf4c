// The messages both page bridges read and write (the desktop program's and the developer host's).

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/page_messages.hpp"

namespace app::platform {
namespace {

TEST(PageMessages, ACallIsReadWithItsArgumentsAsTextAndItsTransportKeys)
{
    // The unknown key "extra" is ignored, and the arguments are kept as JSON text.
    Result<PageMessage> call = read_page_message(
        R"({"token":"t","id":7,"kind":"invoke","cmd":"adopt_pet","args":{"b":[1,2.5],"a":"小禾"},"extra":{}})");
    ASSERT_TRUE(call) << call.error();
    EXPECT_EQ(call->token, "t");
    EXPECT_EQ(call->id, 7U);
    EXPECT_EQ(call->kind, "invoke");
    EXPECT_EQ(call->cmd, "adopt_pet");
    // The arguments are written back with their keys sorted ("a" before "b"), not in the order
    // they were sent.
    EXPECT_EQ(args_text(*call), R"({"a":"小禾","b":[1,2.5]})");
    // Keys that were not sent leave their fields empty.
    EXPECT_FALSE(call->event || call->page || call->label);

    // Arguments left out are an empty object; sent as null they stay null for the command to refuse.
    Result<PageMessage> listen = read_page_message(R"({"page":"p1","label":"main","event":"navigate"})");
    ASSERT_TRUE(listen) << listen.error();
    EXPECT_EQ(args_text(*listen), "{}");
    EXPECT_FALSE(listen->id);
    // Arguments sent as null are kept as null, not replaced by an empty object.
    EXPECT_EQ(args_text(*read_page_message(R"({"args":null})")), "null");
}

TEST(PageMessages, AnythingButAnObjectWithItsKeysOfTheirKindsIsRefused)
{
    // Refused inputs are empty text, a non-object, ids that are negative, fractional or strings,
    // string keys with other types, and text after the object.
    const std::vector<std::string> refused {
        "",
        "[\"invoke\",1]",
        "{\"id\":-1}",
        "{\"id\":1.5}",
        "{\"id\":\"1\"}",
        "{\"token\":7}",
        "{\"cmd\":null,\"kind\":[]}",
        "{\"event\":{}}",
        "{\"id\":1} trailing",
    };
    for (const std::string& text : refused)
        EXPECT_FALSE(read_page_message(text)) << text;
}

TEST(PageMessages, RepliesAndEventsCarryTheirSequenceAndTheirJsonAsWritten)
{
    EXPECT_EQ(write_reply_message(2, 7, ReplyOk { R"({"a":1})" }), R"({"kind":"reply","seq":2,"id":7,"ok":{"a":1}})");
    // Empty JSON text is written as null.
    EXPECT_EQ(write_reply_message(3, 8, ReplyOk { "" }), R"({"kind":"reply","seq":3,"id":8,"ok":null})");
    EXPECT_EQ(write_reply_message(4, 9, ReplyError { "请先解锁\"金额\"\n" }),
        R"({"kind":"reply","seq":4,"id":9,"err":"请先解锁\"金额\"\n"})");
    EXPECT_EQ(write_event_message(1, "navigate", R"("settings")"),
        R"({"kind":"event","seq":1,"event":"navigate","payload":"settings"})");
    EXPECT_EQ(write_event_message(5, "daily_tasks_changed", ""),
        R"({"kind":"event","seq":5,"event":"daily_tasks_changed","payload":null})");
    // Quotes and backslashes are escaped; "</script>" is left as it is.
    EXPECT_EQ(json_string_literal("a\"b\\</script>"), R"("a\"b\\</script>")");
}

} // namespace
} // namespace app::platform
