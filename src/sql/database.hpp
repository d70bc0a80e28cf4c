#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>

#include "base/result.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace app::sql {

// A small RAII layer over SQLite. Every failure carries SQLite's own message text unchanged, which is
// what the store reports to its callers. Statements take `?` placeholders only: values are always
// bound, never spliced into SQL text.

class Statement;
class CachedStatement;
class StatementCache;
class Transaction;

// Something a layer above keeps with one connection for the connection's whole life (the store keeps
// there the state document it last read or wrote, so that the next operation need not read it again).
// It hears of what could make that knowledge wrong: the end of every transaction begun through
// `Transaction`, and every row a statement of the connection changes.
class ConnectionExtension {
public:
    ConnectionExtension() = default;
    ConnectionExtension(const ConnectionExtension&) = delete;
    ConnectionExtension& operator=(const ConnectionExtension&) = delete;
    virtual ~ConnectionExtension() = default;

    // A `Transaction` began.
    virtual void transaction_began() { }
    // The `Transaction` ended: its changes are in the database when `committed`, else rolled back.
    virtual void transaction_ended(bool committed) { (void)committed; }
    // A statement of this connection inserted, updated or deleted a row of `table`. SQLite's update hook
    // tells this, so rows cleared all at once by a DELETE without a condition are not told.
    virtual void row_changed(std::string_view table) { (void)table; }
};

class ConnectionExtensions;

class Connection {
public:
    enum class Mode { ReadWriteCreate, ReadWrite };

    // Opens (and with ReadWriteCreate creates) the database file at `path`.
    [[nodiscard]] static Result<Connection> open(const std::string& path, Mode mode = Mode::ReadWriteCreate);

    Connection(Connection&&) noexcept;
    Connection& operator=(Connection&&) noexcept;
    ~Connection();

    // Runs one or more statements that take no parameters (schema batches, pragmas, BEGIN/COMMIT).
    [[nodiscard]] Result<void> execute_batch(const char* sql);
    [[nodiscard]] Result<Statement> prepare(std::string_view sql);
    // Like `prepare`, for statements a connection runs over and over (the state document's read and
    // write, the ledger's insert): the statement is compiled on first use and kept with the connection,
    // and each call borrows it until the returned handle goes. `sql` is the key and must be a constant.
    // A failed compilation is reported with SQLite's text, as `prepare` reports it, and is not kept.
    [[nodiscard]] Result<CachedStatement> prepare_cached(const char* sql);
    [[nodiscard]] Result<void> set_busy_timeout(int milliseconds);

    // Reads a single integer pragma, such as user_version.
    [[nodiscard]] Result<std::int64_t> query_int(const char* sql);

    bool in_transaction() const;
    // SQLite's "PRAGMA data_version": it changes whenever another connection commits a change to the
    // database file, and never for this connection's own commits.
    [[nodiscard]] Result<std::int64_t> data_version();
    // This connection's extension of type T, made on first use; it lives as long as the connection.
    template<std::derived_from<ConnectionExtension> T> T& extension();
    // The path of the database file; empty for a database without one (in memory or temporary).
    std::string file_name() const;
    std::int64_t changes() const;
    std::int64_t last_insert_rowid() const;
    std::string last_error() const;
    // Whether the last failure was SQLite's busy error: another connection held the lock too long.
    bool last_error_was_busy() const;

private:
    struct Closer {
        void operator()(sqlite3* db) const;
    };
    explicit Connection(sqlite3* db);
    friend class Transaction;
    ConnectionExtension* find_extension(std::type_index type) const;
    ConnectionExtension& add_extension(std::type_index type, std::unique_ptr<ConnectionExtension> extension);
    void tell_transaction_began();
    void tell_transaction_ended(bool committed);

    // Declared before the handle so that SQLite's update hook, which points at it, never outlives it.
    std::unique_ptr<ConnectionExtensions> m_extensions;
    std::unique_ptr<sqlite3, Closer> m_db;
    // Declared after the handle so that its statements are finalized before the handle is closed.
    std::unique_ptr<StatementCache> m_cache;
};

class Statement {
public:
    Statement(Statement&&) noexcept = default;
    Statement& operator=(Statement&&) noexcept = default;
    ~Statement() = default;

