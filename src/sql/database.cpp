/*
 * Wraps SQLite for the stores: `Connection::open` opens a connection with no per-connection mutex,
 * `prepare` makes one-off statements and `prepare_cached` lends reusable ones from a
 * per-connection cache keyed by SQL text, and `Transaction` runs BEGIN IMMEDIATE to COMMIT or
 * rolls back when destroyed. Extensions registered on a connection hear of every changed row
 * through SQLite's update hook, and of each transaction's start and end, in the order they were
 * added. A bind failure is recorded on the statement and only surfaces at the next `step`.
 */
#include "sql/database.hpp"

#include <map>
#include <utility>
#include <vector>

#include <sqlite3.h>

namespace app::sql {

// The statements of one connection, by SQL text. Each keeps a mark of whether it is lent out. A map
// keeps its elements in place, so the pointers lent out stay valid while the cache grows.
class StatementCache {
public:
    Result<CachedStatement> borrow(sqlite3* db, const char* sql);

private:
    struct Entry {
        Statement statement;
        // Set while a `CachedStatement` holds this entry and cleared by that object's destructor;
        // a borrow that finds it set gets a separate statement instead.
        bool in_use = false;
    };
    // `std::less<>` lets `find` take the string_view key without building a string.
    std::map<std::string, Entry, std::less<>> m_entries;
};

Result<CachedStatement> StatementCache::borrow(sqlite3* db, const char* sql)
{
    const std::string_view key(sql);
    auto found = m_entries.find(key);
    if (found == m_entries.end()) {
        sqlite3_stmt* stmt = nullptr;
        // The persistent flag tells SQLite the statement is kept for long reuse; only the cached
        // copy gets it.
        if (sqlite3_prepare_v3(db, key.data(), static_cast<int>(key.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr)
            != SQLITE_OK) {
            // As `prepare` does: the statement (if any) goes and SQLite's message is the failure.
            std::string message = sqlite3_errmsg(db);
            sqlite3_finalize(stmt);
            return fail(std::move(message));
        }
        found = m_entries.emplace(std::string(key), Entry { Statement(db, stmt), false }).first;
    }
    Entry& entry = found->second;
    // Handing out the same statement twice would let one user reset or rebind it under the other's
    // running step.
    if (entry.in_use) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, key.data(), static_cast<int>(key.size()), &stmt, nullptr) != SQLITE_OK) {
            std::string message = sqlite3_errmsg(db);
            sqlite3_finalize(stmt);
            return fail(std::move(message));
        }
        return CachedStatement(Statement(db, stmt));
    }
    entry.in_use = true;
    return CachedStatement(&entry.statement, &entry.in_use);
}

CachedStatement::CachedStatement(Statement* borrowed, bool* in_use)
    : m_statement(borrowed)
    , m_in_use(in_use)
{
}

// `m_statement` points into this object's own `m_owned`, so a move must re-point it, as the move
// constructor does.
CachedStatement::CachedStatement(Statement owned)
    : m_owned(std::move(owned))
    , m_statement(&*m_owned)
    , m_in_use(nullptr)
{
}

// Re-points to the `m_owned` now held here rather than keeping the other object's pointer, which
// would aim into the moved-from optional.
CachedStatement::CachedStatement(CachedStatement&& other) noexcept
    : m_owned(std::move(other.m_owned))
    , m_statement(m_owned ? &*m_owned : other.m_statement)
    , m_in_use(other.m_in_use)
{
    // Cleared so the moved-from object's destructor neither resets the statement nor frees the
    // cache mark.
    other.m_statement = nullptr;
    other.m_in_use = nullptr;
}

CachedStatement::~CachedStatement()
{
    if (!m_statement)
        return;
    // Resetting clears the cursor and bindings so the next borrower starts clean; only then is the
    // entry marked free.
    m_statement->reset();
    if (m_in_use)
        *m_in_use = false;
}

// The extensions of one connection, in the order they were made.
class ConnectionExtensions {
public:
    // Linear search; the first extension registered under `type` wins.
    ConnectionExtension* find(std::type_index type) const
    {
        for (const auto& [key, extension] : m_items) {
            if (key == type)
                return extension.get();
        }
        return nullptr;
    }
    ConnectionExtension& add(std::type_index type, std::unique_ptr<ConnectionExtension> extension)
    {
        m_items.emplace_back(type, std::move(extension));
        return *m_items.back().second;
    }
    template<typename Tell> void tell(Tell tell_one)
    {
        for (auto& item : m_items)
            tell_one(*item.second);
    }

private:
    std::vector<std::pair<std::type_index, std::unique_ptr<ConnectionExtension>>> m_items;
};

namespace {

// Called by SQLite for each inserted, updated or deleted row; only the table name is passed on to
// the extensions.
void tell_row_changed(
    void* extensions, int /*operation*/, const char* /*database*/, const char* table, sqlite3_int64 /*rowid*/)
{
    static_cast<ConnectionExtensions*>(extensions)->tell([table](ConnectionExtension& extension) {
        extension.row_changed(table);
    });
}

} // namespace

