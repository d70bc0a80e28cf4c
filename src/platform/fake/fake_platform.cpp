/*
 * Constructs the fakes that need the shared journal, failure plan, clock or main thread.
 * platform() bundles references to all its members into one Platform.
 */
#include "platform/fake/fake_platform.hpp"

namespace app::platform::fake {

// Members are built in declaration order, so journal, failures and clock exist before main_thread,
// and main_thread exists before windows and dialogs, which take it.
FakePlatform::FakePlatform()
    : main_thread(journal, failures, clock)
    , windows(journal, failures, main_thread)
    , bridge(journal, failures)
    , tray(journal, failures)
    , dialogs(journal, main_thread)
    , session(journal, failures)
    , autostart(journal, failures)
{
}

Platform FakePlatform::platform()
{
    return Platform { main_thread, clock, windows, bridge, tray, dialogs, instance, input, session, autostart, paths,
        random };
}

} // namespace app::platform::fake
