/*
 * Serves the test control socket from the GTK main loop. listen binds a private UNIX stream socket
 * and adds a GLib fd watch; each time it fires, on_ready accepts one connection, drops peers of
 * another user, reads a single request line, parses it as a JSON object and hands it to serve.
 * serve matches the request against the windows, the tray or the X input and answers with one
 * line. Each connection is owned by a shared Client, so a deferred command's responder keeps the
 * connection open until it replies. The destructor removes the watch, closes the socket and
 * deletes its file.
 */
#include "platform/gtk/gtk_test_control.hpp"

#include <cerrno>
#include <cstring>
#include <glib-unix.h>
#include <glib.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/errno_message.hpp"
#include "base/json/value_reader.hpp"
#include "base/json/writer.hpp"
#include "platform/gtk/gtk_services.hpp"
#include "platform/gtk/gtk_web_windows.hpp"

namespace app::platform::gtk {

namespace {

using json = nlohmann::json;

// A request is one short line; anything longer is not a request of the tests.
constexpr std::size_t kMaxRequest = std::size_t { 1024 } * 1024;

// One accepted connection; closed when the last reply path lets go of it.
class Client {
public:
    explicit Client(int fd)
        : m_fd(fd)
    {
    }
    // The descriptor closes when the last shared_ptr to the Client goes, which may be an invoke
    // responder long after on_ready has returned.
    ~Client() { ::close(m_fd); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    [[nodiscard]] int fd() const { return m_fd; }

    // Appends the newline and loops over partial sends, retrying on EINTR. On an error or a
    // zero-byte send it gives up silently. MSG_NOSIGNAL turns a peer that hung up into EPIPE
    // rather than a SIGPIPE that would end the program.
    void send(std::string line) const
    {
        line += '\n';
        std::size_t done = 0;
        while (done < line.size()) {
            const ssize_t n = ::send(m_fd, line.data() + done, line.size() - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            done += static_cast<std::size_t>(n);
        }
    }

private:
    int m_fd;
};

// value_json goes in as raw text and must already be JSON: "" gives {"ok":null} and "[1]" gives
// {"ok":[1]}.
std::string ok_line(const std::string& value_json)
{
    return R"({"ok":)" + (value_json.empty() ? std::string("null") : value_json) + "}";
}

std::string error_line(const std::string& text)
{
    return app::json::write_value(json { { "error", text } });
}

bool same_user(int fd)
{
    ucred peer {};
    socklen_t length = sizeof peer;
    // SO_PEERCRED reports the connecting process's uid; if getsockopt fails, the peer is refused.
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == getuid();
}

// Returns the text before the first newline and drops any bytes after it. On EOF or on a timeout
// it returns whatever arrived without a newline, or nullopt if nothing did. Reaching kMaxRequest
// bytes with no newline gives nullopt.
std::optional<std::string> read_line(int fd)
{
    // The receive timeout bounds how long one silent peer can hold the main loop, since this runs
    // inside the watch callback.
    timeval timeout { 2, 0 };
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string line;
    char buffer[4096];
    while (line.size() < kMaxRequest) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return line.empty() ? std::nullopt : std::optional<std::string>(line);
        line.append(buffer, static_cast<std::size_t>(n));
        if (const auto end = line.find('\n'); end != std::string::npos) {
            line.resize(end);
            return line;
        }
    }
    return std::nullopt;
}

} // namespace

struct TestControl::State {
    State(GtkWebWindows& windows_, IndicatorTray& tray_, X11Input& input_)
        : windows(windows_)
        , tray(tray_)
        , input(input_)
    {
    }

    GtkWebWindows& windows;
    IndicatorTray& tray;
    X11Input& input;
    int fd = -1;
    unsigned watch = 0;
    std::filesystem::path path;