Connection::Connection(sqlite3* db)
    : m_extensions(std::make_unique<ConnectionExtensions>())
    , m_db(db)
    , m_cache(std::make_unique<StatementCache>())
{
    // The hook keeps the raw pointer; the extensions live on the heap, so it stays valid when the
    // Connection is moved.
    sqlite3_update_hook(db, &tell_row_changed, m_extensions.get());
}

ConnectionExtension* Connection::find_extension(std::type_index type) const
{
    return m_extensions->find(type);
}

ConnectionExtension& Connection::add_extension(std::type_index type, std::unique_ptr<ConnectionExtension> extension)
{
    return m_extensions->add(type, std::move(extension));
}

void Connection::tell_transaction_began()
{
    m_extensions->tell([](ConnectionExtension& extension) { extension.transaction_began(); });
}

void Connection::tell_transaction_ended(bool committed)
{
    m_extensions->tell([committed](ConnectionExtension& extension) { extension.transaction_ended(committed); });
}

Result<std::int64_t> Connection::data_version()
{
    // The cached statement is reset when `statement` goes out of scope, so each call steps it
    // afresh.
    APP_ASSIGN_OR_RETURN(CachedStatement statement, prepare_cached("PRAGMA data_version"));
    APP_ASSIGN_OR_RETURN(bool has_row, statement->step());
    if (!has_row)
        return fail("PRAGMA data_version returned no row");
    return statement->column_int64(0);
}

Connection::Connection(Connection&&) noexcept = default;
Connection& Connection::operator=(Connection&&) noexcept = default;
Connection::~Connection() = default;

void Connection::Closer::operator()(sqlite3* db) const
{
    // `sqlite3_close_v2` defers the real close until every statement of the connection is
    // finalised.
    sqlite3_close_v2(db);
}

void Statement::Finalizer::operator()(sqlite3_stmt* stmt) const
{
    sqlite3_finalize(stmt);
}

Result<Connection> Connection::open(const std::string& path, Mode mode)
{
    // Each connection is serialised by its owner's lock (the store's and the privacy service's), so SQLite's
    // own per-connection mutex is not needed. URI file names are accepted; the paths we pass are plain ones.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
    if (mode == Mode::ReadWriteCreate)
        flags |= SQLITE_OPEN_CREATE;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open may still allocate a handle that carries the message; with none, the
        // code's generic text is used. Closing a null handle does nothing.
        std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        return fail(std::move(message));
    }
    // Error codes stay primary; `last_error_was_busy` still masks to the low byte in case extended
    // codes appear.
    sqlite3_extended_result_codes(db, 0);
    return Connection(db);
}

Result<void> Connection::execute_batch(const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(m_db.get(), sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // SQLite's own message from `exec` is preferred, else the connection's last error.
        std::string message = error ? error : last_error();
        sqlite3_free(error);
        return fail(std::move(message));
    }
    return {};
}

Result<Statement> Connection::prepare(std::string_view sql)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db.get(), sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK)
        return fail(last_error());
    return Statement(m_db.get(), stmt);
}

Result<CachedStatement> Connection::prepare_cached(const char* sql)
{
    return m_cache->borrow(m_db.get(), sql);
}

Result<void> Connection::set_busy_timeout(int milliseconds)
{
    if (sqlite3_busy_timeout(m_db.get(), milliseconds) != SQLITE_OK)
        return fail(last_error());
    return {};
}

Result<std::int64_t> Connection::query_int(const char* sql)
{
    APP_ASSIGN_OR_RETURN(Statement stmt, prepare(sql));
    APP_ASSIGN_OR_RETURN(bool has_row, stmt.step());
    if (!has_row)
        return fail("query returned no rows");
    return stmt.column_int64(0);
}

bool Connection::in_transaction() const
{
    return sqlite3_get_autocommit(m_db.get()) == 0;
}

std::string Connection::file_name() const
{
    const char* name = sqlite3_db_filename(m_db.get(), "main");
    return name == nullptr ? std::string() : std::string(name);
}

std::int64_t Connection::changes() const
{
    return sqlite3_changes64(m_db.get());
}

std::int64_t Connection::last_insert_rowid() const
{
    return sqlite3_last_insert_rowid(m_db.get());
}

std::string Connection::last_error() const
{
    return sqlite3_errmsg(m_db.get());
}

bool Connection::last_error_was_busy() const
{
    // The low byte of an extended code is its primary code, so every variant of SQLITE_BUSY counts
    // as busy.
    return (sqlite3_extended_errcode(m_db.get()) & 0xff) == SQLITE_BUSY;
}

namespace {

// Only the first failing bind is kept, so `step` reports the earliest cause.
void note_bind(sqlite3* db, int rc, std::optional<std::string>& error)
{
    if (rc != SQLITE_OK && !error)
        error = sqlite3_errmsg(db);
}

} // namespace

Statement& Statement::bind(int index, std::int64_t value)
{
    note_bind(m_db, sqlite3_bind_int64(m_stmt.get(), index, value), m_bind_error);
    return *this;
}

