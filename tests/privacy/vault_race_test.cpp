// Two privacy services on one security database, as two programs on one data folder would have: each
// keeps its own copy of the row, and neither may overwrite a change the other has already answered.

#include <array>
#include <string>
#include <thread>

#include "privacy_fixture.hpp"

namespace app::privacy::testing {
namespace {

class VaultRace : public PrivacyFixture {
protected:
    std::unique_ptr<PrivacyService> open_other() { return open_at(path()); }

    std::unique_ptr<PrivacyService> open_at(const std::string& file)
    {
        auto opened = open_privacy_service(file, options());
        EXPECT_TRUE(opened) << opened.error();
        return opened ? std::move(*opened) : nullptr;
    }

    // Whether `password` unlocks the row the file holds now, checked by a service opened afresh.
    bool file_accepts(const std::string& password) { return file_accepts(path(), password); }

    bool file_accepts(const std::string& file, const std::string& password)
    {
        auto fresh = open_at(file);
        return fresh && unlock_view(*fresh, SecretString(password)).has_value();
    }
};

TEST_F(VaultRace, AStaleCopyNeverUndoesAnAnsweredPasswordChange)
{
    open();
    set_up();
    std::unique_ptr<PrivacyService> other = open_other();
    ASSERT_TRUE(other);

    auto changed = reset_view_password(
        *service, SecretString(kPassword), SecretString("new9"), SecretString("new9"), CredentialKind::Password);
    ASSERT_TRUE(changed) << changed.error();

    // The other copy still holds the old hash, so the old password matches it; the write of that
    // match is what once put the old row back.
    const std::uint64_t epoch_before = privacy_status_now(*other)->epoch;
    auto stale = unlock_view(*other, SecretString(kPassword));
    ASSERT_FALSE(stale);
    EXPECT_EQ(stale.error(), kStateChangedVerifyText);
    EXPECT_EQ(stored("revision"), 2);
    EXPECT_GT(privacy_status_now(*other)->epoch, epoch_before);

    // The other copy now holds the file's row: the old password is wrong there, the new one works.
    auto old_again = unlock_view(*other, SecretString(kPassword));
    ASSERT_FALSE(old_again);
    EXPECT_EQ(old_again.error(), kWrongCredentialText);
    auto fresh_unlock = unlock_view(*other, SecretString("new9"));
    EXPECT_TRUE(fresh_unlock) << fresh_unlock.error();
    EXPECT_TRUE(file_accepts("new9"));
    EXPECT_FALSE(file_accepts(kPassword));
}

TEST_F(VaultRace, AStaleCopyCannotSetUpOverAnotherSetUpOrCountOverAChange)
{
    open();
    std::unique_ptr<PrivacyService> other = open_other();
    ASSERT_TRUE(other);
    set_up();

    auto second = setup_view_password(*other, SecretString("zzzz9"), SecretString("zzzz9"));
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), kStateChangedSetupText);
    auto retried = setup_view_password(*other, SecretString("zzzz9"), SecretString("zzzz9"));
    ASSERT_FALSE(retried);
    EXPECT_EQ(retried.error(), kAlreadyConfiguredText);

    // A wrong attempt counted against a stale copy must not write the old row back either.
    std::unique_ptr<PrivacyService> third = open_other();
    ASSERT_TRUE(reset_view_password(
        *service, SecretString(kPassword), SecretString("next7"), SecretString("next7"), CredentialKind::Password));
    auto wrong = unlock_view(*third, SecretString("wrong1"));
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error(), kStateChangedVerifyText);
    EXPECT_EQ(stored("revision"), 2);
    EXPECT_EQ(stored("failures"), 0);
    EXPECT_TRUE(file_accepts("next7"));
}

TEST_F(VaultRace, OfTwoSimultaneousSetUpsExactlyTheAnsweredOneHolds)
{
    for (int round = 0; round < 20; ++round) {
        const std::string file = dir.file("round-" + std::to_string(round) + ".sqlite3");
        std::array<std::unique_ptr<PrivacyService>, 2> services { open_at(file), open_at(file) };
        ASSERT_TRUE(services[0] && services[1]);
        const std::array<std::string, 2> passwords { "aaaa1111", "bbbb2222" };
        std::array<Result<RecoveryCodeReply>, 2> replies { fail(std::string()), fail(std::string()) };
        {
            std::array<std::jthread, 2> threads;
            for (std::size_t i = 0; i < 2; ++i) {
                threads[i] = std::jthread([&, i] {
                    replies[i]
                        = setup_view_password(*services[i], SecretString(passwords[i]), SecretString(passwords[i]));
                });
            }
        }
        const int answered = (replies[0] ? 1 : 0) + (replies[1] ? 1 : 0);
        ASSERT_EQ(answered, 1) << "round " << round;
        const std::size_t winner = replies[0] ? 0 : 1;
        EXPECT_TRUE(replies[1 - winner].error() == kStateChangedSetupText
            || replies[1 - winner].error() == kAlreadyConfiguredText)
            << replies[1 - winner].error();
        services = {};
        EXPECT_TRUE(file_accepts(file, passwords[winner])) << "round " << round;
        EXPECT_FALSE(file_accepts(file, passwords[1 - winner])) << "round " << round;
    }
}

} // namespace
} // namespace app::privacy::testing
