#!/usr/bin/env bash
# Installs what is missing, builds the release preset and starts the newest runnable program.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
root=$(repo_root)
use_ccache "$root"
cd "$root"

"$root/scripts/setup.sh"
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc 2>/dev/null || echo 2)"

bin="$root/build/release"
if [ -x "$bin/src/tolvane-desktop-assistant" ]; then
    exec "$bin/src/tolvane-desktop-assistant" "$@"
fi
# Until the desktop program exists, the headless host runs the same start-up and commands over the
# data folder the desktop program will use, reading JSON command lines on standard input.
data_dir="${XDG_DATA_HOME:-$HOME/.local/share}/cn.tolvane/assistant"
echo "The desktop program is not built yet; starting the developer host tolv-host instead." >&2
echo "Data folder: $data_dir" >&2
echo 'Type one command per line, e.g. {"cmd":"get_privacy_status","args":{}}; end with Ctrl-D.' >&2
exec "$bin/src/tools/tolv-host" --data "$data_dir" "$@"
