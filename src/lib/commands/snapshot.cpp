// Commands of the pet's state as a whole: the snapshot every page reads and the adoption that creates
// it. Each takes the store lock (inside the privacy protection for the adoption, which sets the
// salary), reads the clock, runs one store operation and releases the lock; only then does it send its
// events and pass its reply through the privacy gate.

#include <string>
#include <string_view>

#include "domain/settings_json.hpp"
#include "lib/app/pet_window.hpp"
#include "lib/app/store_lock.hpp"
#include "lib/bridge/command_bodies.hpp"
#include "lib/bridge/privacy_gate.hpp"
#include "lib/commands/replies.hpp"
#include "lib/commands/services.hpp"
#include "lib/commands/snapshot_args.hpp"
#include "privacy/lock_state.hpp"
#include "store/adoption.hpp"
#include "store/snapshot_builder.hpp"

namespace app::lib {

const ArgsDecl<AdoptPetArgs>& command_args_decl(ArgsTag<AdoptPetArgs>)
{
    static const ArgsDecl<AdoptPetArgs> decl { {
        arg_read_by("settings", &AdoptPetArgs::settings, ArgType::Object, domain::read_settings),
        arg("requestId", &AdoptPetArgs::request_id),
    } };
    return decl;
}

namespace {

// Adoption sets the salary, so it runs only while the protection is unlocked, holding the privacy lock
// for its whole length (the unlock cannot expire half-way) and the store lock inside it. Refused,
// without touching the store, with "privacy_locked: 请先解锁金额保护。" while locked, expired or not set
// up, so the view password comes before the pet.
Result<domain::Snapshot> adopt_pet_unlocked(App& app, privacy::PrivacyService& privacy, store::AppStore& store,
    const domain::Settings& settings, std::string_view request_id)
{
    return privacy::run_unlocked(privacy, [&] {
        return with_store_at_now(app, store, [&](sql::Connection& connection, Instant now) {
            return store::adopt_pet(connection, settings, request_id, now);
        });
    });
}

} // namespace

Result<std::string> handle_get_snapshot(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(store::AppStore * store, main_store(app, call));
    APP_ASSIGN_OR_RETURN(domain::Snapshot snapshot,
        with_store_at_now(app, *store,
            [](sql::Connection& connection, Instant now) { return store::refresh_snapshot(connection, now); }));
    // Looking may have settled salary and saved it, yet nothing the user did changed: the pet window
    // follows the snapshot, and no state_changed goes out.
    apply_pet_window_state(app, pet_window_state_of(snapshot));
    return wrap_privacy_reply(app, snapshot).map(envelope_reply_text);
}

Result<std::string> handle_adopt_pet(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(store::AppStore * store, main_store(app, call));
    APP_ASSIGN_OR_RETURN(AdoptPetArgs args, call.args.read<AdoptPetArgs>());
    APP_ASSIGN_OR_RETURN(privacy::PrivacyService * privacy, privacy_service(app, call));
    return reply_written_snapshot(app, adopt_pet_unlocked(app, *privacy, *store, args.settings, args.request_id));
}

} // namespace app::lib
