#include "platform/main_thread.hpp"

#include <future>
#include <memory>
#include <utility>

namespace app::platform {

namespace {

// Tells the waiting thread whether the closure ran, also when the queue drops it unrun.
struct RunSignal {
    std::promise<bool> ran;
    bool settled = false;
    void settle(bool value)
    {
        if (!settled) {
            settled = true;
            ran.set_value(value);
        }
    }
    ~RunSignal() { settle(false); }
};

} // namespace

Result<void> MainThread::run_and_wait(MainClosure closure)
{
    if (is_main_thread()) {
        closure();
        return {};
    }
    auto signal = std::make_shared<RunSignal>();
    std::future<bool> ran = signal->ran.get_future();
    APP_TRY(post([signal = std::move(signal), closure = std::move(closure)]() mutable {
        closure();
        signal->settle(true);
    }));
    if (!ran.get())
        return fail(std::string(kMainLoopEndedText));
    return {};
}

} // namespace app::platform
