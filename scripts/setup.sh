#!/usr/bin/env bash
# Installs what the build needs on a fresh Debian 12 machine. Safe to run again: it installs only
# what is missing. Packages come from Debian's archive; SQLite's sources from the npm registry.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
root=$(repo_root)

ensure_debian_packages \
    build-essential cmake ninja-build pkg-config git ca-certificates tzdata \
    nlohmann-json3-dev libexpected-dev libhowardhinnant-date-dev libargon2-dev uuid-dev \
    libbrotli-dev libasio-dev libgtest-dev libgmock-dev libbenchmark-dev ccache \
    clang-format-14 clang-tidy-14

# npm fetches SQLite's sources and, later, the pages' packages. Machines that bring their own Node.js
# keep it; only a machine without npm gets Debian's.
if ! command -v npm >/dev/null 2>&1; then
    ensure_debian_packages nodejs npm
fi

"$root/scripts/fetch_sqlite.sh"
