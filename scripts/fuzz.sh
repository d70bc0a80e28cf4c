#!/usr/bin/env bash
# Builds the JSON reader's fuzzer with clang and libFuzzer and runs it for a number of seconds.
#   scripts/fuzz.sh [seconds]        (default 120)
# The corpus is kept in build/h-fuzz/corpus/json_reader so later runs start from what was found.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
root=$(repo_root)
seconds=${1:-120}

ensure_debian_packages clang-14 libclang-rt-14-dev

build="$root/build/h-fuzz"
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DAPP_BUILD_FUZZERS=ON -DBUILD_TESTING=OFF -DAPP_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target json_reader_fuzz

corpus="$build/corpus/json_reader"
mkdir -p "$corpus"
# A few seeds so the fuzzer starts from documents of the shape the program stores.
printf '%s' '{"version":1,"amount":-5,"leaves":[{"text":"禾","ratio":8.333333333333334}],"counts":{"a":1},"flag":true}' >"$corpus/seed-object"
printf '%s' '[1,null,[["t",null]],{},false,"z"]' >"$corpus/seed-array"
printf '%s' '{"s":"\ud83d\ude00\n\u0000","n":[0,-0,1e-7,18446744073709551616]}' >"$corpus/seed-escapes"

"$build/fuzz/json_reader_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 "$corpus"
