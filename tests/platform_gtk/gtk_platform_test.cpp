// The desktop backend on a real X server (the tests run under Xvfb): windows and their X
// properties, the embedded pages, the page bridge end to end with the real command layer, the
// single-instance hand-over and the autostart file.

// clang-format off
// GoogleTest first: the X headers define macros (None, Bool) that clash with its names.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
// clang-format on

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app_context/app_context.hpp"
#include "lib/app/app.hpp"
#include "lib/app/setup.hpp"
#include "lib/bridge/dispatcher.hpp"
#include "platform/gtk/gtk_platform.hpp"
#include "platform/gtk/software_rendering.hpp"

extern const app::context::EmbeddedAssetTable kTestPages;

namespace app::platform {
// How a failed check prints a point.
void PrintTo(const PhysPoint& point, std::ostream* out);
void PrintTo(const PhysPoint& point, std::ostream* out)
{
    *out << point.x << "," << point.y;
}
} // namespace app::platform

namespace app::platform::gtk {
namespace {

using json = nlohmann::json;

std::filesystem::path g_temp;

std::filesystem::path screenshot_dir()
{
    const char* dir = std::getenv("TOLVANE_SCREENSHOT_DIR");
    return dir != nullptr ? std::filesystem::path(dir) : g_temp / "screenshots";
}

// How long a wait for a window, a page or a reply may take: a web process starts in a second on an
// idle machine and in minutes on a loaded one. A passing wait returns as soon as its condition holds.
constexpr std::chrono::seconds kPatience { 180 };

// Pumps the GTK loop until `done` holds or the time is up; a failure names what it waited for.
::testing::AssertionResult pump_until(GtkPlatform& gtk, const std::string& what, const std::function<bool()>& done,
    std::chrono::milliseconds limit = kPatience)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return ::testing::AssertionFailure()
                << "timed out after " << limit.count() / 1000 << " s waiting for " << what;
        gtk.main_thread.iterate();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return ::testing::AssertionSuccess();
}

void pump_for(GtkPlatform& gtk, std::chrono::milliseconds time)
{
    (void)pump_until(
        gtk, "time to pass", [] { return false; }, time);
}

// The colour of one pixel of the screen (0x000000 where nothing is mapped). Reading one pixel
// rather than the screen keeps the X server free to paint while a test polls it.
unsigned screen_pixel(int x, int y)
{
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 1, 1);
    if (shot == nullptr)
        return 0;
    const guchar* p = gdk_pixbuf_get_pixels(shot);
    const unsigned colour = (static_cast<unsigned>(p[0]) << 16) | (static_cast<unsigned>(p[1]) << 8) | p[2];
    g_object_unref(shot);
    return colour;
}

Display* x_display()
{
    return gdk_x11_display_get_xdisplay(gdk_display_get_default());
}

std::vector<std::string> atom_list(Window window, const char* property)
{
    Display* display = x_display();
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long rest = 0;
    unsigned char* data = nullptr;
    std::vector<std::string> names;
    if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 64, False, XA_ATOM, &type,
            &format, &count, &rest, &data)
            == Success
        && data != nullptr) {
        auto* atoms = reinterpret_cast<Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) {
            char* name = XGetAtomName(display, atoms[i]);
            names.emplace_back(name);
            XFree(name);
        }
        XFree(data);
    }
    return names;
}

bool contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

