/*
 * Tests the program's start. run takes an App, its arguments, an error stream and an event loop,
 * and optionally a context step. It builds and starts the context, then sets up the data folder
 * and its databases, then runs the loop. StartUpTest points a fake platform's app data root into a
 * temporary folder and captures setup errors in a string stream; its loop only records that it was
 * reached. The tests cover folder and file permissions, the folder lock against a second program,
 * databases opened at the same moment, how each failing step is reported and what it leaves
 * behind, the hand-over by a secondary copy, and where and when the context is built.
 */
#include <atomic>
#include <fstream>
#include <iterator>
#include <mutex>
#include <pthread.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "lib/app/app.hpp"
#include "lib/app/composed_store_steps.hpp"
#include "lib/app/data_dir.hpp"
#include "lib/app/run.hpp"
#include "lib/app/setup.hpp"
#include "lib/lib_test_support.hpp"
#include "platform/fake/fake_platform.hpp"
#include "privacy/lock_state.hpp"
#include "privacy/privacy_service.hpp"
#include "store/app_store.hpp"
#include "support/instants.hpp"
#include "work_reminders/work_reminders.hpp"

namespace app::lib {
namespace {

unsigned mode_of(const std::filesystem::path& path)
{
    struct stat info { };
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // Masks off the file type bits, leaving the permission bits to compare with values such as
    // 0700. stat follows symbolic links.
    return info.st_mode & 07777U;
}

class StartUpTest : public ::testing::Test {
protected:
    // Every folder and file the start creates stays inside the temporary folder.
    StartUpTest() { fake.paths.set_app_data_root(dir.path() / "home" / ".local" / "share"); }

    [[nodiscard]] std::filesystem::path data_dir() const
    {
        // The data root plus two further folders the program creates for itself.
        return dir.path() / "home" / ".local" / "share" / "cn.tolvane" / "assistant";
    }

    // Runs the program; the event loop only records that it was reached.
    int run_program()
    {
        // The lambda stands in for the event loop.
        return run(app, {}, err, [this] {
            loop_ran = true;
            return 0;
        });
    }

