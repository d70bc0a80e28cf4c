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
    libcpp-httplib-dev chromium fonts-noto-cjk clang-format-14 clang-tidy-14 lld python3

# The desktop program (GTK 3, WebKitGTK 4.1, X11 idle time, the tray) and its tests on a virtual
# display. Never dbus-x11: with it GLib starts session buses that outlive the tests. openbox keeps
# the window state (above the others) that a test reads back, and the program's windows at the
# sizes they announce, as a user's window manager does; xcompmgr composites the transparent windows
# as a desktop's compositing manager does.
ensure_debian_packages \
    libwebkit2gtk-4.1-dev libgtk-3-dev libayatana-appindicator3-dev libxss-dev \
    xvfb xauth x11-utils xdotool imagemagick webkit2gtk-driver dbus-daemon python3 openbox xcompmgr

# npm fetches SQLite's sources and, later, the pages' packages. Machines that bring their own Node.js
# keep it; only a machine without npm gets Debian's.
if ! command -v npm >/dev/null 2>&1; then
    ensure_debian_packages nodejs npm
fi

"$root/scripts/fetch_sqlite.sh"