std::optional<std::vector<long>> cardinal_list(Window window, const char* property)
{
    Display* display = x_display();
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long rest = 0;
    unsigned char* data = nullptr;
    const Atom atom = XInternAtom(display, property, False);
    if (XGetWindowProperty(display, window, atom, 0, 16, False, AnyPropertyType, &type, &format, &count, &rest, &data)
            != Success
        || data == nullptr)
        return std::nullopt;
    std::vector<long> values(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    XFree(data);
    return values;
}

class GtkPlatformTest : public ::testing::Test {
protected:
    GtkPlatformTest()
        : assets(std::make_shared<const context::AssetProvider>(kTestPages))
        , context(*context::build_app_context(assets, false))
    {
        gtk.windows.set_context(context);
    }

    std::shared_ptr<const context::AssetProvider> assets;
    context::AppContext context;
    GtkPlatform gtk;
};

TEST_F(GtkPlatformTest, TheMainWindowStartsHiddenCentredAtItsSizeWithItsMinimum)
{
    ASSERT_TRUE(gtk.windows.create_window(context.main_window));
    gdk_display_sync(gdk_display_get_default());
    const Window id = gtk.windows.x11_id("main");
    ASSERT_NE(id, 0u);

    XWindowAttributes attributes {};
    ASSERT_NE(XGetWindowAttributes(x_display(), id, &attributes), 0);
    EXPECT_EQ(attributes.map_state, IsUnmapped);
    EXPECT_EQ(attributes.width, 1120);
    EXPECT_EQ(attributes.height, 820);
    EXPECT_EQ(attributes.x, (1600 - 1120) / 2);
    EXPECT_EQ(attributes.y, (1000 - 820) / 2);

    XSizeHints hints {};
    long supplied = 0;
    ASSERT_NE(XGetWMNormalHints(x_display(), id, &hints, &supplied), 0);
    EXPECT_TRUE(hints.flags & PMinSize);
    EXPECT_EQ(hints.min_width, 720);
    EXPECT_EQ(hints.min_height, 620);
    EXPECT_EQ(gtk.windows.is_visible("main"), false);
}

TEST_F(GtkPlatformTest, TheShownMainWindowPaintsTheBackgroundColourAndThePage)
{
    gtk.windows.set_invoke_handler([](Invocation call) {
        call.responder.resolve(R"({"configured":false,"unlocked":false,"epoch":0})");
        return true;
    });
    ASSERT_TRUE(gtk.windows.create_window(context.main_window));
    ASSERT_TRUE(gtk.windows.show("main"));
    // Left of the card and below it: the background, before and after the page paints.
    const int corner_x = 240 + 20;
    const int corner_y = 90 + 780;
    // The middle of the stand-in page's card (#fffaf5) shows that the page has painted.
    const int card_x = 240 + 560;
    const int card_y = 90 + 120;
    std::vector<unsigned> corners;
    unsigned card = 0;
    auto next_look = std::chrono::steady_clock::now();
    const auto painted = pump_until(gtk, "the page's card (#fffaf5) at the middle of the main window", [&] {
        if (std::chrono::steady_clock::now() < next_look)
            return false;
        next_look = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        const unsigned corner = screen_pixel(corner_x, corner_y);
        if (corner != 0) // Black: nothing mapped there yet.
            corners.push_back(corner);
        card = screen_pixel(card_x, card_y);
        return card == 0xFFFAF5u;
    });
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), 0, 0, 1600, 1000);
    ASSERT_NE(shot, nullptr);
    std::filesystem::create_directories(screenshot_dir());
    gdk_pixbuf_save(shot, (screenshot_dir() / "main-window.png").c_str(), "png", nullptr, nullptr);
    g_object_unref(shot);
    ASSERT_TRUE(painted) << " (the card's place showed #" << std::hex << card << "; the window is "
                         << (gtk.windows.is_visible("main") ? "shown" : "hidden") << "; screen in main-window.png)";
    ASSERT_FALSE(corners.empty());
    for (const unsigned corner : corners)
        EXPECT_EQ(corner, 0xF7F3EFu) << std::hex << corner;
}

TEST_F(GtkPlatformTest, TheSmallWindowsAreTransparentUndecoratedAboveAndOutOfTheTaskbar)
{
    for (const char* label : { "pet", "hover", "reminder" }) {
        WindowOptions options;
        options.label = label;
        options.page = context::page_of(label);
        options.title = label;
        options.width = 200;
        options.height = 160;
        options.transparent = true;
        options.decorations = false;
        options.shadow = false;
        options.always_on_top = true;
        options.skip_taskbar = true;
        options.focusable = false;
        options.focused = false;
        options.resizable = false;
        options.visible = true;
        ASSERT_TRUE(gtk.windows.create_window(options)) << label;
    }
    // Each maps once its page has drawn; the window manager's hints are set by then.
    const auto mapped = [&](const char* label) {
        XWindowAttributes attributes {};
        const Window id = gtk.windows.x11_id(label);
        return id != 0 && XGetWindowAttributes(x_display(), id, &attributes) != 0 && attributes.map_state == IsViewable;
    };
    ASSERT_TRUE(pump_until(gtk, "the pet, hover and reminder windows to map",
        [&] { return mapped("pet") && mapped("hover") && mapped("reminder"); }));
    for (const char* label : { "pet", "hover", "reminder" }) {
        SCOPED_TRACE(label);
        const Window id = gtk.windows.x11_id(label);
        ASSERT_NE(id, 0u);
        XWindowAttributes attributes {};
        ASSERT_NE(XGetWindowAttributes(x_display(), id, &attributes), 0);
        EXPECT_EQ(attributes.depth, 32); // The RGBA visual.

        const std::vector<std::string> state = atom_list(id, "_NET_WM_STATE");
        EXPECT_TRUE(contains(state, "_NET_WM_STATE_ABOVE"));
        EXPECT_TRUE(contains(state, "_NET_WM_STATE_SKIP_TASKBAR"));
        EXPECT_TRUE(contains(state, "_NET_WM_STATE_SKIP_PAGER"));

        // Motif hints: flags bit 1 (decorations given), decorations 0.
        const auto motif = cardinal_list(id, "_MOTIF_WM_HINTS");
        ASSERT_TRUE(motif && motif->size() >= 3);
        EXPECT_TRUE((*motif)[0] & 2);
        EXPECT_EQ((*motif)[2], 0);

        XWMHints* hints = XGetWMHints(x_display(), id);
        ASSERT_NE(hints, nullptr);
        EXPECT_TRUE(hints->flags & InputHint);
        EXPECT_FALSE(hints->input); // Never takes the keyboard focus.
        XFree(hints);
    }
}

