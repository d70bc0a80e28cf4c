#include "privacy/privacy_service.hpp"

#include <limits>
#include <utility>

#include "privacy/privacy_status.hpp"
#include "privacy/privacy_texts.hpp"
#include "sql/open_database.hpp"

namespace app::privacy {

namespace {

// Runs right after the pragmas of the opening (WAL, synchronous FULL).
constexpr char kSchemaSql[]
    = "CREATE TABLE IF NOT EXISTS privacy_vault(id INTEGER PRIMARY KEY CHECK(id=1),password_hash TEXT NOT "
      "NULL,recovery_hash TEXT NOT NULL,revision INTEGER NOT NULL,failures INTEGER NOT NULL);";

constexpr char kLoadSql[] = "SELECT password_hash,recovery_hash,revision,failures FROM privacy_vault WHERE id=1";

constexpr char kSaveSql[]
    = "INSERT INTO privacy_vault(id,password_hash,recovery_hash,revision,failures) VALUES(1,?1,?2,?3,?4) ON "
      "CONFLICT(id) DO UPDATE SET "
      "password_hash=excluded.password_hash,recovery_hash=excluded.recovery_hash,revision=excluded.revision,"
      "failures=excluded.failures";

// SQLite keeps whatever type was written into a column, so each value is checked by its stored
// type and range rather than converted: a text or real where a count belongs means damage.
Result<std::optional<PrivacyVault>> load_vault(sql::Connection& connection)
{
    auto damaged = [] { return fail(std::string(kDamagedRowText)); };
    auto statement = connection.prepare(kLoadSql);
    if (!statement)
        return damaged();
    auto has_row = statement->step();
    if (!has_row)
        return damaged();
    if (!*has_row)
        return std::optional<PrivacyVault> {};

    using Type = sql::Statement::Type;
    if (statement->column_type(0) != Type::Text || statement->column_type(1) != Type::Text
        || statement->column_type(2) != Type::Integer || statement->column_type(3) != Type::Integer)
        return damaged();
    std::int64_t revision = statement->column_int64(2);
    std::int64_t failures = statement->column_int64(3);
    if (revision < 0 || failures < 0 || failures > std::numeric_limits<std::uint32_t>::max())
        return damaged();

    PrivacyVault vault;
    vault.password_hash = statement->column_text(0);
    vault.recovery_hash = statement->column_text(1);
    vault.revision = static_cast<std::uint64_t>(revision);
    vault.failures = static_cast<std::uint32_t>(failures);
    return std::optional<PrivacyVault>(std::move(vault));
}

bool same_vault(const std::optional<PrivacyVault>& a, const std::optional<PrivacyVault>& b)
{
    if (!a || !b)
        return a.has_value() == b.has_value();
    return a->password_hash == b->password_hash && a->recovery_hash == b->recovery_hash && a->revision == b->revision
        && a->failures == b->failures;
}

// Another process changed the row since this one last read or wrote it. Memory takes what the file
// holds now, so the next attempt acts on it; a password set, changed or recovered elsewhere also
// ends this process's unlock, as it would have here.
void adopt_stored_vault(PrivacyState& state, std::optional<PrivacyVault> stored)
{
    const bool credentials_changed = stored.has_value() != state.vault.has_value()
        || (stored && state.vault && stored->revision != state.vault->revision);
    state.vault = std::move(stored);
    if (credentials_changed) {
        state.unlock_until.reset();
        ++state.epoch;
    }
}

} // namespace

PrivacyService::PrivacyService(PrivacyState state, PrivacyOptions options)
    : m_options(std::move(options))
    , m_state(poison_text::kPrivacyState, std::move(state))
    , m_verify_lock(poison_text::kPrivacyVerify)
{
}

Result<std::unique_ptr<PrivacyService>> open_privacy_service(const std::string& path, PrivacyOptions options)
{
    // The file holds the password hashes: it is created private to the user before SQLite opens it
    // (its WAL and shared-memory files take the same mode).
    sql::DatabaseOptions database_options;
    database_options.synchronous_full = true;
    auto connection = sql::open_database(path, database_options);
    if (!connection)
        return fail(std::string(connection.error().step == sql::OpenStep::File ? kOpenFailedText : kInitFailedText));
    if (!connection->execute_batch(kSchemaSql))
        return fail(std::string(kInitFailedText));
    APP_ASSIGN_OR_RETURN(std::optional<PrivacyVault> vault, load_vault(*connection));
    if (vault && (!is_phc_string(vault->password_hash) || !is_phc_string(vault->recovery_hash)))
        return fail(std::string(kDamagedHashText));

    PrivacyState state { std::move(*connection), std::move(vault), std::nullopt, std::nullopt, 0 };
    if (state.vault) {
        // A restart neither clears nor shortens a cooldown: it starts again at full length.
        std::uint64_t cooldown = cooldown_seconds_for(state.vault->failures);
        if (cooldown != 0)
            state.cooldown_until = options.clock() + std::chrono::seconds(cooldown);
    }
    return std::make_unique<PrivacyService>(std::move(state), std::move(options));
}

Result<void> save_vault(PrivacyState& state, PrivacyVault vault, std::string_view changed_text)
{
    auto save_failed = [] { return fail(std::string(kSaveFailedText)); };
    // The write transaction keeps any other connection from writing between the check and the
    // write; it waits for one that is writing, up to the busy timeout.
    auto transaction = sql::Transaction::begin_immediate(state.connection);
    if (!transaction)
        return save_failed();
    Result<std::optional<PrivacyVault>> stored = load_vault(state.connection);
    if (!stored)
        return save_failed();
    if (!same_vault(*stored, state.vault)) {
        transaction->rollback();
        adopt_stored_vault(state, std::move(*stored));
        return fail(std::string(changed_text));
    }
    auto statement = state.connection.prepare(kSaveSql);
    if (!statement)
        return save_failed();
    statement->bind(1, std::string_view(vault.password_hash))
        .bind(2, std::string_view(vault.recovery_hash))
        .bind(3, static_cast<std::int64_t>(vault.revision))
        .bind(4, static_cast<std::int64_t>(vault.failures));
    if (!statement->run())
        return save_failed();
    if (!transaction->commit())
        return save_failed();
    state.vault = std::move(vault);
    return {};
}

} // namespace app::privacy
