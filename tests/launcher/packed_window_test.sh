#!/usr/bin/env bash
# The packed program starts the real main window: it unpacks its kernel library into a
# private folder under XDG_RUNTIME_DIR, and the window titled "轮播工坊zovazedador" shows.
# Usage: packed_window_test.sh PACKED_PROGRAM   (needs DISPLAY and xdotool)
set -u
program=$1
runtime=$(mktemp -d /tmp/zova-packed-test.XXXXXX)
chmod 700 "$runtime"
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; fi
  rm -rf "$runtime"
}
trap cleanup EXIT

# A copy under a name of its own, so that the single-instance rule does not make it give
# way to another copy of the program that happens to run on this machine.
cp "$program" "$runtime/zova-packed-test-$$"
XDG_RUNTIME_DIR=$runtime "$runtime/zova-packed-test-$$" &
pid=$!
if ! window=$(timeout 90 xdotool search --sync --onlyvisible --pid "$pid" --name '^轮播工坊zovazedador$' | head -n 1) \
   || [ -z "$window" ]; then
  echo "FAIL: no main window from the packed program" >&2
  exit 1
fi
echo "main window $window"

folder=$(find "$runtime" -mindepth 1 -maxdepth 1 -type d -name "zovazedador-*")
if [ "$(echo "$folder" | wc -l)" != 1 ] || [ ! -f "$folder/krnln.fnr" ]; then
  echo "FAIL: expected one extraction folder holding krnln.fnr, found: $(ls -lR "$runtime")" >&2
  exit 1
fi
if [ "$(stat -c %a "$folder")" != 700 ]; then
  echo "FAIL: extraction folder mode is $(stat -c %a "$folder")" >&2
  exit 1
fi
if ! grep -q "$folder/krnln.fnr" "/proc/$pid/maps"; then
  echo "FAIL: the running program has not loaded $folder/krnln.fnr" >&2
  exit 1
fi

kill "$pid"
wait "$pid" 2>/dev/null
pid=
echo "PASS"
