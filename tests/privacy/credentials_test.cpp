/*
 * Drives the view-password credentials through the test fixture: setup, unlock, change and
 * recovery. The tests read back the stored row's revision and failure count, and a fake clock
 * drives cooldowns and unlock windows. Hooks in PrivacyOptions let a test lock the protection in
 * the middle of hashing or make the random source fail, to show the call then fails and leaves the
 * row unchanged. A PrivacyStatus holds configured, unlocked, remaining seconds, epoch and
 * retry-after seconds, in the order the JSON reply spells them.
 */
#include <cctype>
#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "privacy_fixture.hpp"

namespace app::privacy::testing {
namespace {

using namespace std::chrono_literals;

// The same text answers a wrong password and a wrong recovery code.
const std::string kWrong = "验证未通过，请检查密码或恢复码。";

using Credentials = PrivacyFixture;

TEST_F(Credentials, SetupUnlocksForFiveMinutesAndRepliesWithANewCode)
{
    open();
    auto reply = setup_view_password(*service, SecretString("Pet2026"), SecretString("Pet2026"));
    ASSERT_TRUE(reply) << reply.error();
    // Setup leaves the view unlocked for 300 seconds at epoch 1, with no cooldown.
    EXPECT_EQ(reply->privacy, (PrivacyStatus { true, true, 300, 1, 0 }));
    std::string code(reply->recovery_code.view());
    // Eight groups of five upper-case hex digits joined by dashes: 40 digits, 47 characters in
    // all.
    EXPECT_TRUE(std::regex_match(code, std::regex("^[0-9A-F]{5}(-[0-9A-F]{5}){7}$"))) << code;
    EXPECT_EQ(write_recovery_code_reply(*reply),
        R"({"privacy":{"configured":true,"unlocked":true,"remainingSeconds":300,"epoch":1,"retryAfterSeconds":0},"recoveryCode":")"
            + code + "\"}");
    // The row starts at revision 1 with no failures; a change or a recovery each add one to the
    // revision.
    EXPECT_EQ(stored("revision"), 1);
    EXPECT_EQ(stored("failures"), 0);
}

TEST_F(Credentials, SetupRefusalsLeaveTheRowAlone)
{
    open();
    // A mismatched confirmation is refused before anything is stored.
    EXPECT_EQ(
        setup_view_password(*service, SecretString("abcd"), SecretString("ABCD")).error(), "两次输入的密码不一致。");
    EXPECT_FALSE(status().configured);
    set_up();
    execute("UPDATE privacy_vault SET failures=3");
    // A second setup is refused even with a valid password. It leaves alone the failure count
    // written straight into the row, and the first password still unlocks.
    open();
    auto again = setup_view_password(*service, SecretString("other1"), SecretString("other1"));
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), "已经设置查看密码，请使用修改密码。");
    EXPECT_EQ(stored("failures"), 3);
    EXPECT_TRUE(unlock_view(*service, SecretString(kPassword)));
}

TEST_F(Credentials, ChecksBeforeSetupAskForAPassword)
{
    open();
    EXPECT_EQ(unlock_view(*service, SecretString(kPassword)).error(), "请先设置查看密码。");
    EXPECT_EQ(reset_view_password(*service, SecretString("0000"), SecretString("abcd"), SecretString("abcd"),
                  CredentialKind::RecoveryCode)
                  .error(),
        "请先设置查看密码。");
}