// Whoever hears that a window moved reads it at its new place, though its frame is kept between
// readings (the shell saves the pet's placement from the frame as it hears each step of a drag).
TEST_F(GtkPlatformTest, AListenerToAMoveReadsTheWindowAtItsNewPlace)
{
    WindowOptions options;
    options.label = "pet";
    options.page = context::page_of("pet");
    options.title = "pet";
    options.width = 200;
    options.height = 160;
    options.transparent = true;
    options.decorations = false;
    options.visible = true;
    ASSERT_TRUE(gtk.windows.create_window(options));
    const Window id = gtk.windows.x11_id("pet");
    ASSERT_TRUE(pump_until(gtk, "the window to map", [&] {
        XWindowAttributes attributes {};
        return XGetWindowAttributes(x_display(), id, &attributes) != 0 && attributes.map_state == IsViewable;
    }));
    ASSERT_TRUE(gtk.windows.outer_position("pet")); // The frame is now kept.
    std::vector<std::pair<PhysPoint, PhysPoint>> heard; // What each move said, and what was read then.
    gtk.windows.set_event_handler([&](const std::string& label, const WindowEvent& event) {
        if (const auto* moved = std::get_if<window_event::Moved>(&event); moved && label == "pet")
            heard.emplace_back(moved->position, gtk.windows.outer_position("pet").value_or(PhysPoint {}));
        return WindowEventDecision {};
    });
    XMoveWindow(x_display(), id, 310, 220);
    XFlush(x_display());
    ASSERT_TRUE(pump_until(gtk, "the move to be heard", [&] {
        return !heard.empty() && heard.back().first == PhysPoint { 310, 220 };
    }));
    for (const auto& [said, read] : heard)
        EXPECT_EQ(read, said);
}

// The page of the test set opened with check=1 calls through the bridge and reports what it saw.
class BridgeTest : public GtkPlatformTest {
protected:
    BridgeTest()
    {
        std::filesystem::create_directories(g_temp / "bridge-data");
        lib::AppOptions options;
        options.data_dir = g_temp / "bridge-data";
        options.password_hashing = privacy::Argon2Params { 1, 8, 1 };
        // These tests open their own pages in the windows, so the desktop shell stays out.
        options.desktop_shell = false;
        app.emplace(gtk.platform(), options);
        setup = lib::setup_app(*app);
        gtk.windows.set_invoke_handler([this](Invocation call) { return handle(std::move(call)); });
    }

    bool handle(Invocation call)
    {
        calls.push_back(call.command + " from " + call.window);
        const json args = json::parse(call.args_json);
        if (call.command == "test_report") {
            reports.push_back(args);
            call.responder.resolve("null");
            return true;
        }
        if (call.command == "emit_then_reply") {
            // The event is sent first, from another thread, and must reach the page first.
            std::thread([this, call, value = args["value"].dump()] {
                (void)gtk.windows.emit_all("check_event", value);
                call.responder.resolve(value);
            }).join();
            return true;
        }
        if (call.command == "fail_with") {
            call.responder.reject(args["text"].get<std::string>());
            return true;
        }
        return lib::invoke_handler(*app, std::move(call));
    }

