#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "privacy/credentials.hpp"
#include "privacy/lock_state.hpp"
#include "privacy/privacy_service.hpp"
#include "sql/database.hpp"
#include "support/temp_dir.hpp"

namespace app::privacy::testing {

// A monotonic clock that only moves when the test says so. Copies share one time.
class FakeClock {
public:
    MonotonicInstant now() const { return m_start + std::chrono::nanoseconds(m_offset->load()); }
    void advance(std::chrono::nanoseconds step) { m_offset->fetch_add(step.count()); }
    MonotonicClock as_clock() const
    {
        return [offset = m_offset, start = m_start] { return start + std::chrono::nanoseconds(offset->load()); };
    }

private:
    // Far from the clock's epoch, so "now minus something" never underflows.
    MonotonicInstant m_start = MonotonicInstant {} + std::chrono::hours(1000);
    std::shared_ptr<std::atomic<std::int64_t>> m_offset = std::make_shared<std::atomic<std::int64_t>>(0);
};

// Argon2id at its smallest cost: the same code path as the real parameters, in microseconds.
inline constexpr Argon2Params kCheapHashing { 1, 8, 1 };

inline constexpr char kPassword[] = "abc123";

// A privacy service on a real security database in a temporary folder, with a fake clock.
class PrivacyFixture : public ::testing::Test {
protected:
    PrivacyOptions options()
    {
        PrivacyOptions options;
        options.clock = clock.as_clock();
        options.hashing = kCheapHashing;
        return options;
    }

    std::string path() const { return dir.file("security.sqlite3"); }

    PrivacyService& open() { return open(options()); }

    PrivacyService& open(PrivacyOptions with)
    {
        service.reset();
        auto opened = open_privacy_service(path(), std::move(with));
        EXPECT_TRUE(opened) << opened.error();
        service = std::move(*opened);
        return *service;
    }

    // Sets up kPassword and returns the recovery code.
    std::string set_up()
    {
        auto reply = setup_view_password(*service, SecretString(kPassword), SecretString(kPassword));
        EXPECT_TRUE(reply) << reply.error();
        return reply ? std::string(reply->recovery_code.view()) : std::string();
    }

    PrivacyStatus status()
    {
        auto current = privacy_status_now(*service);
        EXPECT_TRUE(current) << current.error();
        return current.value_or(PrivacyStatus {});
    }

    // Reads an integer column of the stored row straight from the file.
    std::int64_t stored(const char* column)
    {
        auto connection = sql::Connection::open(path());
        EXPECT_TRUE(connection);
        auto statement = connection->prepare(std::string("SELECT ") + column + " FROM privacy_vault WHERE id=1");
        EXPECT_TRUE(statement);
        auto row = statement->step();
        EXPECT_TRUE(row && *row);
        return statement->column_int64(0);
    }

    void execute(const std::string& sql)
    {
        auto connection = sql::Connection::open(path());
        ASSERT_TRUE(connection);
        auto done = connection->execute_batch(sql.c_str());
        ASSERT_TRUE(done) << done.error();
    }

    app::testing::TempDir dir;
    FakeClock clock;
    std::unique_ptr<PrivacyService> service;
};

} // namespace app::privacy::testing
