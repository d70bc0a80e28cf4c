/*
 * Checks opening the privacy service on its SQLite file through PrivacyFixture. It covers an empty
 * vault, file permissions, reloading a stored row, rejecting damaged rows and unusable files, and
 * carrying the failure count across restarts. Damage is made by running SQL on the file between
 * opens. The fixture's open() drops the previous service before opening again.
 */
#include <chrono>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "privacy_fixture.hpp"

namespace app::privacy::testing {
namespace {

using namespace std::chrono_literals;

using VaultOpen = PrivacyFixture;

// With no stored row the status is unconfigured, locked, epoch 0 and no wait.
TEST_F(VaultOpen, MissingRowStartsUnconfiguredAndLocked)
{
    open();
    EXPECT_EQ(status(), (PrivacyStatus { false, false, 0, 0, 0 }));
}

TEST_F(VaultOpen, NewFileIsPrivateToTheUser)
{
    open();
    auto permissions = std::filesystem::status(path()).permissions();
    // A newly created database must allow only owner read and write (0600).
    EXPECT_EQ(permissions & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// Revision 1 shows set_up wrote the row once. After reopening, the vault is configured but locked
// with epoch 0, so the unlock from set_up is not restored.
TEST_F(VaultOpen, StoredRowIsLoadedLockedWithEpochZero)
{
    open();
    set_up();
    ASSERT_EQ(stored("revision"), 1);
    open();
    EXPECT_EQ(status(), (PrivacyStatus { true, false, 0, 0, 0 }));
}

// Each case damages one column of the same set-up file. Out-of-range numbers and values of the
// wrong SQLite type give the row text. Strings that are not PHC hashes give the hash text.
TEST_F(VaultOpen, DamagedRowsStopTheOpenWithTheirTexts)
{
    const std::string row = "金额保护设置已损坏，不能自动移除保护。";
    const std::string hash = "金额保护校验值损坏，无法自动重置。";
    struct Case {
        const char* name;
        const char* change;
        std::string error;
    };
    const Case cases[] = {
        { "negative failures", "UPDATE privacy_vault SET failures=-1", row },
        { "failures beyond 32 bits", "UPDATE privacy_vault SET failures=4294967296", row },
        { "negative revision", "UPDATE privacy_vault SET revision=-1", row },
        { "text in an integer column", "UPDATE privacy_vault SET failures='many'", row },
        { "real in an integer column", "UPDATE privacy_vault SET revision=1.5", row },
        { "blob in a hash column", "UPDATE privacy_vault SET recovery_hash=x'00'", row },
        { "password hash not PHC", "UPDATE privacy_vault SET password_hash='x'", hash },
        { "recovery hash not PHC", "UPDATE privacy_vault SET recovery_hash='x'", hash },
    };
    open();
    set_up();
    service.reset();
    // The untouched copy lets every case start again from the same valid row.
    const auto pristine = dir.file("pristine.sqlite3");
    std::filesystem::copy_file(path(), pristine);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::copy_file(pristine, path(), std::filesystem::copy_options::overwrite_existing);
        execute(c.change);
        auto opened = open_privacy_service(path(), options());
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error(), c.error);
    }
}

// A directory cannot be opened as a database and gives the open text. A 4096-byte file of 'g'
// opens but is not SQLite, so it fails at initialisation with a different text.
TEST_F(VaultOpen, UnopenableOrForeignFilesStopTheOpen)
{
    std::filesystem::create_directory(dir.file("folder"));
    auto folder = open_privacy_service(dir.file("folder"), options());
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error(), "无法打开金额保护设置。");

    std::ofstream(dir.file("garbage.sqlite3")) << std::string(4096, 'g');
    auto garbage = open_privacy_service(dir.file("garbage.sqlite3"), options());
    ASSERT_FALSE(garbage);
    EXPECT_EQ(garbage.error(), "无法初始化金额保护。");
}

// Seven failures fall in the 5 to 9 band, so the wait is 30 s. The test shows the wait is measured
// from the open.
TEST_F(VaultOpen, StoredCountOfSevenRefusesChecksForTheFirstThirtySeconds)
{
    open();
    set_up();
    execute("UPDATE privacy_vault SET failures=7");

    open();
    EXPECT_EQ(status().retry_after_seconds, 30U);
    auto refused = unlock_view(*service, SecretString(kPassword));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "privacy_cooldown: 请在30秒后再试。");
    clock.advance(29s);
    // 29 s later, 1 s remains. Attempts refused during the wait do not raise the stored count,
    // which stays at 7.
    EXPECT_EQ(unlock_view(*service, SecretString(kPassword)).error(), "privacy_cooldown: 请在1秒后再试。");
    EXPECT_EQ(stored("failures"), 7);

    // A restart starts the cooldown again at full length instead of clearing it.
    open();
    EXPECT_EQ(status().retry_after_seconds, 30U);
    // Once the full 30 s have passed, the right password unlocks and the stored count resets to 0.
    clock.advance(30s);
    auto unlocked = unlock_view(*service, SecretString(kPassword));
    ASSERT_TRUE(unlocked) << unlocked.error();
    EXPECT_EQ(stored("failures"), 0);
}

} // namespace
} // namespace app::privacy::testing
