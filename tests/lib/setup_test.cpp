#include <fstream>
#include <pthread.h>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "lib/app.hpp"
#include "lib/run.hpp"
#include "lib/setup.hpp"
#include "lib_test_support.hpp"
#include "platform/fake/fake_platform.hpp"
#include "privacy/privacy_service.hpp"
#include "store/app_store.hpp"
#include "work_reminders/work_reminders.hpp"

namespace app::lib {
namespace {

// Returns the permission bits of path, including setuid, setgid and sticky; the mask drops the
// file-type bits, so a private folder reads as 0700. A failed stat is recorded as a test failure
// naming the path.
unsigned mode_of(const std::filesystem::path& path)
{
    struct stat info { };
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777U;
}

class StartUpTest : public ::testing::Test {
protected:
    // App is already built when this body runs; the root is read later during setup, which the
    // unknown-root test also relies on when it changes the root after construction.
    StartUpTest() { fake.paths.set_app_data_root(dir.path() / "home" / ".local" / "share"); }

    [[nodiscard]] std::filesystem::path data_dir() const
    {
        // The folder setup is expected to create below the data root, two levels deep.
        return dir.path() / "home" / ".local" / "share" / "cn.tolvane" / "assistant";
    }

    // Runs the program; the event loop only records that it was reached.
    int run_program()
    {
        // The lambda stands in for the event loop; on a successful start its return value becomes
        // run's status.
        return run(app, {}, err, [this] {
            loop_ran = true;
            return 0;
        });
    }

