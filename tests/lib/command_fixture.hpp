#pragma once

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/poison_mutex.hpp"
#include "lib/app/app.hpp"
#include "lib/app/setup.hpp"
#include "lib/bridge/dispatcher.hpp"
#include "lib_test_support.hpp"
#include "platform/fake/fake_platform.hpp"
#include "store/app_store.hpp"

namespace app::lib::testing {

// 08:00 on Monday 2 March 2026 in Asia/Shanghai.
inline constexpr auto kMondayMorning = std::chrono::sys_days { std::chrono::year { 2026 } / 3 / 2 };

// adopt_pet's arguments for a Monday-to-Friday day of 09:00–18:00 in Shanghai with a lunch break.
inline const std::string kAdoptWorkday
    = R"({"settings":{"petName":"小禾","salaryMinor":"1200000","salaryBasis":"gross","workStart":"09:00",)"
      R"("breakStart":"12:00","breakEnd":"13:30","workEnd":"18:00","weekdays":[1,2,3,4,5],)"
      R"("timezone":"Asia/Shanghai","confirmedMonths":[],"overrides":[],"privacyMode":false,)"
      R"("alwaysOnTop":true,"reduceMotion":false},"requestId":"adopt-1"})";

// A set-up application whose databases live in a temporary folder, called through the fake bridge as
// the pages call it, with the clock at 08:00 Shanghai time on a working Monday.
class CommandTest : public ::testing::Test {
protected:
    CommandTest()
    {
        fake.clock.set_utc(kMondayMorning);
        fake.paths.set_app_data_root(dir.path());
        fake.bridge.set_invoke_handler(
            [this](platform::Invocation invocation) { return invoke_handler(app, std::move(invocation)); });
    }

    void SetUp() override
    {
        Result<void> setup = setup_app(app);
        ASSERT_TRUE(setup) << setup.error();
        fake.journal.clear();
    }

    // Sets up the privacy protection with the password "abcd1234", unlocks it and adopts the pet with
    // kAdoptWorkday.
    void adopt_unlocked()
    {
        ASSERT_TRUE(call("setup_privacy", R"({"password":"abcd1234","confirmation":"abcd1234"})").starts_with("ok "));
        ASSERT_TRUE(call("unlock_privacy", R"({"password":"abcd1234"})").starts_with("ok "));
        ASSERT_TRUE(call("adopt_pet", kAdoptWorkday).starts_with("ok "));
    }

    std::string call(const std::string& command, const std::string& args = "{}")
    {
        using namespace std::chrono_literals;
        auto pending = fake.bridge.invoke("main", command, args);
        for (int i = 0; i < 2000 && !pending->reply(); ++i) {
            fake.main_thread.run_until_idle();
            (void)pending->wait(5ms);
        }
        return reply_text(pending->reply());
    }

    // The events and replies since the last look, shortened: "manual_reminders_changed null",
    // "privacy_changed" (payload left out), "ok" or "err <text>".
    std::vector<std::string> take_events()
    {
        std::vector<std::string> out;
        for (const platform::fake::JournalEntry& entry : fake.journal.entries()) {
            if (entry.op == "emit")
                out.push_back(entry.detail.starts_with("privacy_changed ") ? "privacy_changed" : entry.detail);
            else if (entry.op == "reply")
                out.push_back(entry.detail.starts_with("ok ") ? "ok" : entry.detail);
        }
        fake.journal.clear();
        return out;
    }

    // The JSON of a successful reply ("ok …").
    static nlohmann::json json_of(const std::string& reply)
    {
        EXPECT_TRUE(reply.starts_with("ok ")) << reply;
        if (!reply.starts_with("ok "))
            return nullptr;
        return nlohmann::json::parse(reply.substr(3));
    }

    // The data of an envelope reply.
    static nlohmann::json data_of(const std::string& reply)
    {
        EXPECT_TRUE(reply.starts_with("ok {\"data\":")) << reply;
        return json_of(reply)["data"];
    }

    // Leaves `mutex` poisoned, as a holder that ended abnormally does.
    template<typename T> static void poison(PoisonMutex<T>& mutex)
    {
        try {
            auto guard = mutex.lock();
            throw std::runtime_error("a holder ends abnormally");
        } catch (const std::runtime_error&) {
        }
        ASSERT_TRUE(mutex.is_poisoned());
    }

    void poison_store()
    {
        auto* store = app.services().get<store::AppStore>();
        ASSERT_NE(store, nullptr);
        try {
            auto guard = store->lock();
            throw std::runtime_error("a holder ends abnormally");
        } catch (const std::runtime_error&) {
        }
        ASSERT_TRUE(store->is_poisoned());
    }

    TempDir dir;
    platform::fake::FakePlatform fake;
    App app { fake.platform(), fast_app_options() };
};

} // namespace app::lib::testing
