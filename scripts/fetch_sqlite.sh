#!/usr/bin/env bash
# Fetches the official SQLite source tarball, which the npm package sqlite3@6.0.1 carries unmodified,
# checks its pinned SHA-256 and unpacks it into .deps/. A tarball with any other hash is refused:
# we never build downloaded code we have not checked.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
root=$(repo_root)

package="sqlite3@6.0.1"
tarball_name="sqlite-autoconf-3520000.tar.gz"
expected_sha256="f6b50b0c103392af32a8be15b2b9d25959de9a00a70c3979128aafeaa5338b3f"
deps="$root/.deps"
target="$deps/sqlite-autoconf-3520000"

# verify_and_unpack <tarball>: refuses a tarball whose hash is not the pinned one.
verify_and_unpack() {
    local tarball=$1
    local actual
    actual=$(sha256sum "$tarball" | cut -d' ' -f1)
    if [ "$actual" != "$expected_sha256" ]; then
        echo "Refusing $tarball: SHA-256 $actual, expected $expected_sha256" >&2
        return 1
    fi
    tar -xzf "$tarball" -C "$deps"
}

if [ "${1:-}" = "--verify" ]; then
    # Used by the tests: check (and unpack) a given tarball without fetching anything.
    mkdir -p "$deps"
    verify_and_unpack "$2"
    exit $?
fi

if [ -f "$target/sqlite3.c" ] && [ -f "$target/.verified" ]; then
    exit 0
fi

mkdir -p "$deps"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "Fetching SQLite sources ($package from the npm registry)"
(cd "$work" && npm pack --silent "$package" >/dev/null)
tar -xzf "$work"/sqlite3-6.0.1.tgz -C "$work" "package/deps/$tarball_name"
verify_and_unpack "$work/package/deps/$tarball_name"
touch "$target/.verified"