TEST_F(Credentials, FailuresAreCountedWithAGrowingCooldown)
{
    open();
    set_up();
    auto attempt = [&] { return unlock_view(*service, SecretString("wrong1")); };

    // The first four wrong passwords are only counted.
    for (int failure = 1; failure <= 4; ++failure) {
        SCOPED_TRACE(failure);
        EXPECT_EQ(attempt().error(), kWrong);
        EXPECT_EQ(stored("failures"), failure);
    }
    // The fifth failure starts a 30-second cooldown. The expected text ends in a space, which is
    // part of the message.
    EXPECT_EQ(attempt().error(), "privacy_cooldown: 验证未通过，请在30秒后再试。 ");
    EXPECT_EQ(stored("failures"), 5);
    EXPECT_EQ(status().retry_after_seconds, 30U);

    // During the cooldown nothing is checked or counted, not even the right password.
    clock.advance(12'500ms);
    // 30 s minus 12.5 s leaves 17.5 s, shown as 18. This text lacks the mismatch part because
    // nothing was checked.
    EXPECT_EQ(attempt().error(), "privacy_cooldown: 请在18秒后再试。");
    EXPECT_EQ(unlock_view(*service, SecretString(kPassword)).error(), "privacy_cooldown: 请在18秒后再试。");
    EXPECT_EQ(stored("failures"), 5);

    // Each wait of 30 s lets one more check through, and failures six to nine each start another
    // 30-second cooldown.
    for (int failure = 6; failure <= 9; ++failure) {
        SCOPED_TRACE(failure);
        clock.advance(30s);
        EXPECT_EQ(attempt().error(), "privacy_cooldown: 验证未通过，请在30秒后再试。 ");
    }
    clock.advance(30s);
    // The tenth failure doubles the cooldown to 60 seconds.
    EXPECT_EQ(attempt().error(), "privacy_cooldown: 验证未通过，请在60秒后再试。 ");
    EXPECT_EQ(stored("failures"), 10);

    // A passed cooldown still has its deadline stored but no longer delays the next check.
    clock.advance(60s);
    EXPECT_EQ(status().retry_after_seconds, 0U);
    auto unlocked = unlock_view(*service, SecretString(kPassword));
    ASSERT_TRUE(unlocked) << unlocked.error();
    // A right password clears the count.
    EXPECT_EQ(stored("failures"), 0);
}

TEST_F(Credentials, FailedSaveKeepsMemoryAndFileInAgreement)
{
    open();
    set_up();
    ASSERT_TRUE(lock_view(*service));
    for (int failure = 1; failure <= 4; ++failure)
        ASSERT_EQ(unlock_view(*service, SecretString("wrong1")).error(), kWrong);

    // Another writer holds the database, so the row cannot be written.
    auto blocker = sql::Connection::open(path());
    // An immediate transaction on a second connection holds the write lock until the ROLLBACK
    // below.
    ASSERT_TRUE(blocker && blocker->execute_batch("BEGIN IMMEDIATE"));
    // This would have been the fifth failure. Because the count cannot be saved, the call answers
    // with the save error rather than kWrong.
    EXPECT_EQ(unlock_view(*service, SecretString("wrong1")).error(), "金额保护设置无法保存。");
    EXPECT_EQ(status().retry_after_seconds, 0U) << "no cooldown without a saved count";
    // The right password gets the same text: a failed save reveals nothing about the match.
    EXPECT_EQ(unlock_view(*service, SecretString(kPassword)).error(), "金额保护设置无法保存。");
    EXPECT_FALSE(status().unlocked);
    ASSERT_TRUE(blocker->execute_batch("ROLLBACK"));

    // Nothing of the blocked attempts was kept, so the count is still 4. The next wrong password
    // is the fifth and starts the 30-second cooldown.
    EXPECT_EQ(stored("failures"), 4);
    EXPECT_EQ(unlock_view(*service, SecretString("wrong1")).error(), "privacy_cooldown: 验证未通过，请在30秒后再试。 ");
}

TEST_F(Credentials, UnlockChecksAnyTypedTextWithoutThePasswordRule)
{
    open();
    set_up();
    // Empty, over-long and differently cased text are checked as guesses rather than refused by
    // the password rule. Each one counts, so three failures follow.
    EXPECT_EQ(unlock_view(*service, SecretString("")).error(), kWrong);
    EXPECT_EQ(unlock_view(*service, SecretString(std::string(20, 'a'))).error(), kWrong);
    EXPECT_EQ(unlock_view(*service, SecretString("ABC123")).error(), kWrong);
    EXPECT_EQ(stored("failures"), 3);
    ASSERT_TRUE(unlock_view(*service, SecretString(kPassword)));
    EXPECT_EQ(stored("failures"), 0);
}

TEST_F(Credentials, AnUnlockStartsTheFiveMinutesAnew)
{
    open();
    set_up();
    clock.advance(200s);
    auto unlocked = unlock_view(*service, SecretString(kPassword));
    ASSERT_TRUE(unlocked) << unlocked.error();
    // The window restarts at 300 seconds, and the successful unlock raised the epoch from 1 to 2.
    EXPECT_EQ(*unlocked, (PrivacyStatus { true, true, 300, 2, 0 }));
}

TEST_F(Credentials, ChangeAndRecoveryLockAndRetireTheOldCredentials)
{
    struct Case {
        const char* name;
        CredentialKind kind;
    };
    // A change proves itself with the current password, a recovery with the recovery code; both
    // must end the same way.
    for (const Case& c :
        { Case { "change", CredentialKind::Password }, Case { "recovery", CredentialKind::RecoveryCode } }) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(path());
        open();
        std::string old_code = set_up();
        // The string set_up returns serves as the current recovery code.
        std::string credential = c.kind == CredentialKind::Password ? std::string(kPassword) : old_code;

        auto reply = reset_view_password(
            *service, SecretString(credential), SecretString("New2026"), SecretString("New2026"), c.kind);
        ASSERT_TRUE(reply) << reply.error();
        // Both leave the view locked with no time left and raise the epoch from 1 to 2.
        EXPECT_EQ(reply->privacy, (PrivacyStatus { true, false, 0, 2, 0 }));
        EXPECT_NE(reply->recovery_code.view(), old_code);
        EXPECT_EQ(stored("revision"), 2);

        // The old password and the old recovery code are both retired.
        EXPECT_EQ(unlock_view(*service, SecretString(kPassword)).error(), kWrong);
        EXPECT_EQ(reset_view_password(*service, SecretString(old_code), SecretString("abcd"), SecretString("abcd"),
                      CredentialKind::RecoveryCode)
                      .error(),
            kWrong);
        EXPECT_TRUE(unlock_view(*service, SecretString("New2026")));
        EXPECT_TRUE(reset_view_password(*service, SecretString(reply->recovery_code.view()), SecretString("Third3"),
            SecretString("Third3"), CredentialKind::RecoveryCode));
        EXPECT_EQ(stored("revision"), 3);
        // Drops the service before the next case removes the file and opens a fresh one.
        service.reset();
    }
}

