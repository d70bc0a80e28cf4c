#pragma once

#include <string>

namespace app {

// A random (version 4) UUID in its canonical lower-case 36-character form.
std::string new_uuid_v4();

} // namespace app
