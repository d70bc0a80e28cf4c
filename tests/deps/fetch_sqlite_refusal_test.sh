#!/usr/bin/env bash
# A tarball with the right name but other contents must be refused before anything is unpacked.
set -u
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/sqlite-autoconf-3520000"
echo "int main(void) { return 0; }" > "$work/sqlite-autoconf-3520000/sqlite3.c"
tar -czf "$work/sqlite-autoconf-3520000.tar.gz" -C "$work" sqlite-autoconf-3520000
out=$(bash "$script" --verify "$work/sqlite-autoconf-3520000.tar.gz" 2>&1)
status=$?
if [ $status -eq 0 ]; then
    echo "a tarball with another hash was accepted"
    exit 1
fi
case "$out" in
    *"Refusing"*"expected f6b50b0c103392af32a8be15b2b9d25959de9a00a70c3979128aafeaa5338b3f"*) exit 0 ;;
    *) echo "unexpected output: $out"; exit 1 ;;
esac