TEST_F(Credentials, RecoveryCodeIsAcceptedLowerCaseSpacedOrUndashed)
{
    struct Case {
        const char* name;
        std::string (*retype)(std::string);
    };
    const Case cases[] = {
        { "lower case",
            [](std::string code) {
                for (char& ch : code)
                    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                return code;
            } },
        { "spaces instead of dashes",
            [](std::string code) {
                for (char& ch : code)
                    ch = ch == '-' ? ' ' : ch;
                return code;
            } },
        { "no dashes",
            [](std::string code) {
                std::erase(code, '-');
                return code;
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A recovery replaces the code, so each form is tried against a fresh setup.
        service.reset();
        std::filesystem::remove(path());
        open();
        // set_up returns the code in its upper-case dashed form, which each case retypes before
        // recovering with it.
        std::string typed = c.retype(set_up());
        auto reply = reset_view_password(
            *service, SecretString(typed), SecretString("abcd"), SecretString("abcd"), CredentialKind::RecoveryCode);
        EXPECT_TRUE(reply) << reply.error();
    }
}

TEST_F(Credentials, BadNewPasswordIsRefusedBeforeTheCredentialCosts)
{
    open();
    std::string code = set_up();
    // "ab" breaks the rule, so the call is refused with the rule's text before the wrong code is
    // checked. No failure is counted and the revision stays at 1.
    auto refused = reset_view_password(
        *service, SecretString("WRONG-CODE"), SecretString("ab"), SecretString("ab"), CredentialKind::RecoveryCode);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "密码需为 4–10 位，仅支持英文字母和数字，可单独使用或混合。");
    EXPECT_EQ(stored("failures"), 0);
    EXPECT_EQ(stored("revision"), 1);
}

TEST_F(Credentials, LockDuringAnUnlocksHashingFailsTheUnlock)
{
    open();
    set_up();
    ASSERT_TRUE(lock_view(*service));

    PrivacyOptions racing = options();
    PrivacyService* target = nullptr;
    // The hook runs in place of the hash check and locks the protection from inside it. target is
    // filled in from open before any unlock can run the hook.
    racing.verify = [&](std::string_view phc, std::string_view secret) {
        // The session watcher locks the protection while the hash is being computed.
        EXPECT_TRUE(lock_view(*target));
        return verify_secret(phc, secret);
    };
    target = &open(racing);
    std::uint64_t epoch_before = status().epoch;

    auto unlocked = unlock_view(*service, SecretString(kPassword));
    // Even the right password fails once the protection was locked while its hash was checked.
    ASSERT_FALSE(unlocked);
    EXPECT_EQ(unlocked.error(), "保护状态已变化，请重新验证。");
    PrivacyStatus after = status();
    EXPECT_FALSE(after.unlocked);
    // The lock in the hook is the only epoch step. No failure is counted, since the password did
    // match.
    EXPECT_EQ(after.epoch, epoch_before + 1);
    EXPECT_EQ(stored("failures"), 0);
}

TEST_F(Credentials, LockDuringSetupHashingFailsTheSetup)
{
    PrivacyOptions racing = options();
    PrivacyService* target = nullptr;
    bool locked_once = false;
    racing.random = [&](std::span<std::uint8_t> out) {
        // Only the first draw locks; later draws pass straight through to the system generator.
        if (!locked_once) {
            locked_once = true;
            EXPECT_TRUE(lock_view(*target));
        }
        return secure_random_bytes(out);
    };
    target = &open(racing);
    auto reply = setup_view_password(*service, SecretString(kPassword), SecretString(kPassword));
    ASSERT_FALSE(reply);
    // The setup fails with its own text asking to set up again, and nothing is stored.
    EXPECT_EQ(reply.error(), "保护状态已变化，请重新设置。");
    EXPECT_FALSE(status().configured);
}

TEST_F(Credentials, FailingRandomSourceChangesNothing)
{
    PrivacyOptions broken = options();
    bool random_works = true;
    broken.random = [&](std::span<std::uint8_t> out) { return random_works && secure_random_bytes(out); };
    open(broken);

    // Without random bytes, setup has no salt for its hash.
    random_works = false;
    EXPECT_EQ(
        setup_view_password(*service, SecretString(kPassword), SecretString(kPassword)).error(), "无法建立密码保护。");
    EXPECT_FALSE(status().configured);

    random_works = true;
    std::string code = set_up();
    // A recovery draws new randomness too, so it fails as well. The revision stays 1 and the old
    // password still unlocks.
    random_works = false;
    EXPECT_EQ(reset_view_password(*service, SecretString(code), SecretString("abcd"), SecretString("abcd"),
                  CredentialKind::RecoveryCode)
                  .error(),
        "无法建立密码保护。");
    EXPECT_EQ(stored("revision"), 1);
    EXPECT_TRUE(unlock_view(*service, SecretString(kPassword)));
}

TEST_F(Credentials, DeferredBodiesReportTheStatusAfterEveryAttempt)
{
    open();
    std::vector<PrivacyStatus> sent;
    // Collects every status the deferred bodies send.
    PrivacyChangedSink notify = [&](const PrivacyStatus& s) { sent.push_back(s); };

    auto setup = run_setup_privacy(*service, notify, SecretString(kPassword), SecretString(kPassword));
    ASSERT_TRUE(setup);
    auto wrong = run_unlock_privacy(*service, notify, SecretString("nope"));
    EXPECT_EQ(wrong.error(), kWrong);
    auto change = run_change_privacy_password(
        *service, notify, SecretString(kPassword), SecretString("Next1"), SecretString("Next1"));
    ASSERT_TRUE(change) << change.error();
    auto recover = run_recover_privacy(
        *service, notify, SecretString(change->recovery_code.view()), SecretString("Last1"), SecretString("Last1"));
    ASSERT_TRUE(recover) << recover.error();

    // Each of the four attempts sends one status, the failed unlock included. After it the view is
    // still unlocked from setup, at epoch 1.
    ASSERT_EQ(sent.size(), 4U);
    EXPECT_EQ(sent[0], setup->privacy);
    EXPECT_EQ(sent[1], (PrivacyStatus { true, true, 300, 1, 0 }));
    EXPECT_EQ(sent[2], change->privacy);
    EXPECT_EQ(sent[3], recover->privacy);
}

} // namespace
} // namespace app::privacy::testing
