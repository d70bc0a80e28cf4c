#pragma once

#include "platform/fake/failures.hpp"
#include "platform/fake/fake_autostart.hpp"
#include "platform/fake/fake_clock.hpp"
#include "platform/fake/fake_dialogs.hpp"
#include "platform/fake/fake_input_session.hpp"
#include "platform/fake/fake_main_thread.hpp"
#include "platform/fake/fake_system.hpp"
#include "platform/fake/fake_tray.hpp"
#include "platform/fake/fake_web_bridge.hpp"
#include "platform/fake/fake_window_system.hpp"
#include "platform/fake/journal.hpp"
#include "platform/platform.hpp"

namespace app::platform::fake {

// The whole fake platform for tests, sharing one journal and one failure plan. Construct it on
// the test's thread, which becomes the main thread; keep it alive until every responder, task and
// thread that uses it has finished.
//
//     FakePlatform fake;
//     Platform platform = fake.platform();
//     ... run the code under test ...
//     fake.main_thread.run_until_idle();
//     EXPECT_EQ(fake.journal.lines(), (std::vector<std::string> { "show pet", ... }));
class FakePlatform {
public:
    FakePlatform();
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;

    [[nodiscard]] Platform platform();

    Journal journal;
    Failures failures;
    FakeClock clock;
    FakeMainThread main_thread;
    FakeWindowSystem windows;
    FakeWebBridge bridge;
    FakeTray tray;
    FakeDialogs dialogs;
    FakeInstance instance;
    FakeInput input;
    FakeSession session;
    FakeAutostart autostart;
    FakePaths paths;
    FakeRandom random;
};

} // namespace app::platform::fake
