#pragma once

#include <type_traits>
#include <utility>

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "sql/database.hpp"
#include "store/app_store.hpp"

namespace app::lib {

class App;

// Takes the main store's lock, waiting as long as needed. Once a holder has ended abnormally the lock
// is poisoned for good: this then fails with "本地存档暂时不可用，请重启应用。" and holds nothing, so the
// next caller gets the same text at once instead of waiting.
[[nodiscard]] Result<store::AppStore::Guard> lock_store(store::AppStore& store);

// The current time as commands read it: the wall clock as a UTC instant, sub-seconds kept (the
// operations cut it to whole seconds where their rules need that).
[[nodiscard]] Instant read_utc_now(App& app);

// The store part of a command: lock the store, read the time while holding it (so each operation sees
// a clock no earlier than the one before it), run `operation(connection, now)`, and release the lock
// before returning. The caller sends its events and runs the privacy gate only after this returns, so
// no event and no privacy lock is ever taken under the store lock.
template<typename Operation>
[[nodiscard]] auto with_store_at_now(App& app, store::AppStore& store, Operation&& operation)
    -> std::invoke_result_t<Operation&, sql::Connection&, Instant>
{
    auto guard = lock_store(store);
    if (!guard)
        return fail(std::move(guard.error()));
    const Instant now = read_utc_now(app);
    auto result = operation(**guard, now);
    guard->release();
    return result;
}

// The same for operations that read no clock.
template<typename Operation>
[[nodiscard]] auto with_store(store::AppStore& store, Operation&& operation)
    -> std::invoke_result_t<Operation&, sql::Connection&>
{
    auto guard = lock_store(store);
    if (!guard)
        return fail(std::move(guard.error()));
    auto result = operation(**guard);
    guard->release();
    return result;
}

} // namespace app::lib
