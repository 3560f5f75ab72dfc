#!/usr/bin/env bash
# Start-up time and memory of the packed program against a bare Qt Widgets window of the same
# title and size (bench/bare_window.cpp), alternating in the same run.
#   startup_against_bare.sh PACKED BARE [RUNS]     (default 11 runs each)
# Without DISPLAY it starts an Xvfb of its own and runs itself again there. The time of one
# start runs from starting the process to the moment the window titled "轮播工坊zovazedador"
# of that process is visible (polled with xdotool every few milliseconds). Five seconds
# later the proportional set size (Pss) of the process and all its descendants is summed
# from /proc/<pid>/smaps_rollup, and so is their resident set (Rss). The program's template server is not running: its two
# requests fail at once and it goes on with the bundled templates.
set -euo pipefail
packed=$1
bare=$2
runs=${3:-11}
settle=5
title='^轮播工坊zovazedador$'

if [ -z "${DISPLAY:-}" ]; then
  number_file=$(mktemp /tmp/zova-bench-display.XXXXXX)
  # -noreset: the server would otherwise reset whenever its last client leaves.
  Xvfb -displayfd 5 -noreset -screen 0 1920x1080x24 -nolisten tcp 5>"$number_file" 2>/dev/null &
  xvfb=$!
  for _ in $(seq 200); do [ -s "$number_file" ] && break; sleep 0.05; done
  number=$(cat "$number_file"); rm -f "$number_file"
  [ -n "$number" ] || { echo "bench: Xvfb did not start" >&2; exit 1; }
  DISPLAY=:$number "$0" "$@" && status=0 || status=$?
  kill "$xvfb"
  exit $status
fi
export QT_QPA_PLATFORM=xcb
runtime=$(mktemp -d /tmp/zova-bench.XXXXXX)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
# Private copies under names of their own, so the single-instance rule meets no other copy.
cp "$packed" "$runtime/zova-bench-packed-$$"
cp "$bare" "$runtime/zova-bench-bare-$$"
packed=$runtime/zova-bench-packed-$$
bare=$runtime/zova-bench-bare-$$
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$runtime"' EXIT

# The process and its descendants.
tree() {
  local p=$1 child
  echo "$p"
  for child in $(cat /proc/"$p"/task/*/children 2>/dev/null); do tree "$child"; done
}

# Sums of Pss and of Rss over the tree, in kB: "PSS RSS". Pss shares each page among the
# processes that map it, so it moves with what other Qt programs run on the machine; Rss
# counts every mapped page whole, so it does not.
tree_memory() {
  local pss=0 rss=0 p a b
  for p in $(tree "$1"); do
    read -r a b < <(awk '/^Pss:/ {p = $2} /^Rss:/ {r = $2} END {print p + 0, r + 0}' /proc/"$p"/smaps_rollup 2>/dev/null ||
      echo 0 0)
    pss=$((pss + ${a:-0})); rss=$((rss + ${b:-0}))
  done
  echo "$pss $rss"
}

# Prints "milliseconds-to-window Pss-kB Rss-kB" (the memory after settling) for one start.
start_once() {
  local program=$1 t0 t1 ms kb
  t0=$(date +%s%N)
  "$program" >/dev/null 2>"$runtime/last-stderr" &
  pid=$!
  for _ in $(seq 6000); do
    if xdotool search --onlyvisible --pid "$pid" --name "$title" >/dev/null 2>&1; then
      t1=$(date +%s%N)
      ms=$(( (t1 - t0) / 1000000 ))
      sleep "$settle"
      kb=$(tree_memory "$pid")
      kill "$pid"; wait "$pid" 2>/dev/null || true; pid=
      echo "$ms $kb"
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
start_once "$bare" >/dev/null
packed_ms=(); bare_ms=(); packed_kb=(); bare_kb=(); packed_rss=(); bare_rss=()
for _ in $(seq "$runs"); do
  read -r ms kb rss < <(start_once "$packed"); packed_ms+=("$ms"); packed_kb+=("$kb"); packed_rss+=("$rss")
  read -r ms kb rss < <(start_once "$bare"); bare_ms+=("$ms"); bare_kb+=("$kb"); bare_rss+=("$rss")
done
echo "packed start (ms): ${packed_ms[*]}"
echo "bare start (ms):   ${bare_ms[*]}"
echo "packed Pss ${settle} s after the window (kB): ${packed_kb[*]}"
echo "bare Pss ${settle} s after the window (kB):   ${bare_kb[*]}"
echo "packed Rss ${settle} s after the window (kB): ${packed_rss[*]}"
echo "bare Rss ${settle} s after the window (kB):   ${bare_rss[*]}"
pm=$(printf '%s\n' "${packed_ms[@]}" | median); bm=$(printf '%s\n' "${bare_ms[@]}" | median)
pk=$(printf '%s\n' "${packed_kb[@]}" | median); bk=$(printf '%s\n' "${bare_kb[@]}" | median)
pr=$(printf '%s\n' "${packed_rss[@]}" | median); br=$(printf '%s\n' "${bare_rss[@]}" | median)
awk -v p="$pm" -v b="$bm" -v n="$runs" \
  'BEGIN {printf "start to main window, median of %d: packed %.1f ms, bare window %.1f ms, ratio %.3f\n", n, p, b, p / b}'
awk -v p="$pk" -v b="$bk" -v n="$runs" -v s="$settle" \
  'BEGIN {printf "memory of the process tree %d s after the window, median of %d: packed %.1f MB, bare window %.1f MB, ratio %.3f\n", s, n, p / 1024, b / 1024, p / b}'
awk -v p="$pr" -v b="$br" -v n="$runs" -v s="$settle" \
  'BEGIN {printf "resident pages of the process tree %d s after the window, median of %d: packed %.1f MB, bare window %.1f MB, ratio %.3f\n", s, n, p / 1024, b / 1024, p / b}'