    // Declared first, so it is destroyed last, after the App that opened databases inside it.
    testing::TempDir dir;
    platform::fake::FakePlatform fake;
    App app { fake.platform(), testing::fast_app_options() };
    // Collects the failure text run writes; it stays empty on success.
    std::ostringstream err;
    bool loop_ran = false;
};

TEST_F(StartUpTest, AFirstStartCreatesThePrivateFolderAndBothDatabasesAndRegistersTheServices)
{
    EXPECT_EQ(run_program(), 0);
    EXPECT_TRUE(loop_ran);
    EXPECT_EQ(err.str(), "");
    // All three levels, from share down to the app folder, must be owner-only (0700).
    for (const auto& folder : { data_dir().parent_path().parent_path(), data_dir().parent_path(), data_dir() })
        EXPECT_EQ(mode_of(folder), 0700U) << folder;
    EXPECT_TRUE(std::filesystem::is_regular_file(data_dir() / "tolv-assistant.sqlite3"));
    EXPECT_TRUE(std::filesystem::is_regular_file(data_dir() / "security.sqlite3"));
    EXPECT_TRUE(std::filesystem::is_regular_file(data_dir() / "work-reminders.sqlite3"));
    EXPECT_NE(app.services().get<store::AppStore>(), nullptr);
    EXPECT_NE(app.services().get<privacy::PrivacyService>(), nullptr);
    EXPECT_NE(app.services().get<work_reminders::WorkReminders>(), nullptr);

    // A second start over the same folder opens what is there.
    platform::fake::FakePlatform again;
    again.paths.set_app_data_root(dir.path() / "home" / ".local" / "share");
    App second(again.platform(), testing::fast_app_options());
    // setup_app is called directly, without run, to show that files left by the first start reopen
    // cleanly.
    Result<void> reopened = setup_app(second);
    EXPECT_TRUE(reopened) << reopened.error();
}

TEST_F(StartUpTest, ADamagedPrivacyDatabaseStopsSetupWithItsOwnTextBeforeAnythingLater)
{
    std::filesystem::create_directories(data_dir());
    // Plain text where the privacy database should be, so the second setup step fails while
    // opening it.
    std::ofstream(data_dir() / "security.sqlite3") << "this is not a database, just text long enough to be read";

    EXPECT_NE(run_program(), 0);
    EXPECT_FALSE(loop_ran);
    // The step's own text, as opening the file directly reports it.
    auto direct = privacy::open_privacy_service((data_dir() / "security.sqlite3").string());
    ASSERT_FALSE(direct);
    // run adds the fixed prefix and a newline around the step's own text.
    EXPECT_EQ(err.str(), "Failed to setup app: error encountered during setup hook: " + direct.error() + "\n");
    // Earlier steps stay done; nothing of the later ones happened.
    EXPECT_NE(app.services().get<store::AppStore>(), nullptr);
    EXPECT_EQ(app.services().get<privacy::PrivacyService>(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(data_dir() / "work-reminders.sqlite3"));
}

TEST_F(StartUpTest, AWorkReminderDatabaseThatCannotBeOpenedStopsSetupBeforeTheShell)
{
    // A folder where the database file should be: opening it fails whatever the user's rights.
    std::filesystem::create_directories(data_dir() / "work-reminders.sqlite3");

    EXPECT_NE(run_program(), 0);
    EXPECT_FALSE(loop_ran);
    // This step reports its own fixed text rather than the operating system's error.
    EXPECT_EQ(err.str(), "Failed to setup app: error encountered during setup hook: 无法打开作息提醒设置。\n");
    EXPECT_NE(app.services().get<store::AppStore>(), nullptr);
    EXPECT_NE(app.services().get<privacy::PrivacyService>(), nullptr);
    EXPECT_EQ(app.services().get<work_reminders::WorkReminders>(), nullptr);
}

TEST_F(StartUpTest, AnUnknownDataFolderOrAnUncreatableOneFailsSetupWithTheStepsText)
{
    fake.paths.set_app_data_root(std::nullopt);
    EXPECT_NE(run_program(), 0);
    // An unset data root fails setup with the text unknown path.
    EXPECT_EQ(err.str(), "Failed to setup app: error encountered during setup hook: unknown path\n");

    // A plain file where a folder should be.
    std::ofstream(dir.path() / "file") << "x";
    platform::fake::FakePlatform blocked;
    // A regular file stands as the data root, so creating folders below it fails with EEXIST
    // (errno 17).
    blocked.paths.set_app_data_root(dir.path() / "file");
    App blocked_app(blocked.platform(), testing::fast_app_options());
    Result<void> setup = setup_app(blocked_app);
    ASSERT_FALSE(setup);
    // setup_app returns the bare step error; the Failed to setup app prefix is added only by run.
    EXPECT_EQ(setup.error(), "File exists (os error 17)");
}

TEST_F(StartUpTest, ASecondCopyHandsOverAndEndsWithoutOpeningAnything)
{
    fake.instance.set_role(platform::InstanceRole::Secondary);
    // run returns 0 even though the loop would return 7, so a secondary copy never reaches the
    // loop; it hands over its arguments and creates no data folder.
    EXPECT_EQ(run(app, { "--autostart" }, err, [] { return 7; }), 0);
    EXPECT_EQ(fake.instance.acquired_args(), std::vector<std::string> { "--autostart" });
    EXPECT_FALSE(std::filesystem::exists(data_dir()));
    EXPECT_EQ(err.str(), "");
}

TEST_F(StartUpTest, TheContextIsBuiltOnItsOwnLargeThreadThenStartedBeforeSetup)
{
    std::size_t stack = 0;
    bool built_elsewhere = false;
    std::vector<std::string> order;
    AppContextStep step;
    step.build = [&]() -> Result<void> {
        pthread_attr_t attributes;
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &stack);
        pthread_attr_destroy(&attributes);
        // The build hook must run on a thread other than the main one.
        built_elsewhere = !fake.main_thread.is_main_thread();
        order.emplace_back("build");
        return {};
    };
    step.start = [&]() -> Result<void> {
        // Records start after setup only if the data folder already exists, so an expected plain
        // start proves that start runs before setup.
        order.emplace_back(std::filesystem::exists(data_dir()) ? "start after setup" : "start");
        return {};
    };
    EXPECT_EQ(run(
                  app, {}, err,
                  [&] {
                      order.emplace_back("loop");
                      return 0;
                  },
                  step),
        0);
    EXPECT_TRUE(built_elsewhere);
    // At least 8 MiB, that is 8 × 1024 × 1024 = 8388608 bytes of stack, for the build thread.
    EXPECT_GE(stack, 8u * 1024u * 1024u);
    EXPECT_EQ(order, (std::vector<std::string> { "build", "start", "loop" }));
}

TEST_F(StartUpTest, AContextThatFailsToBuildEndsWithStatus101BeforeSetup)
{
    AppContextStep step;
    step.build = []() -> Result<void> { return fail("no pages"); };
    EXPECT_EQ(run(
                  app, {}, err, [] { return 0; }, step),
        kContextFailedStatus);
    EXPECT_EQ(err.str(), "failed to build the application context: no pages\n");
    EXPECT_FALSE(std::filesystem::exists(data_dir()));
}

TEST_F(StartUpTest, AContextTheWindowsCannotTakeEndsWithTheStartFailureText)
{
    AppContextStep step;
    step.start = []() -> Result<void> { return fail("no display"); };
    EXPECT_EQ(run(
                  app, {}, err, [] { return 0; }, step),
        EXIT_FAILURE);
    // A failing start hook gives EXIT_FAILURE; the text is a fixed prefix, then a colon and the
    // hook's own error.
    EXPECT_EQ(err.str(), "无法启动禾朔桌宠: no display\n");
}

} // namespace
} // namespace app::lib
