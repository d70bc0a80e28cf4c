#!/usr/bin/env bash
# Installs what is missing, builds the desktop program (and only what it needs) and starts it on
# the user's display. Arguments are passed to the program.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
root=$(repo_root)
use_ccache "$root"
cd "$root"

"$root/scripts/setup.sh"

# The pages: built from ui/ when it has a build; without them the program embeds a small stand-in.
if [ -f ui/package.json ] && grep -q '"build"' ui/package.json; then
    (cd ui && { [ -d node_modules ] || npm ci --no-audit --no-fund; } && npm run build) \
        || echo "run.sh: the pages did not build; the program starts with the stand-in pages" >&2
fi

cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc 2>/dev/null || echo 2)" --target tolvane-desktop-assistant

if [ -z "${DISPLAY:-}" ]; then
    echo "run.sh: no X display (DISPLAY is empty); the desktop program needs one." >&2
    echo "For the command layer without a desktop, use build/release/src/tools/tolv-host --data DIR." >&2
    exit 1
fi
exec "$root/build/release/src/tolvane-desktop-assistant" "$@"
