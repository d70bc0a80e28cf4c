#pragma once

#include "store/store_steps.hpp"

namespace app::lib {

// The store's injected steps as this build fills them (see `store::StoreSteps`). `setup_app` installs
// them before it opens the main database; the headless hosts and the tests install the same ones.
[[nodiscard]] store::StoreSteps composed_store_steps();

// Installs `composed_store_steps()`.
void install_composed_store_steps();

} // namespace app::lib
