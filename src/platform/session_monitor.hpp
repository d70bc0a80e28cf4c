#pragma once

#include <functional>

#include "base/result.hpp"

namespace app::platform {

// Changes of the user's session and of the machine's power state. Each one ends what the user
// unlocked, so the shell treats them all alike.
enum class SessionEvent { Lock, Unlock, Logoff, Disconnect, Suspend, Resume };

inline constexpr char kSessionHookFailedText[] = "无法建立系统锁屏保护。";
inline constexpr char kSessionSubscribeFailedText[] = "无法订阅系统会话保护。";

// Runs on the main thread.
using SessionEventHandler = std::function<void(SessionEvent event)>;

class SessionMonitor {
public:
    virtual ~SessionMonitor() = default;

    // Whether the user is at an active, unlocked session now; asked afresh on every call, from any
    // thread. When the system cannot tell, it answers true rather than locking the user out.
    [[nodiscard]] virtual bool is_interactive() const = 0;

    // Starts delivering events; fails with kSessionHookFailedText or kSessionSubscribeFailedText.
    [[nodiscard]] virtual Result<void> install(SessionEventHandler handler) = 0;
    virtual void uninstall() = 0;
};

} // namespace app::platform
