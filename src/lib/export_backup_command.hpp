#pragma once

#include <string>

#include "base/result.hpp"
#include "lib/app.hpp"
#include "lib/command_call.hpp"
#include "lib/runtime/asio.hpp"

namespace app::lib {

// The body of `export_backup_file`: the privacy gate (no dialog opens while the protection is
// locked), then the save dialog and the write as one job on the blocking pool. The reply is the
// written file's path as a JSON string, or null when the dialog was cancelled; a job that ends
// abnormally gives "导出备份未完成。". No event is sent.
asio::awaitable<Result<std::string>> run_export_backup_file(App& app, CommandCall call);

} // namespace app::lib
