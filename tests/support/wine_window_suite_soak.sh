#!/bin/bash
# Runs every test of the window test programs of the Windows build (each as ctest runs it:
# one program start per test) again and again under wine, with two busy loops on the two
# CPUs it is pinned to, in an X server, wine prefix and per-user folders of its own, and
# prints how each round ended. Not a test of ours: it is how faults that show only now and
# then under load (a program that passed and then died while it ended, say) are counted.
# The scripted tests of that build (Python) are left out: they use the build folder itself.
# A failing test leaves its output, and its core file if any, in the work folder.
# Usage: wine_window_suite_soak.sh GUI_BUILD_DIR [ROUNDS] [CPUS]
#   e.g. wine_window_suite_soak.sh build/windows/gui 6 0,1
# Runs in a network namespace of its own when it may make one (as root).
set -u
if [ $# -lt 1 ]; then
  sed -n '2,/^set -u/p' "$0" | sed '$d'
  exit 2
fi
build=$(cd "$1" && pwd) || exit 1
rounds=${2:-6}
cpus=${3:-0,1}
if [ -z "${ZOVA_SOAK_INSIDE:-}" ] && [ "$(id -u)" = 0 ] && unshare -n true 2>/dev/null; then
  exec env ZOVA_SOAK_INSIDE=1 unshare -n sh -c 'ip link set lo up; exec "$0" "$@"' "$0" "$@"
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/zova-wine-soak.XXXXXX") || exit 1
# The tests' commands, as ctest would run them.
ctest --test-dir "$build" --show-only=json-v1 | python3 -c '
import json, shlex, sys
for test in json.load(sys.stdin)["tests"]:
    command = test.get("command", [])
    if len(command) >= 3 and command[1].endswith(".exe") and command[2].startswith("--gtest_filter="):
        print(" ".join(shlex.quote(part) for part in command))
' >"$work/tests.txt" || exit 1
[ -s "$work/tests.txt" ] || { echo "wine_window_suite_soak: no window tests in $build" >&2; exit 1; }
. "$(dirname "$0")/wine_under_load.sh"
trap stop_wine_under_load EXIT
ulimit -c unlimited
start_wine_under_load

passed=0
for ((round = 1; round <= rounds; round++)); do
  failed=0
  while read -r command; do
    rm -rf "$work/cwd" && mkdir -p "$work/cwd" && cd "$work/cwd" || exit 1
    eval "taskset -c $cpus $command" >"$work/output.txt" 2>&1 </dev/null
    status=$?
    if [ "$status" != 0 ]; then
      failed=$((failed + 1))
      kept=$work/failed-$round-$failed
      mkdir -p "$kept" && mv "$work/output.txt" core* "$kept/" 2>/dev/null
      echo "round $round: exit status $status: ${command##*--gtest_filter=} (output in $kept)"
    fi
  done <"$work/tests.txt"
  [ "$failed" = 0 ] && passed=$((passed + 1))
  echo "round $round: $failed failed"
done
echo "rounds passed: $passed of $rounds"
[ "$passed" = "$rounds" ]
