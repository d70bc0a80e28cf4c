#include "lib/app/composed_store_steps.hpp"

// The store reaches the modules above it (care tasks, health days, character ownership, the
// achievement fold) through steps that start-up installs. The suites that run store operations link
// this file so they run with the same steps as the program.
namespace {

const bool kStoreStepsInstalled = (app::lib::install_composed_store_steps(), true);

} // namespace
