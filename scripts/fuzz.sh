#!/usr/bin/env bash
# Fuzzes the runtime archive reader: builds its libFuzzer target with clang and
# AddressSanitizer (a small separate build), replays the committed corpus in fuzz/corpus,
# then fuzzes for a bounded time (FUZZ_SECONDS, default 60). New inputs go to a scratch
# folder; a crashing input is kept in build/fuzz/ and fails the script.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${FUZZ_SECONDS:-60}
build="$here/build/fuzz"

echo "== Fuzzing the archive reader (${seconds}s) =="
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer" \
  -DZOVA_FUZZ=ON -DZOVA_GUI=OFF -DZOVA_TESTS=OFF -DZOVA_BENCH=OFF -DZOVA_TOOLS=OFF >/dev/null
cmake --build "$build" --target zova_archive_fuzz -j 2
target="$build/fuzz/zova_archive_fuzz"

echo "-- replaying fuzz/corpus"
"$target" -runs=0 "$here/fuzz/corpus"

scratch=$(mktemp -d /tmp/zova-fuzz.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
log="$build/fuzz.log"
echo "-- fuzzing"
set +e
"$target" -max_total_time="$seconds" -print_final_stats=1 -max_len=65536 \
  -artifact_prefix="$build/" "$scratch" "$here/fuzz/corpus" >"$log" 2>&1
rc=$?
set -e
runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
crashes=$(grep -c '^==[0-9]*==ERROR\|^ERROR: libFuzzer\|deadly signal' "$log" || true)
echo "fuzz: $runs runs, $crashes crashes (exit status $rc, log $log)"
if [ "$rc" != 0 ]; then
  tail -n 40 "$log"
  exit 1
fi
