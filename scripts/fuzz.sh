#!/usr/bin/env bash
# Builds one libFuzzer target with clang and runs it for a number of seconds.
#   scripts/fuzz.sh [target] [seconds]      target: json_reader (default), command_args or backup_import;
#                                            seconds: 120
#   scripts/fuzz.sh [seconds]                the JSON reader, as before
# The build folder is build/h-fuzz (FUZZ_BUILD_DIR overrides it); the corpus is kept in
# <build>/corpus/<target> so later runs start from what was found. The saved inputs in
# fuzz/inputs/<target>/ seed every run, and the tests replay them in every build (fuzz/replay.cmake):
# put an input a run found there to keep it checked.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
root=$(repo_root)

target=json_reader
if [ "$#" -gt 0 ] && ! [[ "$1" =~ ^[0-9]+$ ]]; then
    target=$1
    shift
fi
seconds=${1:-120}
case "$target" in
json_reader | command_args | backup_import) ;;
*)
    echo "unknown fuzz target: $target (json_reader, command_args or backup_import)" >&2
    exit 2
    ;;
esac

ensure_debian_packages clang-14 libclang-rt-14-dev

build=${FUZZ_BUILD_DIR:-"$root/build/h-fuzz"}
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DAPP_BUILD_FUZZERS=ON -DBUILD_TESTING=OFF -DAPP_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target "${target}_fuzz"

corpus="$build/corpus/$target"
mkdir -p "$corpus"
options=(-max_total_time="$seconds" -max_len=4096 -timeout=10)
case "$target" in
backup_import)
    # Documents the import takes, whole: the fuzzer mutates them into nearly valid and forged ones.
    options=(-max_total_time="$seconds" -max_len=65536 -timeout=20)
    cp "$root"/tests/fixtures/backup/import_v*.json "$root"/tests/fixtures/backup/export_v8.json "$corpus/"
    ;;
command_args)
    # Each seed line "name<TAB>args" becomes a file whose first byte is the command's place in the table,
    # so the fuzzer starts from calls that pass the argument readers and reach the command bodies.
    mapfile -t names < <(sed -n 's/^APP_COMMAND(\([a-z_]*\),.*/\1/p' "$root/src/lib/bridge/commands.def")
    line_no=0
    while IFS=$'\t' read -r name args; do
        line_no=$((line_no + 1))
        [[ -z "$name" || "$name" == \#* ]] && continue
        index=-1
        for i in "${!names[@]}"; do
            [ "${names[$i]}" = "$name" ] && index=$i
        done
        if [ "$index" -lt 0 ]; then
            echo "fuzz/inputs/command_args/command_args_seeds.txt:$line_no: no command named $name" >&2
            exit 2
        fi
        printf "\\x$(printf %02x "$index")%s" "$args" >"$corpus/seed-$line_no-$name"
    done <"$root/fuzz/inputs/command_args/command_args_seeds.txt"
    ;;
esac
for saved in "$root/fuzz/inputs/$target"/*; do
    [ -f "$saved" ] && [[ "$saved" != *_seeds.txt ]] && cp "$saved" "$corpus/"
done

# Inputs that crash, leak or run slowly are written beside the corpus, inside the build folder,
# never into the folder the script was started from.
artifacts="$build/artifacts/$target/"
mkdir -p "$artifacts"
"$build/fuzz/${target}_fuzz" "${options[@]}" -artifact_prefix="$artifacts" "$corpus"
