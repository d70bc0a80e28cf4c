#pragma once

#include <string>

namespace app::lib {

// The command contract as one compact JSON object, for the pages' typed command map to be checked
// against:
//
//     {"commands":[{"name":…,"mode":"immediate"|"deferred","args":[{"key":…,"type":…,"optional":…,
//      "nullable":…},…],"reply":"<reply kind>"},…],"events":[{"name":…,"payload":"<payload kind>"},…]}
//
// Commands sorted by name, their arguments in parameter order (the order they are read in), events
// sorted by name. Everything comes from commands.def, events.def and the argument records' own
// declarations, the same ones the command bodies read their arguments with. After the events come
// the reply records, the privacy envelope, the main window's sections and, under "texts", the failure
// texts the pages branch on ({"failurePrefixes":[…],"finalCollectionRefusals":[…]}), written from the
// constants the back end fails with.
[[nodiscard]] std::string describe_command_contract();

} // namespace app::lib