    std::optional<lib::App> app;
    Result<void> setup;
    std::vector<json> reports;
    std::vector<std::string> calls;
};

TEST_F(BridgeTest, APageCallsCommandsAndHearsEventsInOrderWithErrorsAsPlainText)
{
    ASSERT_TRUE(setup) << setup.error();
    WindowOptions options = context.main_window;
    options.page = "index.html?check=1";
    options.page_when_shown = false; // The page runs in the hidden window.
    ASSERT_TRUE(gtk.windows.create_window(options));
    ASSERT_TRUE(pump_until(gtk, "the check page's two reports", [&] { return reports.size() >= 2; }))
        << ::testing::PrintToString(calls);

    const json& report = reports[0];
    EXPECT_EQ(report["inShell"], true);
    EXPECT_EQ(report["label"], "main");
    ASSERT_TRUE(report.contains("privacy")) << report.dump();
    EXPECT_TRUE(report["privacy"].is_object()) << report.dump();
    EXPECT_TRUE(report["privacy"].contains("epoch")) << report.dump();
    EXPECT_EQ(report["order"], json::array({ "event:7", "reply:7" }));
    EXPECT_EQ(report["error"], (json { { "type", "string" }, { "text", "金额保护暂不可用。" } }));
    EXPECT_EQ(report["unknown"], "Command no_such_command not found");
    // The page tried to leave for another origin and was kept.
    EXPECT_EQ(reports[1]["still"], "app://localhost/index.html?check=1");
}

TEST_F(BridgeTest, AWindowWhosePageLoadsWhenShownGetsTheLatestOfWhatWasSentBefore)
{
    ASSERT_TRUE(setup) << setup.error();
    WindowOptions options = context.main_window;
    ASSERT_TRUE(options.page_when_shown);
    options.page = "index.html?check=held";
    ASSERT_TRUE(gtk.windows.create_window(options));
    ASSERT_TRUE(gtk.windows.emit_all("held_event", R"("settings")"));
    ASSERT_TRUE(gtk.windows.emit_all("held_event", R"("dashboard")"));
    pump_for(gtk, std::chrono::milliseconds(300));
    EXPECT_FALSE(gtk.windows.page_loaded("main")) << "the page loaded before its window was shown";

    ASSERT_TRUE(gtk.windows.show("main"));
    ASSERT_TRUE(pump_until(gtk, "the page's report of the held event", [&] { return !reports.empty(); }))
        << ::testing::PrintToString(calls);
    EXPECT_EQ(reports[0]["held"], json::array({ "dashboard" }));
    EXPECT_TRUE(gtk.windows.page_loaded("main"));
}

TEST_F(BridgeTest, EveryEventReachesThePageWholeAndInOrderAStrayByteCostingOneCharacter)
{
    ASSERT_TRUE(setup) << setup.error();
    WindowOptions options = context.main_window;
    options.page = "index.html?check=texts";
    options.page_when_shown = false;
    ASSERT_TRUE(gtk.windows.create_window(options));
    ASSERT_TRUE(pump_until(gtk, "the page to listen", [&] { return !reports.empty(); }))
        << ::testing::PrintToString(calls);

    // Texts a script would have to quote with care, and one with a byte that is not UTF-8.
    const std::vector<std::string> payloads { R"("plain")", R"("a \"quoted\" \\ text")", "\"\u2028</script>\"",
        R"({"__proto__":{"x":1},"y":[1,2]})",
        "\"a\xff"
        "b\"" };
    for (const std::string& payload : payloads)
        ASSERT_TRUE(gtk.windows.emit_all("text_event", payload));
    ASSERT_TRUE(gtk.windows.emit_all("text_event", R"("end")"));
    ASSERT_TRUE(pump_until(gtk, "the page's report of the texts", [&] { return reports.size() >= 2; }))
        << ::testing::PrintToString(calls);

    const json expected = json::array({ "plain", "a \"quoted\" \\ text", "\u2028</script>",
        json { { "__proto__", { { "x", 1 } } }, { "y", { 1, 2 } } },
        "a\xef\xbf\xbd"
        "b" });
    EXPECT_EQ(reports[1]["texts"], expected) << reports[1].dump();
}

