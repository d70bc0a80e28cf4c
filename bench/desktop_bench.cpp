// desktop_bench: the desktop program's first start, its time and memory, against a bare WebKitGTK
// program that loads the same embedded pages into windows of its own. Run it on an X display, e.g.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/release/bench/desktop_bench [ROUNDS]
//
// Each round starts both, one after the other, as child processes: "start" is process start to the
// main page's load-finished; "memory" is the PSS of the child and every process it started (web and
// network processes), read once the pages of a first start have loaded and settled. The medians of
// the rounds are printed with their ratios (goals: start within 1.2×, memory within 1.1×).
//
// A first start loads three pages: the main window's (it opens on the first-launch path), the pet's
// and the hover panel's, which shares the pet's web process. The reminder cards' page waits for the
// first card. The bare program loads the same three, the hover panel's in the pet's process too.

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <poll.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "app_context/app_context.hpp"
#include "lib/app/app.hpp"
#include "lib/app/setup.hpp"
#include "lib/bridge/dispatcher.hpp"
#include "platform/gtk/gtk_platform.hpp"

extern const app::context::EmbeddedAssetTable kAppPages;

namespace {

// The pages a first start loads (see above), and how long a child may take to load them on a busy
// machine before the benchmark gives up on it.
constexpr int kPagesAtStart = 3;
constexpr auto kLoadLimit = std::chrono::seconds(180);

void report(const char* what)
{
    std::printf("%s\n", what);
    std::fflush(stdout);
}

// The program's own start-up path, as its main runs it: context, the backend and the hidden main
// window, then setup with the real databases, in which the shell makes the pet, hover and reminder
// windows and opens the main window on a first start.
int run_ours(int argc, char** argv)
{
    if (!app::platform::gtk::init_toolkit(argc, argv))
        return 1;
    auto assets = std::make_shared<const app::context::AssetProvider>(kAppPages);
    auto context = app::context::build_app_context(assets, false);
    if (!context)
        return 1;
    app::platform::gtk::GtkPlatform gtk;
    gtk.windows.set_context(*context);
    app::lib::AppOptions options;
    options.data_dir = std::filesystem::path(std::getenv("BENCH_DATA"));
    app::lib::App app(gtk.platform(), options);
    gtk.windows.set_invoke_handler(
        [&app](app::platform::Invocation call) { return app::lib::invoke_handler(app, std::move(call)); });
    int loaded = 0;
    gtk.windows.set_page_loaded_handler([&](const std::string& label) {
        if (label == "main")
            report("main-loaded");
        if (++loaded == kPagesAtStart)
            report("all-loaded");
    });
    if (auto created = gtk.windows.create_window(context->main_window); !created) {
        std::cerr << "desktop_bench: the main window: " << created.error() << '\n';
        return 1;
    }
    if (auto set_up = app::lib::setup_app(app); !set_up) {
        std::cerr << "desktop_bench: setup: " << set_up.error() << '\n';
        return 1;
    }
    return gtk.main_thread.run();
}

// The same pages, served the same way, with nothing of ours around them.
int run_bare(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    static app::context::AssetProvider assets(kAppPages);
    WebKitWebContext* context = webkit_web_context_new();
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "app");
    webkit_web_context_register_uri_scheme(
        context, "app",
        [](WebKitURISchemeRequest* request, gpointer) {
            auto asset = assets.find(webkit_uri_scheme_request_get_path(request));
            if (!asset) {
                GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
                webkit_uri_scheme_request_finish_error(request, error);
                g_error_free(error);
                return;
            }
            auto* owned = new std::string(std::move(asset->bytes));
            GBytes* bytes = g_bytes_new_with_free_func(
                owned->data(), owned->size(), [](gpointer data) { delete static_cast<std::string*>(data); }, owned);
            GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
            webkit_uri_scheme_request_finish(
                request, stream, static_cast<gint64>(g_bytes_get_size(bytes)), asset->content_type.c_str());
            g_object_unref(stream);
            g_bytes_unref(bytes);
        },
        nullptr, nullptr);
    static int loaded = 0;
    // Shown as at the program's first start: the main window and the pet, the hover panel hidden.
    const auto open = [context](const char* page, bool main_window, WebKitWebView* related, bool visible) {
        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window), main_window ? 1120 : 220, main_window ? 820 : 220);
        auto* view
            = WEBKIT_WEB_VIEW(related != nullptr ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, nullptr)
                                                 : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
        g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer main) {
            if (event != WEBKIT_LOAD_FINISHED)
                return;
            if (main != nullptr)
                report("main-loaded");
            if (++loaded == kPagesAtStart)
                report("all-loaded");
        }),
            main_window ? window : nullptr);
        gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
        gtk_widget_show(GTK_WIDGET(view));
        gtk_widget_realize(window);
        if (visible)
            gtk_widget_show(window);
        webkit_web_view_load_uri(view, (std::string("app://localhost/") + page).c_str());
        return view;
    };
    open("index.html", true, nullptr, true);
    WebKitWebView* pet = open("index.html?window=pet", false, nullptr, true);
    open("index.html?window=hover", false, pet, false);
    gtk_main();
    return 0;
}