    // Keys are checked in a fixed order and the first match wins. For example,
    // {"invoke":"x","window":"pet"} runs command x for window pet instead of querying window pet.
    void serve(const std::shared_ptr<Client>& client, const json& request)
    {
        if (request.contains("invoke") && request["invoke"].is_string()) {
            const json args = request.contains("args") ? request["args"] : json::object();
            const std::string window = request.value("window", std::string("main"));
            // The responder holds its own copy of the client, so a command that answers later
            // still has an open connection to reply on.
            Responder responder([client](Reply reply) {
                if (auto* ok = std::get_if<ReplyOk>(&reply))
                    client->send(ok_line(ok->json));
                else
                    client->send(error_line(std::get<ReplyError>(reply).text));
            });
            const std::string command = request["invoke"].get<std::string>();
            // invoke returns false when there is no invoke handler or the handler refuses the
            // command, and either case is reported as an unknown command.
            if (!windows.invoke({ command, app::json::write_value(args), window, responder }))
                responder.reject(command_not_found_text(command));
            return;
        }
        if (request.contains("tray") && request["tray"].is_string()) {
            const bool done = tray.activate_item(request["tray"].get<std::string>());
            client->send(done ? ok_line("null") : error_line("no such tray item"));
            return;
        }
        // Only the presence of the key matters; its value is ignored.
        if (request.contains("trayIcon")) {
            const auto [name, theme_path] = tray.icon();
            client->send(ok_line(app::json::write_value(json { { "name", name }, { "themePath", theme_path } })));
            return;
        }
        if (request.contains("window") && request["window"].is_string()) {
            const std::string label = request["window"].get<std::string>();
            // An unknown label, or a view without a window, fails here; the remaining fields are
            // read only after this check.
            Result<bool> visible = windows.is_visible(label);
            if (!visible) {
                client->send(error_line(visible.error()));
                return;
            }
            client->send(ok_line(app::json::write_value(json { { "x11", windows.x11_id(label) },
                { "visible", *visible }, { "loaded", windows.page_loaded(label) },
                { "rendered", windows.page_rendered(label) }, { "painted", windows.page_painted(label) } })));
            return;
        }
        if (request.contains("monitors")) {
            Result<std::vector<Monitor>> all = windows.monitors();
            Result<std::optional<Monitor>> primary = windows.primary_monitor();
            if (!all || !primary) {
                client->send(error_line(!all ? all.error() : primary.error()));
                return;
            }
            json list = json::array();
            for (const Monitor& monitor : *all) {
                // Monitors are fresh copies, so the primary one is recognised by name and
                // position. With no primary monitor, every entry reads false.
                const bool is_primary = *primary && (*primary)->name == monitor.name
                    && (*primary)->position.x == monitor.position.x && (*primary)->position.y == monitor.position.y;
                json entry = { { "x", monitor.position.x }, { "y", monitor.position.y },
                    { "width", monitor.size.width }, { "height", monitor.size.height }, { "primary", is_primary } };
                entry["name"] = monitor.name ? json(*monitor.name) : json(nullptr);
                list.push_back(std::move(entry));
            }
            client->send(ok_line(app::json::write_value(list)));
            return;
        }
        // Only a non-negative integer is accepted; any other value falls through to "unknown
        // request".
        if (request.contains("idleOffsetMs") && request["idleOffsetMs"].is_number_unsigned()) {
            input.set_idle_offset(request["idleOffsetMs"].get<std::uint32_t>());
            client->send(ok_line("null"));
            return;
        }
        client->send(error_line("unknown request"));
    }

    // Always returns G_SOURCE_CONTINUE, so one bad connection never removes the watch.
    static gboolean on_ready(int listen_fd, GIOCondition, gpointer data)
    {
        auto* state = static_cast<State*>(data);
        const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return G_SOURCE_CONTINUE;
        // The Client is created before any check, so every early return below closes the accepted
        // descriptor when client goes out of scope.
        auto client = std::make_shared<Client>(fd);
        if (!same_user(fd))
            return G_SOURCE_CONTINUE;
        std::optional<std::string> line = read_line(fd);
        if (!line)
            return G_SOURCE_CONTINUE;
        const Result<json> request = app::json::parse_value(*line);
        if (!request || !request->is_object()) {
            client->send(error_line("a request is one JSON object"));
            return G_SOURCE_CONTINUE;
        }
        state->serve(client, *request);
        return G_SOURCE_CONTINUE;
    }
};

TestControl::TestControl(GtkWebWindows& windows, IndicatorTray& tray, X11Input& input)
    : m_state(std::make_unique<State>(windows, tray, input))
{
}

// The watch is removed before the descriptor is closed, so on_ready never runs on a closed socket.
// The file is removed only when listen succeeded.
TestControl::~TestControl()
{
    if (m_state->watch != 0)
        g_source_remove(m_state->watch);
    if (m_state->fd >= 0) {
        ::close(m_state->fd);
        std::error_code ignored;
        std::filesystem::remove(m_state->path, ignored);
    }
}

Result<void> TestControl::listen(const std::filesystem::path& path)
{
    if (m_state->fd >= 0)
        return fail("the test control listens already");
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    // sun_path also needs room for a terminating NUL. With Linux's 108 bytes, a path of 108
    // characters is refused and one of 107 is accepted.
    if (text.empty() || text.size() >= sizeof address.sun_path)
        return fail("test control: the socket path is empty or too long");
    std::memcpy(address.sun_path, text.data(), text.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return fail("test control: " + errno_message(errno));
    // The socket file is made private before anyone can connect to it.
    const mode_t old_mask = ::umask(0077);
    // The mask applies only to the file that bind creates and is restored at once, so it does not
    // leak into later file creation.
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::umask(old_mask);
    // bind fails when the path already exists. errno is saved before close, which may overwrite
    // it.
    if (!bound || ::listen(fd, 8) != 0) {
        const int code = errno;
        ::close(fd);
        return fail("test control: " + text + ": " + errno_message(code));
    }
    m_state->fd = fd;
    m_state->path = path;
    // The watch gets a raw pointer to State. This stays valid because the destructor removes the
    // watch before State is freed.
    m_state->watch = g_unix_fd_add(fd, G_IO_IN, &State::on_ready, m_state.get());
    return {};
}

} // namespace app::platform::gtk
