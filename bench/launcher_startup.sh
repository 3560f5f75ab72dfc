#!/usr/bin/env bash
# Start-up time to the main window: the packed program (launcher + runtime archive) against
# the program started directly, alternating in the same run.
#   launcher_startup.sh [--wine] PACKED DIRECT [RUNS]     (default 15 runs each)
# Without DISPLAY it starts an Xvfb of its own and runs itself again there. The time of one start runs from
# starting the process to the moment the window titled "轮播工坊zovazedador" of that
# process is visible (polled with xdotool every few milliseconds).
# --wine: the Windows programs under wine (PACKED zovazedador.exe, DIRECT the
# zovazedador-direct.exe in the build's windows-runtime folder, beside its DLLs), in a wine
# prefix of the run's own with one wine server kept running for all starts; the packed one
# unpacks into that prefix's temporary folder. Nothing else is on wine's DLL search path.
set -euo pipefail
wine=
if [ "${1:-}" = --wine ]; then wine=1; shift; fi
packed=$1
direct=$2
runs=${3:-15}
title='^轮播工坊zovazedador$'

if [ -z "${DISPLAY:-}" ]; then
  # Xvfb picks a free display number itself and reports it.
  number_file=$(mktemp /tmp/zova-bench-display.XXXXXX)
  # -noreset: the server would otherwise reset whenever its last client leaves (between two
  # starts) and refuse the next connection for a moment.
  Xvfb -displayfd 5 -noreset -screen 0 1920x1080x24 -nolisten tcp 5>"$number_file" 2>/dev/null &
  xvfb=$!
  for _ in $(seq 200); do [ -s "$number_file" ] && break; sleep 0.05; done
  number=$(cat "$number_file"); rm -f "$number_file"
  [ -n "$number" ] || { echo "bench: Xvfb did not start" >&2; exit 1; }
  DISPLAY=:$number "$0" ${wine:+--wine} "$@" && status=0 || status=$?
  kill "$xvfb"
  exit $status
fi
export QT_QPA_PLATFORM=xcb
if [ "$(id -u)" = 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
runtime=$(mktemp -d /tmp/zova-bench.XXXXXX)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
pid=
if [ -n "$wine" ]; then
  # A prefix of the run's own, made on this display (wine's desktop keeps the display it
  # started with); other copies of the program run in other prefixes, which the
  # single-instance rule does not see.
  export WINEPREFIX=$runtime/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
  unset WINEPATH
  wineboot --init >/dev/null 2>&1 || true
  wineserver -w
  wineserver -p
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; wineserver -k || true; rm -rf "$runtime"' EXIT
  launch=(wine)
else
  # Private copies under names of their own: the single-instance rule would otherwise make a
  # start give way to any other copy named like it that happens to run on this machine.
  cp "$packed" "$runtime/zova-bench-packed-$$"
  cp "$direct" "$runtime/zova-bench-direct-$$"
  packed=$runtime/zova-bench-packed-$$
  direct=$runtime/zova-bench-direct-$$
  trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$runtime"' EXIT
  launch=()
fi

# Prints the milliseconds from start to visible window.
start_once() {
  local program=$1 t0 t1
  t0=$(date +%s%N)
  "${launch[@]}" "$program" >/dev/null 2>"$runtime/last-stderr" &
  pid=$!
  for _ in $(seq 6000); do
    if xdotool search --onlyvisible --pid "$pid" --name "$title" >/dev/null 2>&1; then
      t1=$(date +%s%N)
      kill "$pid"; wait "$pid" 2>/dev/null || true; pid=
      echo $(( (t1 - t0) / 1000000 ))
      return 0
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "bench: $program ended without showing its window:" >&2; cat "$runtime/last-stderr" >&2
      exit 1
    fi
    sleep 0.005
  done
  echo "bench: no window from $program" >&2
  exit 1
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

# One warm-up start of each (fills the page cache), not counted.
start_once "$packed" >/dev/null
start_once "$direct" >/dev/null
packed_ms=(); direct_ms=()
for _ in $(seq "$runs"); do
  packed_ms+=("$(start_once "$packed")")
  direct_ms+=("$(start_once "$direct")")
done
p=$(printf '%s\n' "${packed_ms[@]}" | median)
d=$(printf '%s\n' "${direct_ms[@]}" | median)
echo "packed runs (ms): ${packed_ms[*]}"
echo "direct runs (ms): ${direct_ms[*]}"
echo "packed archive: $(stat -c %s "$packed") bytes"
awk -v p="$p" -v d="$d" -v n="$runs" \
  'BEGIN {printf "start-up to main window, median of %d: packed %.1f ms, direct %.1f ms, ratio packed/direct %.3f\n", n, p, d, p / d}'