std::vector<pid_t> children_of(pid_t parent)
{
    std::vector<pid_t> result;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent)
            result.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return result;
}

long pss_kib(pid_t pid)
{
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    long value = 0;
    while (rollup >> key) {
        if (key == "Pss:") {
            rollup >> value;
            return value;
        }
        rollup.ignore(1 << 20, '\n');
    }
    return 0;
}

long tree_pss_kib(pid_t root)
{
    long total = pss_kib(root);
    for (pid_t child : children_of(root))
        total += tree_pss_kib(child);
    return total;
}

struct Sample {
    double start_ms = 0;
    double memory_mib = 0;
};

// Reads the child's lines until it reports its pages loaded, for at most kLoadLimit. Returns why it
// stopped waiting otherwise.
std::optional<std::string> wait_for_pages(int fd, std::chrono::steady_clock::time_point started, Sample& sample)
{
    const auto deadline = started + kLoadLimit;
    std::string pending;
    std::array<char, 256> buffer {};
    for (;;) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd readable { fd, POLLIN, 0 };
        if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0)
            return "did not load the pages of a first start within " + std::to_string(kLoadLimit.count()) + " s";
        const ssize_t got = read(fd, buffer.data(), buffer.size());
        if (got <= 0)
            return "ended before it had loaded the pages of a first start";
        pending.append(buffer.data(), static_cast<std::size_t>(got));
        for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line == "main-loaded")
                sample.start_ms
                    = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
            if (line == "all-loaded")
                return std::nullopt;
        }
    }
}

// One start of a child in `mode`, its data, configuration and caches in `home`.
std::optional<Sample> measure(const char* self, const char* mode, const std::filesystem::path& home)
{
    std::error_code made;
    for (const char* folder : { "assistant", "data", "cache", "config" })
        std::filesystem::create_directories(home / folder, made);
    int out[2];
    if (made || pipe(out) != 0)
        return std::nullopt;
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        setenv("BENCH_DATA", (home / "assistant").c_str(), 1);
        // WebKit keeps its caches and website data under these; they go with the benchmark's folder.
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        execl(self, self, "--child", mode, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    Sample sample;
    const std::optional<std::string> failure = wait_for_pages(out[0], started, sample);
    if (!failure) {
        std::this_thread::sleep_for(std::chrono::seconds(2)); // Let the pages settle.
        sample.memory_mib = static_cast<double>(tree_pss_kib(pid)) / 1024.0;
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    close(out[0]);
    if (failure) {
        std::cerr << "desktop_bench: the " << mode << " program " << *failure << '\n';
        return std::nullopt;
    }
    return sample;
}

// A folder of the benchmark's own in the temporary folder, removed with everything in it however
// the benchmark ends.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "desktop-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::string(argv[1]) == "--child") {
        int child_argc = 1;
        return std::string(argv[2]) == "ours" ? run_ours(child_argc, argv) : run_bare(child_argc, argv);
    }
    const int rounds = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 5;
    const ScratchFolder scratch;
    if (scratch.path().empty())
        return 1;
    std::vector<double> ours_start, bare_start, ours_memory, bare_memory;
    for (int round = 0; round < rounds; ++round) {
        const auto bare = measure(argv[0], "bare", scratch.path() / "bare");
        const auto ours = measure(argv[0], "ours", scratch.path() / "ours");
        if (!bare || !ours)
            return 1;
        bare_start.push_back(bare->start_ms);
        ours_start.push_back(ours->start_ms);
        bare_memory.push_back(bare->memory_mib);
        ours_memory.push_back(ours->memory_mib);
    }
    const double os = median(ours_start), bs = median(bare_start);
    const double om = median(ours_memory), bm = median(bare_memory);
    std::printf("start to main page loaded: program %.0f ms, bare WebKitGTK %.0f ms, ratio %.2f (goal <= 1.20)\n", os,
        bs, os / bs);
    std::printf(
        "memory, PSS of all processes, the pages of a first start loaded: program %.1f MiB, bare WebKitGTK %.1f MiB, "
        "ratio %.2f (goal <= 1.10)\n",
        om, bm, om / bm);
    std::printf("(medians of %d rounds)\n", rounds);
    return 0;
}