    testing::TempDir dir;
    platform::fake::FakePlatform fake;
    App app { fake.platform(), testing::fast_app_options() };
    std::ostringstream err;
    bool loop_ran = false;
};

TEST_F(StartUpTest, AFirstStartCreatesThePrivateFolderAndBothDatabasesAndRegistersTheServices)
{
    EXPECT_EQ(run_program(), 0);
    EXPECT_TRUE(loop_ran);
    EXPECT_EQ(err.str(), "");
    // The two created parents and the data folder itself are all 0700.
    for (const auto& folder : { data_dir().parent_path().parent_path(), data_dir().parent_path(), data_dir() })
        EXPECT_EQ(mode_of(folder), 0700U) << folder;
    EXPECT_TRUE(std::filesystem::is_regular_file(data_dir() / "tolv-assistant.sqlite3"));
    EXPECT_TRUE(std::filesystem::is_regular_file(data_dir() / "security.sqlite3"));
    EXPECT_TRUE(std::filesystem::is_regular_file(data_dir() / "work-reminders.sqlite3"));
    EXPECT_NE(app.services().get<store::AppStore>(), nullptr);
    EXPECT_NE(app.services().get<privacy::PrivacyService>(), nullptr);
    EXPECT_NE(app.services().get<work_reminders::WorkReminders>(), nullptr);
}

// Two programs on one folder would each keep their own copy of what the files hold and undo each
// other's changes: a second start is refused, naming the folder, while the first goes on; once the
// first has given the folder up, a later start opens what is there.
TEST_F(StartUpTest, ASecondProgramOnTheSameFolderIsRefusedWhileTheFirstKeepsWorking)
{
    ASSERT_EQ(run_program(), 0);
    // A second App on its own fake platform that shares only the data root with the first.
    auto start_another = [this](std::ostringstream& out) {
        platform::fake::FakePlatform other;
        other.paths.set_app_data_root(dir.path() / "home" / ".local" / "share");
        App another(other.platform(), testing::fast_app_options());
        return run(another, {}, out, [] { return 0; });
    };

    std::ostringstream refused;
    EXPECT_EQ(start_another(refused), 1);
    // Refused with status 1 and a single line: the setup prefix followed by the in-use text for
    // this folder.
    EXPECT_EQ(refused.str(), std::string(kSetupFailedPrefix) + data_dir_in_use_text(data_dir()) + "\n");
    EXPECT_NE(refused.str().find(data_dir().string()), std::string::npos);
    auto* privacy_service = app.services().get<privacy::PrivacyService>();
    ASSERT_NE(privacy_service, nullptr);
    // The first program's privacy service and store remain usable after the refusal.
    EXPECT_TRUE(privacy::privacy_status_now(*privacy_service));
    EXPECT_TRUE(app.services().get<store::AppStore>()->lock());

    // Releasing the first program's folder lock lets the next start succeed with no output.
    app.services().get<DataDirLock>()->release();
    std::ostringstream later;
    EXPECT_EQ(start_another(later), 0);
    EXPECT_EQ(later.str(), "");
}

// Files an earlier version, a copy or a restore left readable by others hold salary figures and
// password hashes: a start takes the others' access away from the folder and from the program's own
// files, leaving their contents, other files and whatever a link points to as they were.
TEST_F(StartUpTest, AStartMakesALooseFolderAndItsFilesPrivateWithoutTouchingTheirContents)
{
    // A folder left at 0755, the program's files at 0644, an unrelated file, and a link under a
    // program file name that points outside the folder.
    std::filesystem::create_directories(data_dir());
    ASSERT_EQ(::chmod(data_dir().c_str(), 0755), 0);
    const std::string placement = R"({"x":10,"y":20})";
    std::ofstream(data_dir() / "window-preferences.json") << placement;
    std::ofstream(data_dir() / "notes.txt") << "mine";
    std::ofstream(dir.path() / "elsewhere.json") << "{}";
    std::filesystem::create_symlink(dir.path() / "elsewhere.json", data_dir() / "idle-activity.json");
    const std::vector<std::string> ours { "tolv-assistant.sqlite3", "security.sqlite3", "work-reminders.sqlite3",
        "window-preferences.json" };
    for (const std::string& name : ours) {
        // Append mode creates an empty file without erasing the window placement written above.
        std::ofstream(data_dir() / name, std::ios::app).flush();
        ASSERT_EQ(::chmod((data_dir() / name).c_str(), 0644), 0);
    }
    for (const auto& other : { data_dir() / "notes.txt", dir.path() / "elsewhere.json" })
        ASSERT_EQ(::chmod(other.c_str(), 0644), 0);

    ASSERT_EQ(run_program(), 0) << err.str();

    EXPECT_EQ(mode_of(data_dir()), 0700U);
    for (const std::string& name : ours)
        EXPECT_EQ(mode_of(data_dir() / name), 0600U) << name;
    for (const auto& entry : std::filesystem::directory_iterator(data_dir())) {
        // The databases' journal, WAL and shared-memory files too.
        if (entry.path().filename().string().find(".sqlite3") != std::string::npos) {
            EXPECT_EQ(mode_of(entry.path()), 0600U) << entry.path();
        }
    }
    // The lock file the start creates is private as well.
    EXPECT_EQ(mode_of(data_dir() / "tolv-assistant.lock"), 0600U);
    EXPECT_EQ(mode_of(data_dir() / "notes.txt"), 0644U);
    // The link's target outside the folder keeps 0644.
    EXPECT_EQ(mode_of(dir.path() / "elsewhere.json"), 0644U);
    std::ifstream kept(data_dir() / "window-preferences.json");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), placement);
}

// Without the folder's lock (two programs started at the same moment, or a tool beside the program)
// every database waits for the others' writes instead of failing its opening with a busy error.
TEST(DatabasesOpenedTogether, EachWaitsForTheOthersInsteadOfFailing)
{
    // Several rounds, to give the race more than one chance to show.
    for (int round = 0; round < 4; ++round) {
        testing::TempDir dir;
        constexpr int kOpeners = 4;
        // Each thread counts itself in and then spins until all four have, so the opens begin at
        // about the same moment.
        std::atomic<int> ready = 0;
        std::vector<std::string> failures;
        std::mutex failures_mutex;
        {
            // jthreads join when this block ends, so failures is complete before it is checked.
            std::vector<std::jthread> threads;
            for (int i = 0; i < kOpeners; ++i) {
                threads.emplace_back([&] {
                    ++ready;
                    while (ready.load() < kOpeners)
                        std::this_thread::yield();
                    auto note = [&](const std::string& what) {
                        std::lock_guard lock(failures_mutex);
                        failures.push_back(what);
                    };
                    // Every thread opens the same three files, and any failure is kept with the
                    // database it came from.
                    if (auto main = open_composed_store((dir.path() / "tolv-assistant.sqlite3").string(), system_now);
                        !main)
                        note("main: " + main.error());
                    if (auto security = privacy::open_privacy_service((dir.path() / "security.sqlite3").string());
                        !security)
                        note("privacy: " + security.error());
                    if (auto reminders = work_reminders::open_work_reminders(
                            (dir.path() / "work-reminders.sqlite3").string(), app::testing::at("2026-03-02T00:00:00Z"));
                        !reminders)
                        note("work reminders: " + reminders.error());
                });
            }
        }
        EXPECT_EQ(failures, std::vector<std::string>()) << "round " << round;
    }
}