TEST_F(BridgeTest, APageOfAnotherOriginReachesNoCommand)
{
    // The pet's stand-in page calls nothing, so every refused message is the foreign page's.
    bool loaded = false;
    gtk.windows.set_page_loaded_handler([&loaded](const std::string&) { loaded = true; });
    WindowOptions options;
    options.label = "pet";
    options.page = context::page_of("pet");
    options.width = 200;
    options.height = 200;
    ASSERT_TRUE(gtk.windows.create_window(options));
    ASSERT_TRUE(pump_until(gtk, "the pet page to load", [&] { return loaded; }));
    // The page does not get the bridge; it tries the raw channel, with a guessed token.
    gtk.windows.load_foreign_page_for_test("pet",
        "<script>try { window.webkit.messageHandlers.tolvane.postMessage(JSON.stringify({ token: 'x', id: 1, "
        "kind: 'invoke', cmd: 'lock_privacy', args: {}, marker: typeof window.__TOLVANE__ })); } catch (e) {}</script>",
        "https://example.invalid/");
    ASSERT_TRUE(pump_until(
        gtk, "the foreign page's message to be refused", [&] { return gtk.windows.refused_messages() > 0; }));
    pump_for(gtk, std::chrono::milliseconds(200));
    EXPECT_TRUE(calls.empty()) << ::testing::PrintToString(calls);
}

TEST_F(GtkPlatformTest, AFileDialogAnswersTheWaitingThreadWithTheChosenPath)
{
    ASSERT_TRUE(gtk.windows.create_window(context.main_window));
    std::filesystem::create_directories(g_temp / "backups");
    const std::filesystem::path target = g_temp / "backups" / "tolvane-desktop-assistant-backup.json";
    std::optional<DialogAnswer> answer;
    std::atomic<bool> done { false };
    std::thread pool_job([&] {
        DialogOptions options;
        options.title = "导出备份（包含薪资和金额，请妥善保存）";
        options.default_name = "tolvane-desktop-assistant-backup.json";
        options.filters = { { "JSON 备份", { "json" } } };
        options.parent_window = "main";
        answer = gtk.dialogs.save_file(options);
        done = true;
    });
    // The dialog is a toplevel of its own, made on the main thread while the job waits.
    GtkWindow* dialog = nullptr;
    ASSERT_TRUE(pump_until(gtk, "the save dialog to show", [&] {
        GList* windows = gtk_window_list_toplevels();
        for (GList* item = windows; item != nullptr; item = item->next)
            if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
                dialog = GTK_WINDOW(item->data);
        g_list_free(windows);
        return dialog != nullptr;
    }));
    EXPECT_STREQ(gtk_window_get_title(dialog), "导出备份（包含薪资和金额，请妥善保存）");
    gchar* proposed = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(dialog));
    EXPECT_STREQ(proposed, "tolvane-desktop-assistant-backup.json");
    g_free(proposed);
    // The user picks a folder and accepts the proposed name.
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), target.parent_path().c_str());
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    ASSERT_TRUE(pump_until(gtk, "the waiting thread to get the dialog's answer", [&] { return done.load(); }));
    pool_job.join();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->kind, DialogAnswer::Kind::Path);
    EXPECT_EQ(answer->path, target);
}

