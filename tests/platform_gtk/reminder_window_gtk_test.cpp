// The reminder window on a real X server: the application as the desktop program builds it (the GTK
// backend, start-up with the desktop shell and its worker threads, real databases in a private
// folder), the stand-in pages in its windows, and the commands called as the pages call them. A due
// reminder of the user brings the window up beside the pet; dismissing it takes it down.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app_context/app_context.hpp"
#include "lib/app/app.hpp"
#include "lib/app/setup.hpp"
#include "lib/bridge/dispatcher.hpp"
#include "platform/gtk/gtk_platform.hpp"

// Runs one GoogleTest fixture against the GTK backend. main() makes a private temporary folder,
// points the XDG config and data variables into it, starts the toolkit, runs the tests and deletes
// the folder. The fixture builds the app context from the embedded page table and gives it to the
// window manager; each test emplaces the App afterwards. Commands go through call(), which invokes
// the handler directly and pumps the GTK main loop until the responder has filled a mutex-guarded
// slot. Window state is read back through the platform's visibility, position and size queries.
extern const app::context::EmbeddedAssetTable kTestPages;

namespace app::platform::gtk {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

// Private temporary folder made by main() before any test runs; the test's data directory lives
// under it.
std::filesystem::path g_temp;

// Returns true as soon as done() holds and false once the limit has passed. Between checks it runs
// one main-loop iteration and sleeps 5 ms, so done() runs on this thread and may itself pump the
// loop through call().
bool pump_until(GtkPlatform& gtk, const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        gtk.main_thread.iterate();
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Arguments for adopt_pet, sent verbatim as one JSON string; the settings list every weekday from
// 1 to 7.
const std::string kAdopt
    = R"({"settings":{"petName":"小禾","salaryMinor":"1200000","salaryBasis":"gross","workStart":"09:00",)"
      R"("breakStart":"12:00","breakEnd":"13:30","workEnd":"18:00","weekdays":[1,2,3,4,5,6,7],)"
      R"("timezone":"Asia/Shanghai","confirmedMonths":[],"overrides":[],"privacyMode":false,)"
      R"("alwaysOnTop":true,"reduceMotion":false},"requestId":"adopt-1"})";

class ReminderWindowGtkTest : public ::testing::Test {
protected:
    // The context is set on the window manager here, before any test creates a window.
    ReminderWindowGtkTest()
        : assets(std::make_shared<const context::AssetProvider>(kTestPages))
        , context(*context::build_app_context(assets, false))
    {
        gtk.windows.set_context(context);
    }

    // Quits through the command path only if a test emplaced the App, so a test that stopped
    // before that has nothing to shut down.
    ~ReminderWindowGtkTest() override
    {
        if (app)
            (void)call("quit_app");
    }

    // Calls a command as a page of the main window does and waits for its reply ("ok …" or "err …").
    std::string call(const std::string& command, const std::string& args = "{}")
    {
        // The slot is shared with the responder, so it stays alive even if the responder runs
        // after call() has returned "<no reply>".
        auto reply = std::make_shared<std::pair<std::mutex, std::optional<std::string>>>();
        Responder responder([reply](Reply answer) {
            std::lock_guard lock(reply->first);
            if (const auto* ok = std::get_if<ReplyOk>(&answer))
                reply->second = "ok " + ok->json;
            else
                reply->second = "err " + std::get<ReplyError>(answer).text;
        });
        (void)lib::invoke_handler(*app, Invocation { command, args, "main", responder });
        // Waits up to 30 seconds. The lock is taken for each check because the responder writes
        // the slot under the same mutex.
        const bool answered = pump_until(
            gtk,
            [&] {
                std::lock_guard lock(reply->first);
                return reply->second.has_value();
            },
            30s);
        // A timeout gives a string without the "ok " prefix, so the callers' prefix checks fail.
        if (!answered)
            return "<no reply>";
        std::lock_guard lock(reply->first);
        return *reply->second;
    }

    bool visible(std::string_view label)
    {
        // Treats a failed query the same as a hidden window.
        Result<bool> shown = gtk.windows.is_visible(label);
        return shown && *shown;
    }

    std::shared_ptr<const context::AssetProvider> assets;
    context::AppContext context;
    GtkPlatform gtk;
    // Empty until a test emplaces it; the destructor checks this.
    std::optional<lib::App> app;
};

TEST_F(ReminderWindowGtkTest, ADueReminderComesUpBesideThePetAndGoesWhenDismissed)
{
    lib::AppOptions options;
    options.data_dir = g_temp / "data-reminders";
    options.password_hashing = privacy::Argon2Params { 1, 8, 1 };
    app.emplace(gtk.platform(), options);
    // The invoke handler is set before the main window is created and setup runs, so commands from
    // the pages reach this App.
    gtk.windows.set_invoke_handler(
        [this](Invocation invocation) { return lib::invoke_handler(*app, std::move(invocation)); });
    ASSERT_TRUE(gtk.windows.create_window(context.main_window));
    Result<void> setup = lib::setup_app(*app);
    ASSERT_TRUE(setup) << setup.error();

    // The privacy password is set and then unlocked before adoption. Each step is checked only by
    // its "ok " prefix.
    ASSERT_EQ(call("setup_privacy", R"({"password":"abcd1234","confirmation":"abcd1234"})").substr(0, 3), "ok ");
    ASSERT_EQ(call("unlock_privacy", R"({"password":"abcd1234"})").substr(0, 3), "ok ");
    const std::string adopted = call("adopt_pet", kAdopt);
    ASSERT_EQ(adopted.substr(0, 3), "ok ") << adopted;
    // Care-task cards may come at any time of day; only the user's own reminder is waited for.
    const std::string created = call("create_manual_reminder",
        R"({"input":{"title":"交周报","mode":"relative","minutes":1,"timeZone":"Asia/Shanghai"},"requestId":"r1"})");
    ASSERT_EQ(created.substr(0, 3), "ok ") << created;
    ASSERT_TRUE(pump_until(
        gtk, [&] { return visible("pet"); }, 10s));

    json card;
    auto next_look = std::chrono::steady_clock::now();
    ASSERT_TRUE(pump_until(
        gtk,
        [&] {
            // The page looks again at every change; here, twice a second.
            if (std::chrono::steady_clock::now() < next_look)
                return false;
            // The next look is scheduled before calling, because call() pumps the loop and can
            // take a while itself.
            next_look = std::chrono::steady_clock::now() + 500ms;
            const std::string reply = call("get_reminder_delivery");
            if (!reply.starts_with("ok "))
                return false;
            // The text after "ok " is JSON, and its data field holds the card with generation,
            // task and manual.
            card = json::parse(reply.substr(3))["data"];
            // A care-task card is dismissed at once by its generation, and the looking goes on
            // until manual is non-null or 120 seconds pass.
            if (!card["task"].is_null())
                (void)call("dismiss_reminder_delivery", json { { "generation", card["generation"] } }.dump());
            return !card["manual"].is_null();
        },
        120s))
        << card.dump();
    EXPECT_TRUE(pump_until(
        gtk, [&] { return visible("reminder"); }, 5s));

    // Beside the pet with a gap of 10 pixels at scale 1, bottom edges aligned.
    Result<PhysPoint> pet = gtk.windows.outer_position("pet");
    Result<PhysSize> pet_size = gtk.windows.outer_size("pet");
    Result<PhysPoint> window = gtk.windows.outer_position("reminder");
    Result<PhysSize> window_size = gtk.windows.outer_size("reminder");
    ASSERT_TRUE(pet && pet_size && window && window_size);
    EXPECT_EQ(*window_size, (PhysSize { 360, 290 }));
    // The window is 360 wide with a 10-pixel gap. If the pet is at x 1000, the left case needs
    // window x 630. The right case needs window x to equal the pet's x plus its width plus 10.
    const bool left = window->x + 360 + 10 == pet->x;
    const bool right = window->x == pet->x + static_cast<std::int32_t>(pet_size->width) + 10;
    EXPECT_TRUE(left || right) << window->x << " beside " << pet->x;
    // Bottom edges: with the pet at y 700 and 200 tall, the window must sit at y 610, since 610 +
    // 290 = 900.
    EXPECT_EQ(window->y + 290, pet->y + static_cast<std::int32_t>(pet_size->height));

    // The manual delivery is acknowledged by generation and id, and the reply must be "ok true"
    // before the card is dismissed.
    EXPECT_EQ(call("ack_manual_reminder_delivery",
                  json { { "generation", card["generation"] }, { "deliveryId", card["manual"]["id"] } }.dump()),
        "ok true");
    EXPECT_EQ(call("dismiss_reminder_delivery", json { { "generation", card["generation"] } }.dump()), "ok null");
    EXPECT_TRUE(pump_until(
        gtk, [&] { return !visible("reminder"); }, 5s));
}

} // namespace
} // namespace app::platform::gtk

int main(int argc, char** argv)
{
    // mkdtemp fills in the trailing XXXXXX in place, so pattern holds the created path afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "gtk-reminder-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return 1;
    app::platform::gtk::g_temp = pattern;
    ::setenv("XDG_CONFIG_HOME", (app::platform::gtk::g_temp / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (app::platform::gtk::g_temp / "data").c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has already removed its own flags, so the toolkit gets only what remains.
    // Without a display the run ends with status 1.
    if (!app::platform::gtk::init_toolkit(argc, argv)) {
        std::fprintf(stderr, "no X display: run under xvfb-run\n");
        return 1;
    }
    const int status = RUN_ALL_TESTS();
    // Errors during cleanup are ignored, so the tests' status is returned unchanged.
    std::error_code ignored;
    std::filesystem::remove_all(app::platform::gtk::g_temp, ignored);
    return status;
}