TEST_F(StartUpTest, ADamagedPrivacyDatabaseStopsSetupWithItsOwnTextBeforeAnythingLater)
{
    std::filesystem::create_directories(data_dir());
    // Text in place of the privacy database, long enough for the open to read it and reject it.
    std::ofstream(data_dir() / "security.sqlite3") << "this is not a database, just text long enough to be read";

    EXPECT_NE(run_program(), 0);
    EXPECT_FALSE(loop_ran);
    // The step's own text, as opening the file directly reports it.
    auto direct = privacy::open_privacy_service((data_dir() / "security.sqlite3").string());
    ASSERT_FALSE(direct);
    // Setup passes the step's error through unchanged after a fixed two-part prefix.
    EXPECT_EQ(err.str(), "Failed to setup app: error encountered during setup hook: " + direct.error() + "\n");
    // Earlier steps stay done; nothing of the later ones happened.
    EXPECT_NE(app.services().get<store::AppStore>(), nullptr);
    EXPECT_EQ(app.services().get<privacy::PrivacyService>(), nullptr);
    // The work-reminders step never ran, so its file was never created.
    EXPECT_FALSE(std::filesystem::exists(data_dir() / "work-reminders.sqlite3"));
}

TEST_F(StartUpTest, AWorkReminderDatabaseThatCannotBeOpenedStopsSetupBeforeTheShell)
{
    // A folder where the database file should be: opening it fails whatever the user's rights.
    std::filesystem::create_directories(data_dir() / "work-reminders.sqlite3");

    // The loop is never reached; the store and privacy service from earlier steps stay registered.
    EXPECT_NE(run_program(), 0);
    EXPECT_FALSE(loop_ran);
    EXPECT_EQ(err.str(), "Failed to setup app: error encountered during setup hook: 无法打开作息提醒设置。\n");
    EXPECT_NE(app.services().get<store::AppStore>(), nullptr);
    EXPECT_NE(app.services().get<privacy::PrivacyService>(), nullptr);
    EXPECT_EQ(app.services().get<work_reminders::WorkReminders>(), nullptr);
}

TEST_F(StartUpTest, AnUnknownDataFolderOrAnUncreatableOneFailsSetupWithTheStepsText)
{
    // With no data root known, setup fails with the step's own text.
    fake.paths.set_app_data_root(std::nullopt);
    EXPECT_NE(run_program(), 0);
    EXPECT_EQ(err.str(), "Failed to setup app: error encountered during setup hook: unknown path\n");

    // A plain file where a folder should be.
    std::ofstream(dir.path() / "file") << "x";
    platform::fake::FakePlatform blocked;
    blocked.paths.set_app_data_root(dir.path() / "file");
    App blocked_app(blocked.platform(), testing::fast_app_options());
    // Calling setup_app directly gives the raw error: a folder cannot be created where a plain
    // file stands, reported as the OS error for an existing file.
    Result<void> setup = setup_app(blocked_app);
    ASSERT_FALSE(setup);
    EXPECT_EQ(setup.error(), "File exists (os error 17)");
}

TEST_F(StartUpTest, ASecondCopyHandsOverAndEndsWithoutOpeningAnything)
{
    // As a secondary copy, run hands its arguments to the fake instance and returns 0 without
    // running the loop, which would return 7, and without creating the data folder.
    fake.instance.set_role(platform::InstanceRole::Secondary);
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
        // pthread_getattr_np is a glibc extension and reports the calling thread's stack size.
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &stack);
        pthread_attr_destroy(&attributes);
        built_elsewhere = !fake.main_thread.is_main_thread();
        order.emplace_back("build");
        return {};
    };
    step.start = [&]() -> Result<void> {
        // The text shows whether the data folder already existed, so "start" proves that start ran
        // before setup.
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
    // The build thread's stack is at least 8 MiB.
    EXPECT_GE(stack, 8u * 1024u * 1024u);
    EXPECT_EQ(order, (std::vector<std::string> { "build", "start", "loop" }));
}

TEST_F(StartUpTest, AContextThatFailsToBuildEndsWithStatus101BeforeSetup)
{
    AppContextStep step;
    step.build = []() -> Result<void> { return fail("no pages"); };
    // A build failure returns kContextFailedStatus before setup runs, so the data folder is never
    // created.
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
    // A start failure returns EXIT_FAILURE and prints the start error after a fixed prefix.
    EXPECT_EQ(run(
                  app, {}, err, [] { return 0; }, step),
        EXIT_FAILURE);
    EXPECT_EQ(err.str(), "无法启动禾朔桌宠: no display\n");
}

} // namespace
} // namespace app::lib
