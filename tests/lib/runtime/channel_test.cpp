/*
 * Exercises the one-slot channel from both ends. The test thread sends with try_send, and a
 * coroutine spawned on a Runtime receives, with its result turned into a std::future so the test
 * can wait with a timeout. The cases cover a full slot refusing sends, a waiting receiver woken by
 * a later send, and closing with or without a buffered value.
 */
#include <chrono>
#include <future>
#include <optional>
#include <string>

#include <asio/use_future.hpp>
#include <gtest/gtest.h>

#include "lib/runtime/channel.hpp"
#include "lib/runtime/runtime.hpp"

namespace app::runtime {
namespace {

using namespace std::chrono_literals;

asio::awaitable<std::optional<std::string>> receive_one(Receiver<std::string> receiver)
{
    co_return co_await receiver.receive();
}

// use_future makes the coroutine's result, or its exception, the value of the future. The receiver
// is moved in, so each call consumes one receiver.
std::future<std::optional<std::string>> receive_async(Runtime& rt, Receiver<std::string> receiver)
{
    return asio::co_spawn(rt.executor(), receive_one(std::move(receiver)), asio::use_future);
}

TEST(Channel, HoldsOneValueAndRefusesASecondSendUntilItIsReceived)
{
    Runtime rt;
    auto [sender, receiver] = make_channel<std::string>();

    EXPECT_TRUE(sender.try_send("first"));
    EXPECT_FALSE(sender.try_send("second")) << "capacity one: a send never waits, it is refused";

    auto got = receive_async(rt, std::move(receiver));
    ASSERT_EQ(got.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(got.get(), "first");
}

TEST(Channel, WakesAWaitingReceiverWithTheValueSentLater)
{
    Runtime rt;
    auto [sender, receiver] = make_channel<std::string>();
    auto got = receive_async(rt, std::move(receiver));
    // Still pending after 50ms shows that the receive is waiting, not finished.
    EXPECT_EQ(got.wait_for(50ms), std::future_status::timeout);

    EXPECT_TRUE(sender.try_send("answer"));
    ASSERT_EQ(got.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(got.get(), "answer");
}

TEST(Channel, ClosingWithoutAValueEndsTheWaitEmptyButKeepsAValueAlreadySent)
{
    Runtime rt;
    {
        auto [sender, receiver] = make_channel<std::string>();
        auto got = receive_async(rt, std::move(receiver));
        {
            // The sender is moved into a scope that ends at once, which destroys it. That closes
            // the channel and ends the pending receive with nullopt.
            auto dropped = std::move(sender);
        }
        ASSERT_EQ(got.wait_for(5s), std::future_status::ready);
        EXPECT_EQ(got.get(), std::nullopt);
    }
    {
        auto [sender, receiver] = make_channel<std::string>();
        EXPECT_TRUE(sender.try_send("kept"));
        sender.close();
        // A send after close is refused, yet the value sent before the close is still delivered
        // below.
        EXPECT_FALSE(sender.try_send("after close"));
        auto got = receive_async(rt, std::move(receiver));
        ASSERT_EQ(got.wait_for(5s), std::future_status::ready);
        EXPECT_EQ(got.get(), "kept");
    }
}

} // namespace
} // namespace app::runtime
