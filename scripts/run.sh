#!/usr/bin/env bash
# Installs what is missing, builds the release preset and starts the newest runnable program.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
root=$(repo_root)
cd "$root"

"$root/scripts/setup.sh"
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc 2>/dev/null || echo 2)"

bin="$root/build/release"
if [ -x "$bin/src/tolvane-desktop-assistant" ]; then
    exec "$bin/src/tolvane-desktop-assistant" "$@"
fi
echo "The desktop program is not built yet; starting the developer tool tolv-clock instead."
exec "$bin/src/tools/tolv-clock" "$@"