    // Parameters are numbered from 1, as in SQLite.
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, std::string_view text);
    // Binds text without SQLite taking a copy of it (for large texts such as the state document): the
    // text must stay alive and unchanged until the statement is reset.
    Statement& bind_borrowed(int index, std::string_view text);
    Statement& bind(int index, double value);
    Statement& bind_null(int index);
    Statement& bind_optional(int index, const std::optional<std::string>& text);
    Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }

    // Advances to the next row: true when a row is available, false when the statement is done.
    [[nodiscard]] Result<bool> step();
    // Runs a statement that returns no rows.
    [[nodiscard]] Result<void> run();
    void reset();

    enum class Type { Integer, Float, Text, Blob, Null };
    Type column_type(int index) const;
    bool column_is_null(int index) const { return column_type(index) == Type::Null; }
    std::int64_t column_int64(int index) const;
    double column_double(int index) const;
    std::string column_text(int index) const;
    // The text of a column without a copy; valid until the next step or reset of this statement.
    std::string_view column_text_view(int index) const;
    std::string column_name(int index) const;
    int column_count() const;

private:
    friend class Connection;
    friend class StatementCache;
    struct Finalizer {
        void operator()(sqlite3_stmt* stmt) const;
    };
    Statement(sqlite3* db, sqlite3_stmt* stmt)
        : m_db(db)
        , m_stmt(stmt)
    {
    }
    sqlite3* m_db;
    std::unique_ptr<sqlite3_stmt, Finalizer> m_stmt;
    // The first bind failure is kept and reported by the next step(), so binding can be chained.
    std::optional<std::string> m_bind_error;
};

// A statement borrowed from its connection's cache (`Connection::prepare_cached`), used like a
// `Statement`. When the borrow ends the statement is reset and its bindings cleared, so no read stays
// open on the connection and the next borrower finds it as freshly prepared. A statement that is
// already borrowed (a nested use of the same SQL) is lent as a separate one-off statement.
class CachedStatement {
public:
    CachedStatement(CachedStatement&& other) noexcept;
    CachedStatement& operator=(CachedStatement&&) = delete;
    CachedStatement(const CachedStatement&) = delete;
    ~CachedStatement();

    Statement& operator*() const { return *m_statement; }
    Statement* operator->() const { return m_statement; }

private:
    friend class StatementCache;
    CachedStatement(Statement* borrowed, bool* in_use);
    explicit CachedStatement(Statement owned);

    std::optional<Statement> m_owned; // a one-off statement, when the cached one was in use
    Statement* m_statement;
    bool* m_in_use; // the cache's mark for the borrowed statement, cleared on return; null when owned
};

// A write transaction begun with BEGIN IMMEDIATE. It rolls back in its destructor unless committed, so
// every early return and every error leaves the database as it was. Functions that must run inside a
// transaction take a `Transaction&` as their first parameter.
class Transaction {
public:
    [[nodiscard]] static Result<Transaction> begin_immediate(Connection& connection);

    Transaction(Transaction&& other) noexcept
        : m_connection(other.m_connection)
        , m_open(other.m_open)
    {
        other.m_open = false;
    }
    Transaction& operator=(Transaction&&) = delete;
    Transaction(const Transaction&) = delete;
    ~Transaction();

    // Commits; when the connection is still inside a transaction afterwards (the commit failed), rolls
    // back, ignoring that result, and reports the commit's error.
    [[nodiscard]] Result<void> commit();
    // Rolls back now if still open; any error is ignored (there is nothing better to do with it).
    void rollback();

    Connection& connection() const { return *m_connection; }
    bool is_open() const { return m_open; }

private:
    explicit Transaction(Connection& connection)
        : m_connection(&connection)
        , m_open(true)
    {
    }
    Connection* m_connection;
    bool m_open;
};

// Rolls back when the connection is inside a transaction; the result is ignored.
void rollback_if_open(Connection& connection);

template<std::derived_from<ConnectionExtension> T> T& Connection::extension()
{
    if (ConnectionExtension* found = find_extension(typeid(T)))
        return static_cast<T&>(*found);
    return static_cast<T&>(add_extension(typeid(T), std::make_unique<T>()));
}

} // namespace app::sql
