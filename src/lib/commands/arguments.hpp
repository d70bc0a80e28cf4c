#pragma once

// The argument records of every command, one header per feature beside its bodies: one struct per
// command (commands with the same parameters share one), its keys declared once in the command's
// parameter order. The bodies read them through `CommandArgs::read<T>()`, and `tolv-host --describe`
// prints the same declarations for the pages' typed command map, so the two cannot drift apart.
// commands.def names them; this header brings them all in for whoever expands that list.

#include "lib/bridge/command_args.hpp"
#include "lib/commands/application_args.hpp"
#include "lib/commands/collection_args.hpp"
#include "lib/commands/hover_args.hpp"
#include "lib/commands/manual_reminders_args.hpp"
#include "lib/commands/pet_args.hpp"
#include "lib/commands/privacy_args.hpp"
#include "lib/commands/reminder_window_args.hpp"
#include "lib/commands/settings_args.hpp"
#include "lib/commands/snapshot_args.hpp"
#include "lib/commands/startup_args.hpp"
#include "lib/commands/tasks_args.hpp"
#include "lib/commands/wallet_args.hpp"
#include "lib/commands/work_reminders_args.hpp"