Statement& Statement::bind(int index, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the text now; `bind_borrowed` below passes SQLITE_STATIC,
    // so its text must stay alive until the statement is reset or rebound.
    note_bind(m_db, sqlite3_bind_text64(m_stmt.get(), index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8),
        m_bind_error);
    return *this;
}

Statement& Statement::bind_borrowed(int index, std::string_view text)
{
    note_bind(m_db, sqlite3_bind_text64(m_stmt.get(), index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8),
        m_bind_error);
    return *this;
}

Statement& Statement::bind(int index, double value)
{
    note_bind(m_db, sqlite3_bind_double(m_stmt.get(), index, value), m_bind_error);
    return *this;
}

Statement& Statement::bind_null(int index)
{
    note_bind(m_db, sqlite3_bind_null(m_stmt.get(), index), m_bind_error);
    return *this;
}

Statement& Statement::bind_optional(int index, const std::optional<std::string>& text)
{
    return text ? bind(index, std::string_view(*text)) : bind_null(index);
}

Result<bool> Statement::step()
{
    // A statement with a failed bind is never run; the recorded message is the failure.
    if (m_bind_error)
        return fail(*m_bind_error);
    int rc = sqlite3_step(m_stmt.get());
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    std::string message = sqlite3_errmsg(m_db);
    // Reset after an error so the statement can be stepped again from the start.
    sqlite3_reset(m_stmt.get());
    return fail(std::move(message));
}

Result<void> Statement::run()
{
    // Only the first step runs; a returned row is ignored and the statement is reset for reuse.
    APP_ASSIGN_OR_RETURN(bool has_row, step());
    (void)has_row;
    reset();
    return {};
}

void Statement::reset()
{
    sqlite3_reset(m_stmt.get());
    // `reset` alone keeps bound values; clearing sets every parameter back to NULL and drops any
    // recorded bind failure.
    sqlite3_clear_bindings(m_stmt.get());
    m_bind_error.reset();
}

Statement::Type Statement::column_type(int index) const
{
    switch (sqlite3_column_type(m_stmt.get(), index)) {
    case SQLITE_INTEGER:
        return Type::Integer;
    case SQLITE_FLOAT:
        return Type::Float;
    case SQLITE_TEXT:
        return Type::Text;
    case SQLITE_BLOB:
        return Type::Blob;
    default:
        return Type::Null;
    }
}

std::int64_t Statement::column_int64(int index) const
{
    return sqlite3_column_int64(m_stmt.get(), index);
}

double Statement::column_double(int index) const
{
    return sqlite3_column_double(m_stmt.get(), index);
}

std::string Statement::column_text(int index) const
{
    // The text is fetched before its byte count, the order SQLite requires for the size of the
    // converted text; a NULL column gives an empty string.
    const unsigned char* text = sqlite3_column_text(m_stmt.get(), index);
    int size = sqlite3_column_bytes(m_stmt.get(), index);
    if (!text)
        return {};
    return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
}

std::string_view Statement::column_text_view(int index) const
{
    // The view points into SQLite's memory and is valid only until the next step, reset or
    // conversion of that column.
    const unsigned char* text = sqlite3_column_text(m_stmt.get(), index);
    int size = sqlite3_column_bytes(m_stmt.get(), index);
    if (!text)
        return {};
    return { reinterpret_cast<const char*>(text), static_cast<std::size_t>(size) };
}

std::string Statement::column_name(int index) const
{
    const char* name = sqlite3_column_name(m_stmt.get(), index);
    return name ? name : "";
}

int Statement::column_count() const
{
    return sqlite3_column_count(m_stmt.get());
}

Result<Transaction> Transaction::begin_immediate(Connection& connection)
{
    // IMMEDIATE takes the write lock at once; extensions hear of the start only after it succeeds.
    APP_TRY(connection.execute_batch("BEGIN IMMEDIATE"));
    connection.tell_transaction_began();
    return Transaction(connection);
}

Transaction::~Transaction()
{
    // Rolls back unless `commit` or `rollback` already closed the transaction.
    rollback();
}

Result<void> Transaction::commit()
{
    if (!m_open)
        return fail("cannot commit - no transaction is active");
    // Marked closed before COMMIT so the destructor never acts twice; a failed COMMIT can leave
    // SQLite's transaction open, hence the conditional rollback.
    m_open = false;
    auto committed = m_connection->execute_batch("COMMIT");
    if (!committed) {
        rollback_if_open(*m_connection);
        m_connection->tell_transaction_ended(false);
        return committed;
    }
    m_connection->tell_transaction_ended(true);
    return {};
}

void Transaction::rollback()
{
    if (!m_open)
        return;
    m_open = false;
    rollback_if_open(*m_connection);
    m_connection->tell_transaction_ended(false);
}

void rollback_if_open(Connection& connection)
{
    // Checks autocommit so ROLLBACK is issued only inside a transaction; its failure is ignored.
    if (connection.in_transaction())
        (void)connection.execute_batch("ROLLBACK");
}

} // namespace app::sql
