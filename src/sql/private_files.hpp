#pragma once

#include <string>

#include "base/result.hpp"

// Making the data folder and the database files private to the user: they hold salary figures and
// password hashes.

namespace app::sql {

// Creates every missing folder of `directory`, each with mode 0700; existing ones are left as they are.
// Fails with the operating system's message.
[[nodiscard]] Result<void> create_private_directories(const std::string& directory);

// Creates `path` as an empty file with mode 0600 when it does not exist yet. SQLite reads an empty file
// as a new database, and takes the modes of its journal and WAL files from the database file.
// Fails with the operating system's message.
[[nodiscard]] Result<void> create_private_file(const std::string& path);

} // namespace app::sql
