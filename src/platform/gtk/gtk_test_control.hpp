#pragma once

#include <filesystem>
#include <memory>

#include "base/result.hpp"

namespace app::platform::gtk {

class GtkWebWindows;
class IndicatorTray;
class X11Input;

// A control socket through which the desktop program's tests drive the running program the way a
// user's pages and tray would, without a tray host or a browser driver. Only development builds
// offer it, and only when started with --test-control=PATH: it is never on by default.
//
// The socket is a UNIX stream socket at PATH, readable and writable by its owner alone, and it
// serves peers of the same user only. Each connection carries one request line of JSON and gets
// one reply line back:
//   {"invoke":"<command>","args":{...},"window":"main"}  runs a command as that window's page would;
//                                                         {"ok":<reply>} or {"error":"<text>"}
//   {"tray":"<item id>"}                 activates the item of the tray menu; {"ok":null}
//   {"trayIcon":true}                    {"ok":{"name":...,"themePath":...}} of the tray icon
//   {"window":"<label>"}                 {"ok":{"x11":id,"visible":bool,"loaded":bool}}
//   {"monitors":true}                    {"ok":[{"name","x","y","width","height","primary"}, ...]}
//   {"idleOffsetMs":N}                   adds N ms to the idle time read from the X server; {"ok":null}
// Requests are handled on the main thread; a deferred command answers when it is done.
class TestControl {
public:
    TestControl(GtkWebWindows& windows, IndicatorTray& tray, X11Input& input);
    ~TestControl();
    TestControl(const TestControl&) = delete;
    TestControl& operator=(const TestControl&) = delete;

    // Creates the socket and serves it from the GTK main loop. Fails when the path is taken.
    [[nodiscard]] Result<void> listen(const std::filesystem::path& path);

    struct State;

private:
    std::unique_ptr<State> m_state;
};

} // namespace app::platform::gtk
