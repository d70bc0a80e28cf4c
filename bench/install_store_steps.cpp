#include "lib/app/composed_store_steps.hpp"

// The store reaches the modules above it (care tasks, health days, character ownership, the
// achievement fold) through steps that start-up installs. The benchmarks that run store operations
// link this file so they measure the same steps as the program runs.
namespace {

const bool kStoreStepsInstalled = (app::lib::install_composed_store_steps(), true);

} // namespace
