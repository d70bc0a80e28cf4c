#pragma once

#include <utility>

#include "base/poison_mutex.hpp"
#include "base/result.hpp"
#include "sql/database.hpp"

namespace app::store {

// The one connection to the main database, behind one mutex. Every store operation runs with the lock
// held for its whole length, so operations never interleave on the connection (it is opened without
// SQLite's own per-connection mutex in mind). If a holder is unwound by an exception, whatever it was
// changing may be half done, so the lock stays poisoned and every later attempt fails with
// "本地存档暂时不可用，请重启应用。" until the program restarts.
class AppStore {
public:
    using Guard = PoisonMutex<sql::Connection>::Guard;

    explicit AppStore(sql::Connection connection)
        : m_connection(poison_text::kMainStore, std::move(connection))
    {
    }

    // Waits for the store; `*guard` is the connection while the guard lives.
    [[nodiscard]] Result<Guard> lock() { return m_connection.lock(); }
    [[nodiscard]] bool is_poisoned() const { return m_connection.is_poisoned(); }

private:
    PoisonMutex<sql::Connection> m_connection;
};

} // namespace app::store