TEST(EmbeddedPages, AreServedDecompressedWithTheirTypesAndScriptHashesInThePolicy)
{
    const context::AssetProvider assets(kTestPages);
    const auto page = assets.find("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->content_type, "text/html; charset=utf-8");
    EXPECT_NE(page->bytes.find("<div id=\"root\"></div>"), std::string::npos);
    const auto script = assets.find("/assets/bridge-check.js");
    ASSERT_TRUE(script);
    EXPECT_EQ(script->content_type, "text/javascript; charset=utf-8");
    EXPECT_FALSE(assets.find("/missing.js"));

    const auto shipped = context::build_app_context(std::make_shared<const context::AssetProvider>(kTestPages), false);
    ASSERT_TRUE(shipped);
    const std::string policy = shipped->content_security_policy();
    EXPECT_EQ(policy.rfind("default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; connect-src "
                           "'self'; script-src 'self' 'sha256-",
                  0),
        0u)
        << policy;
    EXPECT_EQ(policy.find("1420"), std::string::npos);
    const auto development
        = context::build_app_context(std::make_shared<const context::AssetProvider>(kTestPages), true);
    EXPECT_NE(
        development->content_security_policy().find("connect-src 'self' http://localhost:1420 ws://localhost:1420"),
        std::string::npos);

    EXPECT_TRUE(shipped->grants("hover", "app://localhost", context::Permission::EventListen));
    EXPECT_FALSE(shipped->grants("other", "app://localhost", context::Permission::EventListen));
    EXPECT_FALSE(shipped->grants("main", "https://example.invalid", context::Permission::EventListen));
}

TEST(GtkMainLoop, TimersRunInTheLoopAfterTheirDelayAndACancelledOneNever)
{
    GtkMainThread main_thread;
    std::vector<std::string> ran;
    const auto posted = std::chrono::steady_clock::now();
    auto cancelled = main_thread.post_after(std::chrono::milliseconds(20), [&] { ran.push_back("cancelled"); });
    ASSERT_TRUE(cancelled);
    // The thread's timer, "sooner" and "later" come due half a second apart: a margin that holds
    // their order on a busy machine that stops this thread between the posts or starts the other late.
    ASSERT_TRUE(main_thread.post_after(std::chrono::milliseconds(1000), [&] { ran.push_back("later"); }));
    ASSERT_TRUE(main_thread.post_after(std::chrono::milliseconds(500), [&] { ran.push_back("sooner"); }));
    main_thread.cancel(*cancelled);
    std::thread other([&] {
        ASSERT_TRUE(main_thread.post_after(std::chrono::milliseconds(0), [&] { ran.push_back("from a thread"); }));
    });
    other.join();
    const auto end = posted + kPatience;
    while (ran.size() < 3 && std::chrono::steady_clock::now() < end)
        g_main_context_iteration(nullptr, TRUE);
    EXPECT_EQ(ran, (std::vector<std::string> { "from a thread", "sooner", "later" }));
    EXPECT_GE(std::chrono::steady_clock::now() - posted, std::chrono::milliseconds(1000));

    // A timer still waiting when the loop goes is removed with it, never run.
    {
        GtkMainThread short_lived;
        ASSERT_TRUE(short_lived.post_after(std::chrono::milliseconds(1), [&] { ran.push_back("gone"); }));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    main_thread.iterate();
    EXPECT_EQ(ran.size(), 3U);
}

TEST(SingleInstance, ASecondCopyHandsItsArgumentsToTheFirstWithinTheBound)
{
    // Two copies in one process share one bus connection, so the bus path is checked with the
    // program itself (platform.desktop_program_session_bus); here the socket that stands in for it.
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr)
        GTEST_SKIP() << "a session bus runs";
    GtkMainThread main_thread;
    GtkSingleInstance first(main_thread);
    const std::string id = "com.zoveredivuzud.test" + std::to_string(::getpid());
    std::vector<std::string> received;
    std::string received_cwd;
    int launches = 0;
    auto role = first.acquire(id, {}, [&](std::vector<std::string> args, std::string cwd) {
        received = std::move(args);
        received_cwd = std::move(cwd);
        ++launches;
    });
    ASSERT_TRUE(role);
    EXPECT_EQ(*role, InstanceRole::Primary);
    EXPECT_TRUE(first.uses_socket());

    std::optional<Result<InstanceRole>> second_role;
    std::thread second([&] {
        GtkSingleInstance other(main_thread);
        second_role = other.acquire(id, { "--autostart", "两个", std::string(100 * 1024, 'x') }, {});
    });
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (launches == 0 && std::chrono::steady_clock::now() < end) {
        main_thread.iterate();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    second.join();
    ASSERT_TRUE(second_role && *second_role);
    EXPECT_EQ(**second_role, InstanceRole::Secondary);
    // The oversized last argument is cut by the bound and dropped whole.
    EXPECT_EQ(received, (std::vector<std::string> { "--autostart", "两个" }));
    EXPECT_EQ(received_cwd, std::filesystem::current_path().string());
}

TEST(SingleInstance, ACopyOnAnotherDisplayRunsOnItsOwn)
{
    // Another display is another session of the user, or a test's virtual display: a launch there
    // must open its own windows rather than hand over to a copy whose windows it cannot show.
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr)
        GTEST_SKIP() << "a session bus runs";
    GtkMainThread main_thread;
    const std::string id = "com.zoveredivuzud.test" + std::to_string(::getpid()) + "-displays";
    GtkSingleInstance first(main_thread, ":71");
    auto first_role = first.acquire(id, {}, {});
    ASSERT_TRUE(first_role);
    EXPECT_EQ(*first_role, InstanceRole::Primary);
    GtkSingleInstance elsewhere(main_thread, ":72");
    auto role = elsewhere.acquire(id, { "--autostart" }, {});
    ASSERT_TRUE(role);
    EXPECT_EQ(*role, InstanceRole::Primary);
    EXPECT_TRUE(elsewhere.uses_socket());
}

TEST(Autostart, TheDesktopFileCarriesTheCommandAndAWithdrawnApprovalReadsAsSuch)
{
    XdgAutostart store("tolvane-test.desktop");
    std::filesystem::remove(store.file());
    ASSERT_TRUE(store.read(AutostartPlace::Command));
    EXPECT_FALSE(*store.read(AutostartPlace::Command));

    const std::string command = "\"/opt/禾朔/tolvane-desktop-assistant\" --autostart";
    std::vector<std::uint8_t> utf16;
    glong units = 0;
    gunichar2* text = g_utf8_to_utf16(command.c_str(), -1, nullptr, &units, nullptr);
    for (glong i = 0; i <= units; ++i) {
        utf16.push_back(static_cast<std::uint8_t>(text[i] & 0xFF));
        utf16.push_back(static_cast<std::uint8_t>(text[i] >> 8));
    }
    g_free(text);
    ASSERT_TRUE(store.write_command(utf16));
    auto stored = store.read(AutostartPlace::Command);
    ASSERT_TRUE(stored && *stored);
    EXPECT_EQ((*stored)->bytes, utf16);
    EXPECT_FALSE(*store.read(AutostartPlace::Approval));

    {
        std::ofstream out(store.file(), std::ios::app);
        out << "Hidden=true\n";
    }
    // The appended key repeats Hidden; GKeyFile takes the last one, as the autostart readers do.
    auto approval = store.read(AutostartPlace::Approval);
    ASSERT_TRUE(approval && *approval);
    EXPECT_EQ((*approval)->bytes, (std::vector<std::uint8_t> { 3, 0, 0, 0 }));
    ASSERT_TRUE(store.remove(AutostartPlace::Approval));
    EXPECT_FALSE(*store.read(AutostartPlace::Approval));
    ASSERT_TRUE(store.remove(AutostartPlace::Command));
    EXPECT_FALSE(std::filesystem::exists(store.file()));
    EXPECT_TRUE(store.remove(AutostartPlace::Command)); // Already absent.
}

bool scrolls_in_layers(WebKitSettings* settings)
{
    WebKitFeatureList* features = webkit_settings_get_all_features();
    std::optional<bool> enabled;
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        if (std::string(webkit_feature_get_identifier(feature)) == "AsyncOverflowScrolling")
            enabled = webkit_settings_get_feature_enabled(settings, feature) != FALSE;
    }
    webkit_feature_list_unref(features);
    EXPECT_TRUE(enabled.has_value()) << "this WebKit no longer names the feature";
    return enabled.value_or(false);
}

