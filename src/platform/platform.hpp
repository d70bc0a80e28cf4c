#pragma once

#include "platform/autostart_store.hpp"
#include "platform/clock.hpp"
#include "platform/file_dialogs.hpp"
#include "platform/input_state.hpp"
#include "platform/main_thread.hpp"
#include "platform/secure_random.hpp"
#include "platform/session_monitor.hpp"
#include "platform/single_instance.hpp"
#include "platform/system_paths.hpp"
#include "platform/tray.hpp"
#include "platform/web_bridge.hpp"
#include "platform/window_system.hpp"

namespace app::platform {

// Every service of the operating system and the window toolkit the program uses, in one bundle
// that main() fills from one backend (or a test from the fake) and hands to the application. The
// services outlive the bundle's users; the bundle owns nothing.
struct Platform {
    MainThread& main_thread;
    Clock& clock;
    WindowSystem& windows;
    WebBridge& bridge;
    Tray& tray;
    FileDialogs& dialogs;
    SingleInstance& instance;
    InputState& input;
    SessionMonitor& session;
    AutostartStore& autostart;
    SystemPaths& paths;
    SecureRandom& random;
};

} // namespace app::platform
