#!/bin/bash
# Runs one test of a window test program of the Windows build again and again under wine,
# each in the same way ctest runs it, in an X server of its own, with two busy loops on the
# two CPUs it is pinned to, and counts how each run ended. Not a test of ours: it is how a
# fault at the end of a passing window test is made to show. Under that load such a program
# that printed "[  PASSED  ]" dies now and then while it ends (exit status 139,
# "Segmentation fault", or "Killed" by the wine server), with the crash in wine's ntdll on
# a thread being ended with the process; the window test programs now end at once when
# done (tests/support/program_end.h), which made it rarer but did not end it (see the
# README). A program that ran is not started again by
# cmake/wine-start.sh, so such an end fails the test.
# With CORES=1 each crash leaves a core file (of /usr/lib/wine/wine64) in the work folder.
# Usage: wine_exit_probe.sh GUI_BUILD_DIR PROGRAM TEST [COUNT] [CPUS]
#   e.g. wine_exit_probe.sh build/windows/gui tests/editor/zova_editor_window_test.exe \
#          MainWindowTest.ClearEmptiesEveryAddressAndKeepsTheRows 30 0,1
# Runs in a network namespace of its own when it may make one (as root).
set -u
if [ $# -lt 3 ]; then
  sed -n '2,/^set -u/p' "$0" | sed '$d'
  exit 2
fi
build=$(cd "$1" && pwd) || exit 1
program=$build/$2
test=$3
count=${4:-30}
cpus=${5:-0,1}
[ -f "$program" ] || { echo "wine_exit_probe: no $program" >&2; exit 1; }
if [ -z "${ZOVA_PROBE_INSIDE:-}" ] && [ "$(id -u)" = 0 ] && unshare -n true 2>/dev/null; then
  exec env ZOVA_PROBE_INSIDE=1 unshare -n sh -c 'ip link set lo up; exec "$0" "$@"' "$0" "$@"
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/zova-wine-exit.XXXXXX") || exit 1
. "$(dirname "$0")/wine_under_load.sh"
cleanup() {
  stop_wine_under_load
  [ "${CORES:-0}" = 1 ] || rm -rf "$work"
}
trap cleanup EXIT
[ "${CORES:-0}" = 1 ] && ulimit -c unlimited
start_wine_under_load

passed=0 crashed=0 other=0
cd "$work" || exit 1
for ((i = 1; i <= count; i++)); do
  taskset -c "$cpus" "$build/wine-run.sh" "$program" --gtest_filter="$test" >"$work/run.txt" 2>&1
  status=$?
  if [ "$status" = 0 ]; then
    passed=$((passed + 1))
  elif grep -q '^\[  PASSED  \]' "$work/run.txt"; then
    crashed=$((crashed + 1))
    echo "run $i: passed, then ended with status $status: $(tail -1 "$work/run.txt")"
  else
    other=$((other + 1))
    echo "run $i: failed with status $status"
    tail -5 "$work/run.txt"
  fi
done
echo "$test: $count runs on CPUs $cpus with two busy loops: $passed ended well," \
     "$crashed passed and then died while ending, $other failed"
[ "${CORES:-0}" = 1 ] && echo "work folder (core files): $work"
[ "$crashed" = 0 ] && [ "$other" = 0 ]