TEST(SoftwarePainting, WithoutAGpuAScrolledAreaIsPaintedWithThePage)
{
    if (!draws_in_software("/dev/dri", std::getenv("LIBGL_ALWAYS_SOFTWARE")))
        GTEST_SKIP() << "this machine has a GPU render node";
    WebKitSettings* settings = webkit_settings_new();
    EXPECT_TRUE(scrolls_in_layers(settings)) << "WebKit's own default";
    paint_scrolling_with_the_page_without_gpu(settings);
    EXPECT_FALSE(scrolls_in_layers(settings));
    g_object_unref(settings);
}

} // namespace
} // namespace app::platform::gtk

int main(int argc, char** argv)
{
    // A private home for everything the backend writes, before GLib caches the XDG folders.
    std::string pattern = (std::filesystem::temp_directory_path() / "gtk-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return 1;
    app::platform::gtk::g_temp = pattern;
    g_setenv("XDG_CONFIG_HOME", (app::platform::gtk::g_temp / "config").c_str(), TRUE);
    g_setenv("XDG_DATA_HOME", (app::platform::gtk::g_temp / "data").c_str(), TRUE);
    ::testing::InitGoogleTest(&argc, argv);
    if (!app::platform::gtk::init_toolkit(argc, argv)) {
        std::fprintf(stderr, "no X display: run under xvfb-run\n");
        return 1;
    }
    const int status = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(app::platform::gtk::g_temp, ignored);
    return status;
}
