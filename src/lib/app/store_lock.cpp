/*
 * Defines the store-lock and current-time helpers that the with_store and with_store_at_now
 * templates call.
 */
#include "lib/app/store_lock.hpp"

#include "lib/app/app.hpp"

namespace app::lib {

Result<store::AppStore::Guard> lock_store(store::AppStore& store)
{
    return store.lock();
}

Instant read_utc_now(App& app)
{
    return Instant::from_time_point(app.platform().clock.now_utc());
}

} // namespace app::lib
